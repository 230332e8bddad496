#include "kit/style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QResource>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTimeEdit>
#include <algorithm>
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
    static Motion m;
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
// Whether the control that has the keyboard shows its mark (it got the focus other than by the mouse).
constexpr const char* kFocusShown = "_kv_focusShown";
constexpr double kFocusMarkWidth = 2.0;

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

// The mark a control shows while it has the keyboard: a 2-px ring just inside its edge in the accent colour, or,
// on a control filled with the accent, in the colour drawn on the accent. It is a child laid over the control, so
// every control has it without painting it itself, controls with children of their own and scroll areas included.
class FocusMark : public QWidget {
public:
    explicit FocusMark(QWidget* target) : QWidget(target) {
        setObjectName(QStringLiteral("kitFocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void showOver() {
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }

protected:
    // The corner radius of the control: its own when it tells one; a round control's half width; none for a
    // scroll area; else a button's.
    [[nodiscard]] double cornerOf(const QWidget* target) const {
        if (const QVariant own = target->property(kFocusRadius); own.isValid()) return own.toDouble();
        if (width() == height()) return width() / 2.0;
        if (qobject_cast<const QAbstractScrollArea*>(target)) return 0.0;
        return std::min(height() / 2.0, double(metrics::buttonRadius));
    }

    void paintEvent(QPaintEvent*) override {
        const QWidget* target = parentWidget();
        const bool onAccent = target->property(kFocusOnAccent).toBool();
        const double inset = onAccent ? 3.0 : 1.0;
        const double radius = std::max(0.0, cornerOf(target) - inset);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color(onAccent ? Role::OnAccent : Role::Accent), kFocusMarkWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }
};

// The mark laid over w, if it has one (found by name: the mark declares no meta-object of its own).
FocusMark* markOf(const QWidget* w) {
    return static_cast<FocusMark*>(w->findChild<QWidget*>(QStringLiteral("kitFocusMark"), Qt::FindDirectChildrenOnly));
}

// Whether a widget shows the ring: a control the keyboard reaches by Tab, except text inputs and Qt's own boxes,
// which mark their frame themselves, and the overlays that hold the keyboard for the sheet or dialog they show.
bool takesFocusMark(const QWidget* w) {
    if (!(w->focusPolicy() & Qt::TabFocus) || w->inherits("kit::Overlay") || w->inherits("QMenu")) return false;
    return !(qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
             qobject_cast<const QTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
             qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w));
}

// The keyboard's rules for every control: Enter presses a focused button as Space does (each button taking it
// the way it takes Space; Qt's own push buttons keep their default-button rules), and a control reached by the
// keyboard shows its focus mark. A press of the mouse gives the focus without the mark, as it shows the control
// pressed anyway; leaving the window and coming back keeps the mark as it was.
class KeysAndFocus : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return enterAsSpace(w, static_cast<QKeyEvent*>(e));
        case QEvent::FocusIn: {
            if (!takesFocusMark(w)) return false;
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            const bool back = why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason;
            const bool shown = back ? w->property(kFocusShown).toBool() : why != Qt::MouseFocusReason;
            w->setProperty(kFocusShown, shown);
            FocusMark* mark = markOf(w);
            if (shown) (mark ? mark : new FocusMark(w))->showOver();
            else if (mark) mark->hide();
            return false;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (FocusMark* mark = markOf(w)) mark->hide();
            return false;
        case QEvent::Resize:
            if (FocusMark* mark = markOf(w); mark && mark->isVisible()) mark->showOver();
            return false;
        default: return false;
        }
    }

private:
    static bool enterAsSpace(QWidget* w, const QKeyEvent* key) {
        if (!qobject_cast<QAbstractButton*>(w) || qobject_cast<QPushButton*>(w)) return false;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (!w->isEnabled()) return false;
        if (!key->isAutoRepeat()) {
            QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(w, &space);
        }
        return true;
    }
};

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
        if (qobject_cast<QAbstractButton*>(w) || takesFocusMark(w)) w->installEventFilter(&keys_);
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

    using QProxyStyle::unpolish;
    void unpolish(QWidget* w) override {
        w->removeEventFilter(&keys_);
        QProxyStyle::unpolish(w);
    }

private:
    QString sheet_;
    KeysAndFocus keys_;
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
