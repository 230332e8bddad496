#include "kit/style.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QResource>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QStyleFactory>
#include <QTimeEdit>
#include <array>
#include <iterator>

namespace kit {
namespace {

// Until the application sets its style: plain greys and one accent, enough to tell the controls apart. The
// palette itself lives in the application's theme.
Style neutralStyle() {
    Style s;
    s.colors.fill(QColor(Qt::black));
    s.setColor(Role::Bg, QColor(0xF5, 0xF5, 0xF5));
    s.setColor(Role::Card, Qt::white);
    s.setColor(Role::Line, QColor(0xDD, 0xDD, 0xDD));
    s.setColor(Role::Muted, QColor(0x66, 0x66, 0x66));
    s.setColor(Role::Glass, QColor(255, 255, 255, 0xD1));
    s.setColor(Role::Accent, QColor(0x44, 0x44, 0xCC));
    s.setColor(Role::AccentText, QColor(0x44, 0x44, 0xCC));
    s.setColor(Role::Tint, QColor(0xEE, 0xEE, 0xFF));
    s.setColor(Role::TintLine, QColor(0xDD, 0xDD, 0xFF));
    s.setColor(Role::TintText, QColor(0x44, 0x44, 0x88));
    for (Role r : {Role::OnAccent, Role::OnInfo, Role::OnInverse}) s.setColor(r, Qt::white);
    s.setColor(Role::Danger, QColor(0xCC, 0x22, 0x33));
    return s;
}

Style& current() {
    static Style s = neutralStyle();
    return s;
}

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

const Style& style() { return current(); }

void setStyle(const Style& s) {
    current() = s;
    styleRevision().set(styleRevision().value() + 1);
}

core::Observable<int>& styleRevision() {
    static core::Observable<int> r(0);
    return r;
}

QFont baseFont(double px, int weight) {
    QFont f(style().baseFamily);
    f.setPixelSize(qMax(1, qRound(px)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QFont displayFont(double px, int weight) {
    QFont f(style().displayFamily);
    f.setPixelSize(qMax(1, qRound(px)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

TextStyle text(double px, int weight, Ink ink, double lineHeight) { return {baseFont(px, weight), ink, lineHeight}; }

TextStyle display(double px, int weight, Ink ink) { return {displayFont(px, weight), ink, 1.25}; }

namespace {

struct FontFile {
    const char* name;
    bool startScreens;  // drawn with on a start-up screen (sign-in, the signed-in wait)
};
constexpr FontFile kFontFiles[] = {
    {"Manrope-Regular.ttf", true},     {"Manrope-Medium.ttf", true},      {"Manrope-SemiBold.ttf", false},
    {"Manrope-Bold.ttf", true},        {"Manrope-ExtraBold.ttf", false},  {"Unbounded-Medium.ttf", false},
    {"Unbounded-SemiBold.ttf", false}, {"Unbounded-Bold.ttf", true},      {"MaterialIconsRound.ttf", true},
};

bool addFont(const QString& file) {
    // The fonts lie uncompressed in the library's resources: the font database reads those bytes where they are,
    // instead of a copy of each file made now and another when its face is first opened.
    const QResource res(QStringLiteral(":/kit/fonts/") + file);
    const QByteArray data = res.compressionAlgorithm() == QResource::NoCompression
                                ? QByteArray::fromRawData(reinterpret_cast<const char*>(res.data()), res.size())
                                : res.uncompressedData();
    if (!data.isEmpty() && QFontDatabase::addApplicationFontFromData(data) >= 0) return true;
    qWarning("kit: the font %s did not load", qPrintable(file));
    return false;
}

bool loadFontFiles(bool startScreensOnly) {
    enum State { NotTried, Loaded, Failed };
    static std::array<State, std::size(kFontFiles)> state{};
    bool all = true;
    for (size_t i = 0; i < std::size(kFontFiles); ++i) {
        if (startScreensOnly && !kFontFiles[i].startScreens) continue;
        if (state[i] == NotTried) state[i] = addFont(QString::fromLatin1(kFontFiles[i].name)) ? Loaded : Failed;
        all = all && state[i] == Loaded;
    }
    return all;
}

}  // namespace

bool loadFonts() { return loadFontFiles(false); }

bool loadStartFonts() { return loadFontFiles(true); }

Motion& motion() {
    // Test runs (KELVORA_TEST) start without animations, so a closed sheet is gone at once; snack durations
    // still hold, as they wait on the injectable clock.
    static Motion m = [] {
        Motion v;
        if (qEnvironmentVariableIsSet("KELVORA_TEST")) v.scale = 0;
        return v;
    }();
    return m;
}

int animMs(int ms) { return qMax(0, qRound(ms * motion().scale)); }

QString styleSheet(const Style& s) {
    const auto c = [&](Role r) { return css(s.color(r)); };
    QString q;
    // Fonts and text colours come from the application font and palette: a style-sheet font would override
    // every setFont below it.
    q += QStringLiteral("QToolTip { color: %1; background: %2; border: none; border-radius: 8px; padding: 6px 10px; }\n")
             .arg(c(Role::Bg), c(Role::Text));
    q += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }\n");
    q += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }\n"
                        "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 32px; }\n"
                        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }\n"
                        "QScrollBar::handle:horizontal { background: %1; border-radius: 2px; min-width: 32px; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(c(Role::Line));
    q += QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 14px; padding: 6px; }\n"
                        "QMenu::item { padding: 10px 18px; border-radius: 10px; color: %3; }\n"
                        "QMenu::item:selected { background: %4; }\n")
             .arg(c(Role::Card), c(Role::Line), c(Role::Text), c(Role::Tint));
    // Inputs outside a kit text field (spin boxes, combo boxes) still look like the kit's.
    q += QStringLiteral("QComboBox, QSpinBox, QTimeEdit, QDateEdit { background: %1; border: 1px solid %2; "
                        "border-radius: %3px; padding: 8px 12px; min-height: 24px; color: %4; }\n"
                        "QComboBox:focus, QSpinBox:focus, QTimeEdit:focus { border-color: %5; }\n"
                        "QComboBox QAbstractItemView { background: %1; color: %4; selection-background-color: %6; }\n")
             .arg(c(Role::Card), c(Role::Line))
             .arg(metrics::inputRadius)
             .arg(c(Role::Text), c(Role::Accent), c(Role::Tint));
    q += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit { selection-background-color: %1; selection-color: %2; }\n")
             .arg(c(Role::Accent), c(Role::OnAccent));
    return q;
}

namespace {

// Marks the widgets that carry the kit's sheet, so a change of theme finds them.
constexpr const char* kSheetMark = "_kv_kitSheet";

// The widgets the kit's sheet has rules for (beside scroll areas, which need none): each carries the whole sheet,
// so exactly the rules that would match it, and its children, in an application-wide sheet match it here.
bool carriesSheet(const QWidget* w) {
    return w->inherits("QTipLabel") || qobject_cast<const QScrollBar*>(w) || qobject_cast<const QMenu*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QSpinBox*>(w) ||
           qobject_cast<const QTimeEdit*>(w) || qobject_cast<const QDateEdit*>(w);
}

// What "background: transparent" does to a widget's palette under a sheet: the roles its background may be drawn
// with turn transparent in every group; an embedded viewport draws none at all.
void clearBackground(QWidget* w, QWidget* viewport = nullptr) {
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        for (auto role : {QPalette::Base, QPalette::Button, w->backgroundRole(), QPalette::Window})
            p.setBrush(group, role, Qt::transparent);
        if (viewport) p.setBrush(group, viewport->backgroundRole(), Qt::NoBrush);
    }
    w->setPalette(p);
    if (viewport) viewport->setPalette(p);
}

// The sheet's "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }" without
// a sheet: the scroll area loses its frame, it and its viewport their background, and so does the page inside.
void lookLikeScrollArea(QWidget* w) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
        area->setFrameShape(QFrame::NoFrame);
        clearBackground(area, area->viewport());
        return;
    }
    const QWidget* parent = w->parentWidget();
    if (parent && qobject_cast<const QScrollArea*>(parent->parentWidget())) clearBackground(w);
}

class ToolkitStyle : public QProxyStyle {
public:
    ToolkitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void setSheet(const QString& sheet) {
        if (sheet == sheet_) return;
        sheet_ = sheet;
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        for (QWidget* w : QApplication::allWidgets()) {
            if (!w->property(kSheetMark).toBool()) continue;
            w->setStyleSheet(sheet_);
            // Restyling its children last left a combo box's list window with the colours it had before; told of
            // its palette once more, the box hands it on again, as when it first made the list.
            QEvent changed(QEvent::PaletteChange);
            QCoreApplication::sendEvent(w, &changed);
        }
    }

    using QProxyStyle::polish;
    void polish(QWidget* w) override {
        QProxyStyle::polish(w);
        if (!carriesSheet(w)) {
            lookLikeScrollArea(w);
            return;
        }
        // A widget with a sheet of its own keeps it. Qt gives every tooltip an empty sheet before it shows, so that
        // it takes the rules of the sheets around it: ours stands in for that one. Setting it polishes the widget
        // again, from inside this call.
        const QString own = w->styleSheet();
        if (sheet_.isEmpty() || own == sheet_ || (!own.isEmpty() && !w->inherits("QTipLabel"))) return;
        w->setProperty(kSheetMark, true);
        w->setStyleSheet(sheet_);
    }

private:
    QString sheet_;
};

ToolkitStyle* theToolkitStyle() {
    // Owned by the application once installed; made again should a later application start.
    static QPointer<ToolkitStyle> style;
    if (!style) style = new ToolkitStyle;
    return style;
}

}  // namespace

QStyle* toolkitStyle() { return theToolkitStyle(); }

void applyToolkitStyle(const Style& s) {
    ToolkitStyle* style = theToolkitStyle();
    style->setSheet(styleSheet(s));
    if (QApplication::style() != style) QApplication::setStyle(style);
}

}  // namespace kit
