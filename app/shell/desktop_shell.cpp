/*
 * Builds the desktop shell as one row: a navigation sidebar, a draggable grip, a centre column
 * with a recording bar above the page navigator, a second grip and an assistant panel. The two
 * panel widths live in shared observables on Desk; the grips write them while dragging, DeskLayout
 * relays out on every change, and they are written to preferences when a drag ends or a grip is
 * double-clicked. The recording bar follows RecSession's changed signal and hides itself while no
 * recorder exists. The assistant panel follows the open recording, the selected shelf and the
 * folder list, and rebuilds its view only when the scope those three produce changes.
 */
#include "app/shell/desktop_shell.h"

#include "app/data/modes/modes.h"
#include "app/data/delivery/outbox.h"
#include "app/data/delivery/rec_session.h"
#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "core/error.h"
#include "core/launch.h"
#include "core/preferences.h"
#include "kit/kit.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace app {

// ======== Desk ========

bool Desk::_sizesLoaded = false;

// A function-local static, so the value is created on first use and all callers share it; changes
// notify subscribers such as DeskLayout.
core::Observable<double>& Desk::sideW() {
    static core::Observable<double> v(kSideDefault);
    return v;
}
core::Observable<double>& Desk::chatW() {
    static core::Observable<double> v(kChatDefault);
    return v;
}
core::Observable<QString>& Desk::shelf() {
    static core::Observable<QString> v(QStringLiteral("all"));
    return v;
}
// Empty by default; it holds the recording currently open, if any, and OrviPanel scopes itself to
// it.
core::Observable<DeskRecording>& Desk::recording() {
    static core::Observable<DeskRecording> v;
    return v;
}

// Measures the top-level window, not the widget itself, so every pane clamps against the same
// total; a null context gives 0.
int Desk::winWidth(const QWidget* context) {
    if (!context) return 0;
    // Qt's widget sizes are already logical pixels (physical size over the device pixel ratio).
    return context->window()->width();
}

bool Desk::isWide(const QWidget* context) { return isWideWidth(winWidth(context)); }

// The chat panel has priority: it may grow until the sidebar minimum and the free centre width are
// used up, and never shrinks below kChatMin even when w is too small for that. Say w is 1200,
// kSideMin plus kCentreFree is 700 and the stored width is 600: the upper bound is 500, so 500
// comes back.
double Desk::chatFor(double w) { return std::clamp(chatW().value(), kChatMin, std::max(kChatMin, w - kSideMin - kCentreFree)); }

// The sidebar gets what is left after the chat width from chatFor, so the two together never
// squeeze the centre below kCentreFree unless the minimums force it.
double Desk::sideFor(double w) {
    return std::clamp(sideW().value(), kSideMin, std::max(kSideMin, w - chatFor(w) - kCentreFree));
}

// Applies a drag delta on top of the width as currently laid out, and also caps it at kSideMax,
// which sideFor does not; a delta past the bound is dropped rather than kept for later.
double Desk::dragSide(double w, double dx) {
    return std::clamp(sideFor(w) + dx, kSideMin, std::max(kSideMin, std::min(kSideMax, w - chatFor(w) - kCentreFree)));
}

// The delta is subtracted because the chat grip sits on the panel's left edge: moving it right by
// 20 makes the panel 20 narrower.
double Desk::dragChat(double w, double dx) {
    return std::clamp(chatFor(w) - dx, kChatMin, std::max(kChatMin, std::min(kChatMax, w - sideFor(w) - kCentreFree)));
}

namespace {
// A stored width: a finite number, else the default; then clamped. A NaN would survive a clamp and break the row.
double storedWidth(const char* key, double fallback, double lo, double hi) {
    // A missing key or a non-number value such as a string is not a double, so it falls back to
    // the default as well.
    const QJsonValue v = core::Preferences::instance().value(QString::fromLatin1(key));
    double d = v.isDouble() ? v.toDouble() : fallback;
    if (!std::isfinite(d)) d = fallback;
    return std::clamp(d, lo, hi);
}
}  // namespace

QCoro::Task<> Desk::loadSizes() {
    // The flag is set before the read, so a failed or repeated call does not read preferences
    // again until reset clears it.
    if (_sizesLoaded) co_return;
    _sizesLoaded = true;
    try {
        const double side = storedWidth(kSideKey, kSideDefault, kSideMin, kSideMax);
        const double chat = storedWidth(kChatKey, kChatDefault, kChatMin, kChatMax);
        // Each set notifies subscribers, so the row is laid out once with the new side width and
        // again with the new chat width.
        sideW().set(side);
        chatW().set(chat);
    } catch (...) {
        // The defaults stay for the rest of the run.
    }
    co_return;
}

// Writes both widths whatever changed; it is launched after a drag ends or a grip is
// double-clicked, not on each move.
QCoro::Task<> Desk::saveSizes() {
    try {
        core::Preferences::instance().set(QString::fromLatin1(kSideKey), sideW().value());
        core::Preferences::instance().set(QString::fromLatin1(kChatKey), chatW().value());
    } catch (...) {
        // The widths in memory stay as set.
    }
    co_return;
}

// Clearing the flag lets the next loadSizes read the stored widths again; setIfChanged keeps
// subscribers quiet when a value is already the default.
void Desk::reset() {
    _sizesLoaded = false;
    sideW().setIfChanged(kSideDefault);
    chatW().setIfChanged(kChatDefault);
    shelf().setIfChanged(QStringLiteral("all"));
    // Only set when a recording is open, so panels following it are not told about an
    // empty-to-empty change.
    if (recording().value()) recording().set(nullptr);
}

// ======== sidebar ========

namespace {
// Height of one sidebar entry, also its size hint height.
constexpr int kEntryHeight = 44;
constexpr int kEntryIcon = 21;
constexpr int kEntryRadius = 12;

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}
}  // namespace

// tint_ starts at its final value, so an entry created selected shows its highlight at once,
// without animating in.
DeskEntry::DeskEntry(DeskNavItem item, int tab, bool selected, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), tab_(tab), selected_(selected), tint_(selected ? 1 : 0),
      anim_(new QVariantAnimation(this)) {
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item_.label);
    setFixedHeight(kEntryHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The animation drives tint_ from 0 to 1 and back; each step repaints the highlighted
    // background.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        tint_ = v.toDouble();
        update();
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

// Starts from the current tint_, so a toggle in mid-animation reverses smoothly instead of jumping
// to an end.
void DeskEntry::setSelected(bool on) {
    if (on == selected_) return;
    selected_ = on;
    setChecked(on);
    anim_->stop();
    anim_->setDuration(kit::animMs(200));
    anim_->setStartValue(tint_);
    anim_->setEndValue(on ? 1.0 : 0.0);
    // kit::animMs may give a zero duration; then the tint jumps to its end value and no animation
    // runs.
    if (anim_->duration() <= 0) {
        tint_ = on ? 1 : 0;
        update();
    } else {
        anim_->start();
    }
}

QSize DeskEntry::sizeHint() const { return {160, kEntryHeight}; }

void DeskEntry::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (tint_ > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kEntryRadius, kEntryRadius);
        // The background alpha is the theme's strength times tint_: in the dark theme at tint 0.5
        // it is 0.09.
        p.fillPath(path, withAlpha(k.accent, (isDark(this) ? 0.18 : 0.12) * tint_));
    }
    const QRectF iconRect(12, (height() - kEntryIcon) / 2.0, kEntryIcon, kEntryIcon);
    kit::paintIcon(p, iconRect, item_.icon, selected_ ? k.accentText : k.muted);
    p.setFont(kit::baseFont(14.5, selected_ ? 800 : 600));
    p.setPen(selected_ ? k.text : k.muted);
    // Text starts after the 12-pixel left pad, the 21-pixel icon and a 12-pixel gap (45 pixels),
    // keeps 8 pixels on the right, and is elided to fit that width.
    const QRectF textRect(12 + kEntryIcon + 12, 0, width() - (12 + kEntryIcon + 12) - 8, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(item_.label, Qt::ElideRight, int(textRect.width())));
}

// current_ is copied before _panel builds the entries, because _item compares each entry's tab
// against it.
DeskSidebar::DeskSidebar(Config c, QWidget* parent) : QWidget(parent), c_(std::move(c)), current_(c_.current) {
    setObjectName(QStringLiteral("deskSidebar"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(_panel());
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

// Stacks the header, the record button, the caller's extra buttons at a fixed 40-pixel height, and
// a scrolling list of entries followed by the caller's section widgets.
QWidget* DeskSidebar::_panel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(14, 18, 14, 12);
    v->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* orb = new OrviOrb(30);
    header->addWidget(orb);
    auto* name = new kit::TextLabel(QStringLiteral("Келвора"), kit::display(19));
    name->setMaxLines(1);
    header->addWidget(name, 1, Qt::AlignVCenter);
    v->addLayout(header);
    v->addSpacing(16);

    record_ = new kit::Button(QStringLiteral("Записать"));
    record_->setObjectName(QStringLiteral("deskRecord"));
    record_->setIconName(QStringLiteral("mic_rounded"));
    record_->setHeight(48);
    connect(record_, &QAbstractButton::clicked, this, [this] {
        if (c_.onRecord) c_.onRecord();
    });
    v->addWidget(record_);
    for (QWidget* b : c_.buttons) {
        v->addSpacing(8);
        b->setFixedHeight(40);
        v->addWidget(b);
    }
    v->addSpacing(18);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport, the list and the area are all made transparent so the card colour painted by
    // DeskSidebar shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(2);
    for (int i = 0; i < c_.items.size(); ++i) lv->addWidget(_item(c_.items[i], i));
    for (auto it = c_.sections.begin(); it != c_.sections.end(); ++it) lv->addWidget(it.value());
    lv->addStretch();
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    return panel;
}

// An item's own index wins; without one its position in the list is the tab number. Clicking
// reports the tab through onSelect, and the highlight follows only when setCurrent is called.
DeskEntry* DeskSidebar::_item(const DeskNavItem& item, int position) {
    const int tab = item.index.value_or(position);
    auto* e = new DeskEntry(item, tab, tab == current_);
    entries_.append(e);
    connect(e, &QAbstractButton::clicked, this, [this, tab] {
        if (c_.onSelect) c_.onSelect(tab);
    });
    return e;
}

// Each entry's selection animates independently; tabs that match no entry leave every entry
// unselected.
void DeskSidebar::setCurrent(int tab) {
    current_ = tab;
    for (DeskEntry* e : entries_) e->setSelected(e->tab() == tab);
}

void DeskSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kv(this).card);
}

// ======== splitters ========

DeskSplitter::DeskSplitter(bool side, QWidget* parent) : QWidget(parent), side_(side), anim_(new QVariantAnimation(this)) {
    setObjectName(side ? QStringLiteral("deskSideSplitter") : QStringLiteral("deskChatSplitter"));
    setCursor(Qt::SplitHCursor);
    // The grip's width is the gap it takes in DeskLayout's row.
    setFixedWidth(Desk::kGrip);
    // WA_Hover makes Qt deliver the enter and leave events that drive the emphasis.
    setAttribute(Qt::WA_Hover);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        emphasis_ = v.toDouble();
        update();
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

// Emphasis stays up while either the pointer is over the grip or a drag is running, so leaving the
// grip mid-drag keeps it highlighted.
void DeskSplitter::animate() {
    const double target = (hovered_ || dragging_) ? 1.0 : 0.0;
    anim_->stop();
    anim_->setDuration(kit::animMs(120));
    if (anim_->duration() <= 0) {
        emphasis_ = target;
        update();
        return;
    }
    anim_->setStartValue(emphasis_);
    anim_->setEndValue(target);
    anim_->start();
}

void DeskSplitter::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The visible line widens from 1 to 3 pixels with emphasis, e.g. 2 pixels at 0.5, and stays
    // centred in the grip.
    const double lw = 1 + 2 * emphasis_;
    QColor accent = k.accent;
    accent.setAlphaF(0.8);
    // Blends each channel linearly from the line colour to the accent at 0.8 alpha; emphasis 0
    // gives the plain line and 1 the accent.
    const QColor c = QColor::fromRgbF(k.line.redF() + (accent.redF() - k.line.redF()) * emphasis_,
                                      k.line.greenF() + (accent.greenF() - k.line.greenF()) * emphasis_,
                                      k.line.blueF() + (accent.blueF() - k.line.blueF()) * emphasis_,
                                      k.line.alphaF() + (accent.alphaF() - k.line.alphaF()) * emphasis_);
    p.fillRect(QRectF((width() - lw) / 2.0, 0, lw, height()), c);
}

void DeskSplitter::enterEvent(QEnterEvent*) {
    hovered_ = true;
    animate();
}

void DeskSplitter::leaveEvent(QEvent*) {
    hovered_ = false;
    animate();
}

void DeskSplitter::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    dragging_ = true;
    // Global coordinates, because the grip itself moves under the pointer as the layout follows
    // the new width.
    pressX_ = e->globalPosition().x();
    animate();
}

void DeskSplitter::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const double x = e->globalPosition().x();
    // Only the step since the last move is applied, and pressX_ advances each time, so steps cut
    // off by a clamp are lost rather than stored.
    const double dx = x - pressX_;
    pressX_ = x;
    if (dx != 0) _update(dx);
}

void DeskSplitter::_update(double dx) {
    // Setting the observable triggers DeskLayout::relayout through its subscription; no geometry
    // is changed here.
    const double w = Desk::winWidth(this);
    if (side_)
        Desk::sideW().set(Desk::dragSide(w, dx));
    else
        Desk::chatW().set(Desk::dragChat(w, dx));
}

void DeskSplitter::mouseReleaseEvent(QMouseEvent* e) {
    // Releases of other buttons, or a release with no drag running, do not save.
    if (!dragging_ || e->button() != Qt::LeftButton) return;
    dragging_ = false;
    animate();
    core::launch(Desk::saveSizes());
}

// A double click puts this grip's panel back to its default width and stores it; the other panel
// keeps its width.
void DeskSplitter::mouseDoubleClickEvent(QMouseEvent*) {
    dragging_ = false;
    if (side_)
        Desk::sideW().set(Desk::kSideDefault);
    else
        Desk::chatW().set(Desk::kChatDefault);
    animate();
    core::launch(Desk::saveSizes());
}

// ======== recording bar ========

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) { setFixedSize(70, 6); }

// Levels are clamped to 0..1, and an unchanged value skips the repaint.
void LevelMeter::setValue(double v) {
    v = std::clamp(v, 0.0, 1.0);
    if (v == value_) return;
    value_ = v;
    update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(track, kv(this).line);
    if (value_ <= 0) return;
    p.setClipPath(track);
    // The fill is clipped to the rounded track; a level of 0.5 fills 35 of the 70 pixels.
    p.fillRect(QRectF(0, 0, width() * value_, height()), QColor::fromRgba(kRecordingRed));
}

namespace {

// The elapsed time with tabular figures: every digit in a cell as wide as the widest digit, so the time does not
// jitter as it counts (the font's digits are proportional and Qt 6.4 cannot switch its features).
class TabularTime : public QWidget {
public:
    explicit TabularTime(QWidget* parent = nullptr) : QWidget(parent) { font_ = kit::baseFont(14, 700); }
    void setText(const QString& t) {
        if (t == text_) return;
        text_ = t;
        updateGeometry();
        update();
    }
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        return {int(std::ceil(widthOf(m))) + 2, int(std::ceil(m.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(kv(this).text);
        const QFontMetricsF m(font_);
        const double cell = digitCell(m);
        double x = 0;
        // Places the baseline so the text's ascent and descent are centred vertically in the
        // widget.
        const double base = (height() + m.ascent() - m.descent()) / 2.0;
        for (const QChar c : text_) {
            const double w = c.isDigit() ? cell : m.horizontalAdvance(c);
            // Each digit is centred in its cell, while other characters such as the colon keep
            // their own advance.
            const double off = c.isDigit() ? (cell - m.horizontalAdvance(c)) / 2.0 : 0;
            p.drawText(QPointF(x + off, base), QString(c));
            x += w;
        }
    }

private:
    // The cell is the widest advance among the ten digits in this font.
    static double digitCell(const QFontMetricsF& m) {
        double cell = 0;
        for (char d = '0'; d <= '9'; ++d) cell = std::max(cell, m.horizontalAdvance(QChar(d)));
        return cell;
    }
    [[nodiscard]] double widthOf(const QFontMetricsF& m) const {
        const double cell = digitCell(m);
        double w = 0;
        for (const QChar c : text_) w += c.isDigit() ? cell : m.horizontalAdvance(c);
        return w;
    }
    QFont font_;
    QString text_;
};

class StateDot : public QWidget {
public:
    explicit StateDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(18, 18); }
    void setPaused(bool on) {
        if (on == paused_) return;
        paused_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (paused_) {
            kit::paintIcon(p, QRectF(rect()), QStringLiteral("pause_circle_filled"), kv(this).muted);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(kRecordingRed));
            // A 10-pixel red dot centred in the 18-pixel square, 4 pixels in from each side.
            p.drawEllipse(QRectF(4, 4, 10, 10));
        }
    }

private:
    bool paused_ = false;
};

// The bar's compact buttons: an 18-pixel icon and a 13.5/700 label; plain (accent text) or filled red with white
// text. The kit's buttons are too wide for a row that has to fit a 640-pixel centre pane.
class BarButton : public QAbstractButton {
public:
    // The button never takes focus, so clicking a mark does not pull keyboard focus from
    // elsewhere.
    BarButton(const QString& icon, const QString& label, bool filled) : icon_(icon), filled_(filled) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override { return compact_ ? compactSize() : fullSize(); }
    [[nodiscard]] QSize fullSize() const {
        const QFontMetricsF m(kit::baseFont(13.5, 700));
        // Label width plus the 18-pixel icon, a 4-pixel gap, 7-pixel padding on both sides and one
        // pixel for rounding.
        return {int(std::ceil(m.horizontalAdvance(text()))) + 18 + 4 + 2 * kPad + 1, 36};
    }
    // A narrow centre pane shows the icon and the count alone, rather than a label cut in the middle.
    void setCompact(bool compact) {
        if (compact_ == compact) return;
        compact_ = compact;
        // In compact form the full label is only reachable as a tooltip.
        setToolTip(compact ? text() : QString());
        updateGeometry();
        update();
    }
    // Hides the base setText so a new label, such as a higher count, also updates the size hint;
    // it only takes effect when called through a BarButton pointer.
    void setText(const QString& t) {
        QAbstractButton::setText(t);
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Kv& k = kv(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.45);
        const QColor ink = filled_ ? QColor(Qt::white) : k.accentText;
        if (filled_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 12, 12);
            p.fillPath(path, QColor::fromRgba(kRecordingRed));
        } else if (isDown()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 12, 12);
            p.fillPath(path, withAlpha(k.accent, 0.12));
        }
        kit::paintIcon(p, QRectF(kPad, (height() - 18) / 2.0, 18, 18), icon_, ink);
        p.setFont(kit::baseFont(13.5, 700));
        p.setPen(ink);
        // The label box starts after the padding, the icon and the gap; in compact form only the
        // count is drawn there.
        p.drawText(QRectF(kPad + 18 + 4, 0, width() - kPad - 18 - 4, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   compact_ ? countText() : text());
    }

private:
    // The count of a label such as "Важно · 3", or nothing.
    [[nodiscard]] QString countText() const {
        // For "Важно · 3" the separator starts at 5, so the text from 8 on, "3", comes back; a
        // label with no separator gives an empty string.
        const qsizetype dot = text().lastIndexOf(QStringLiteral(" · "));
        return dot < 0 ? QString() : text().mid(dot + 3);
    }
    [[nodiscard]] QSize compactSize() const {
        const QString count = countText();
        const QFontMetricsF m(kit::baseFont(13.5, 700));
        const int label = count.isEmpty() ? 0 : int(std::ceil(m.horizontalAdvance(count))) + 4;
        // Icon plus padding is 32 pixels; a count adds its width and a 4-pixel gap.
        return {18 + 2 * kPad + label, 36};
    }
    static constexpr int kPad = 7;
    QString icon_;
    bool filled_;
    bool compact_ = false;
};

// A zero count gives the bare label, so the separator and number appear only once there are marks.
QString countLabel(const QString& base, int n) { return n == 0 ? base : base + QStringLiteral(" · ") + QString::number(n); }

// Counts marks whose "type" field matches; entries that are not objects yield an empty type and
// are not counted.
int marksOf(const QJsonArray& marks, const QString& type) {
    int n = 0;
    for (const auto& m : marks)
        if (m.toObject().value(QStringLiteral("type")).toString() == type) ++n;
    return n;
}

}  // namespace

DeskRecBar::DeskRecBar(std::function<void(QString)> onSaved, QWidget* parent) : QWidget(parent), onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("deskRecBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 9);
    row->setSpacing(4);
    stateIcon_ = new StateDot;
    row->addWidget(stateIcon_);
    state_ = new kit::TextLabel(QStringLiteral("Идёт запись"), kit::text(14, 800));
    state_->setMaxLines(1);
    state_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(state_);
    // time_ holds the formatted time for timeText(); the visible clock is the TabularTime, which
    // refresh finds by its object name.
    time_ = new kit::TextLabel;  // kept for the text; the tabular painter shows it
    time_->hide();
    auto* tab = new TabularTime;
    tab->setObjectName(QStringLiteral("deskRecTime"));
    tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addSpacing(2);
    row->addWidget(tab);
    row->addSpacing(2);
    meter_ = new LevelMeter;
    row->addWidget(meter_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    important_ = new BarButton(QStringLiteral("flag_rounded"), QStringLiteral("Важно"), false);
    unclear_ = new BarButton(QStringLiteral("help_outline_rounded"), QStringLiteral("Не понял"), false);
    pause_ = new kit::IconButton(QStringLiteral("pause_rounded"), QStringLiteral("Пауза"));
    pause_->setDiameter(36);
    bin_ = new kit::IconButton(QStringLiteral("delete_outline_rounded"), QStringLiteral("Удалить запись"));
    bin_->setInk(kit::Role::Muted);
    bin_->setDiameter(36);
    stop_ = new BarButton(QStringLiteral("stop_rounded"), QStringLiteral("Стоп"), true);
    // Order here is the visual order after the stretch: the two mark buttons, pause, bin and stop.
    for (QWidget* b : {static_cast<QWidget*>(important_), static_cast<QWidget*>(unclear_), static_cast<QWidget*>(pause_),
                       static_cast<QWidget*>(bin_), static_cast<QWidget*>(stop_)})
        row->addWidget(b);

    connect(important_, &QAbstractButton::clicked, this, [] { RecSession::i().mark(QStringLiteral("important")); });
    connect(unclear_, &QAbstractButton::clicked, this, [] { RecSession::i().mark(QStringLiteral("unclear")); });
    connect(pause_, &QAbstractButton::clicked, this, [] { core::launch(RecSession::i().togglePause()); });
    connect(bin_, &QAbstractButton::clicked, this, [this] { _discard(); });
    connect(stop_, &QAbstractButton::clicked, this, [this] { _stop(); });

    // Every session change redraws the whole bar through refresh, including state text, time,
    // level and counts.
    connect(&RecSession::i(), &RecSession::changed, this, [this] { refresh(); });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
    refresh();
}

// Minutes and seconds are always two digits and hours appear only from one hour on: 65 gives
// "01:05", 3725 gives "1:02:05". Negative input shows as zero.
QString DeskRecBar::_fmt(qint64 s) {
    if (s < 0) s = 0;
    const qint64 h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    if (h == 0) return two(m) + QLatin1Char(':') + two(sec);
    return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(sec);
}

void DeskRecBar::refresh() {
    RecSession& s = RecSession::i();
    const bool active = s.recorder() != nullptr;
    // With no recorder the bar is hidden and nothing else is updated.
    setVisible(active);
    if (!active) return;
    const bool paused = s.paused();
    const bool stopping = s.stopping();
    static_cast<StateDot*>(stateIcon_)->setPaused(paused);
    // Stopping takes precedence over paused in the state text.
    state_->setText(stopping ? QStringLiteral("Сохраняю…") : paused ? QStringLiteral("Пауза") : QStringLiteral("Идёт запись"));
    const QString t = _fmt(std::chrono::duration_cast<std::chrono::seconds>(s.elapsed()).count());
    time_->setText(t);
    if (auto* tab = findChild<QWidget*>(QStringLiteral("deskRecTime"))) static_cast<TabularTime*>(tab)->setText(t);
    // A paused recording shows an empty meter whatever level the session reports.
    meter_->setValue(paused ? 0.0 : s.level());
    static_cast<BarButton*>(important_)->setText(countLabel(QStringLiteral("Важно"), marksOf(s.marks(), QStringLiteral("important"))));
    static_cast<BarButton*>(unclear_)->setText(countLabel(QStringLiteral("Не понял"), marksOf(s.marks(), QStringLiteral("unclear"))));
    pause_->setIconName(paused ? QStringLiteral("play_arrow_rounded") : QStringLiteral("pause_rounded"));
    pause_->setToolTip(paused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
    pause_->setAccessibleName(pause_->toolTip());
    // While a stop is saving, all five controls are disabled so no mark, pause or discard lands in
    // the middle of it.
    for (QAbstractButton* b : buttons()) b->setEnabled(!stopping);
    // Run after the labels change, since a new count can change whether the full labels fit.
    fitMarks();
    update();
}

void DeskRecBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitMarks();
}

// Adds up the width the row would need with full mark labels: margins, each visible item's size
// hint with the mark buttons at their full size, and spacing between items. If that exceeds the
// bar's width both mark buttons go compact together.
void DeskRecBar::fitMarks() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    const QMargins mg = row->contentsMargins();
    int needed = mg.left() + mg.right();
    int items = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* it = row->itemAt(i);
        // Hidden widgets take no room in the row, so they are left out of the sum and the spacing
        // count.
        if (it->widget() && it->widget()->isHidden()) continue;
        if (auto* b = dynamic_cast<BarButton*>(it->widget()))
            needed += b->fullSize().width();
        else
            needed += it->sizeHint().width();
        ++items;
    }
    needed += row->spacing() * std::max(0, items - 1);
    const bool compact = needed > width();
    static_cast<BarButton*>(important_)->setCompact(compact);
    static_cast<BarButton*>(unclear_)->setCompact(compact);
}

QString DeskRecBar::stateText() const { return state_->text(); }
QString DeskRecBar::timeText() const { return time_->text(); }
double DeskRecBar::levelValue() const { return meter_->value(); }
// Fixed order matching the row; refresh uses it to enable or disable every control at once.
QList<QAbstractButton*> DeskRecBar::buttons() const { return {important_, unclear_, pause_, bin_, stop_}; }

void DeskRecBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor red = QColor::fromRgba(kRecordingRed);
    // A faint red wash over the bar, stronger in the dark theme, with a one-pixel red line along
    // the bottom edge.
    red.setAlphaF(isDark(this) ? 0.12 : 0.08);
    p.fillRect(rect(), red);
    red.setAlphaF(0.35);
    p.fillRect(QRect(0, height() - 1, width(), 1), red);
}

void DeskRecBar::_stop() {
    // The coroutine is tied to the bar through a QPointer, so its later steps can tell whether the
    // bar still exists.
    core::launch(this, [](QPointer<DeskRecBar> self) -> QCoro::Task<> {
        // Taken before the wait: the bar may be gone (a layout switch) when the stop ends.
        const auto onSaved = self->onSaved_;
        QPointer<kit::SnackHost> host = kit::SnackHost::of(self);
        std::optional<QString> id;
        std::optional<QString> queuedPath;
        std::optional<QString> failure;
        try {
            // Three outcomes: an id means the recording was saved; OutboxQueued means it was kept
            // locally for a later send; any other error gives a message text.
            id = co_await RecSession::i().stop();
        } catch (const OutboxQueued& q) {
            queuedPath = q.path;
        } catch (...) {
            failure = core::errorText(std::current_exception());
        }
        if (id) {
            // The callback copied before the wait is used, so it runs even when the bar is gone.
            if (onSaved) onSaved(*id);
        } else if (queuedPath) {
            // Without a snack host there is nowhere to show the notice, so the coroutine ends
            // quietly.
            if (!host) co_return;
            kit::SnackArgs a;
            a.text = QStringLiteral(
                "Нет связи с сервером (VPN?). Запись сохранена на компьютере и отправится сама, когда связь появится. "
                "Её видно в «Записях» вверху списка.");
            a.action = QStringLiteral("Показать файл");
            const QString path = *queuedPath;
            // The path is copied into the action so revealing the file does not depend on this
            // coroutine.
            a.onAction = [path] { core::launch(Outbox::reveal(path)); };
            // The message carries the only way to the unsent file, so it stays until closed or used.
            a.durationMs = 12000;
            a.persistent = true;
            host->show(std::move(a));
        } else if (failure) {
            if (host)
                host->show({.text = QStringLiteral("Не удалось отправить запись: ") + *failure +
                                    QStringLiteral(". Файл сохранён на компьютере.")});
        }
    }(this), {});
}

void DeskRecBar::_discard() {
    // Nothing happens until the user confirms; cancelling leaves the recording running.
    core::launch(this, [](QPointer<DeskRecBar> self) -> QCoro::Task<> {
        kit::ConfirmArgs a;
        a.title = QStringLiteral("Удалить запись?");
        a.text = QStringLiteral("Запись будет остановлена и не сохранится.");
        a.confirmText = QStringLiteral("Удалить");
        a.cancelText = QStringLiteral("Продолжить запись");
        a.danger = true;
        const bool yes = co_await kit::confirm(self, a);
        if (yes) co_await RecSession::i().discard();
    }(this), {});
}

// ======== assistant panel ========

namespace {

// Modes treated as study sessions; they get learning-oriented starter questions.
bool studyMode(const QString& mode) {
    return mode == QLatin1String("lesson") || mode == QLatin1String("lecture") || mode == QLatin1String("seminar") ||
           mode == QLatin1String("tutor");
}

// Three sets of starter questions: for an open study recording, for any other open recording, and
// for no open recording.
QStringList starters(const DeskRecording& r) {
    if (r && studyMode(r->mode))
        return {QStringLiteral("Объясни главное простыми словами"), QStringLiteral("Сделай 5 вопросов для самопроверки"),
                QStringLiteral("Что будет на контрольной?"), QStringLiteral("Какое домашнее задание?")};
    if (r)
        return {QStringLiteral("Какие задачи на мне?"), QStringLiteral("Какие решения приняли?"),
                QStringLiteral("Составь письмо участникам по итогам"), QStringLiteral("О чём договорились по срокам?")};
    return {QStringLiteral("Что мне нужно сделать на этой неделе?"), QStringLiteral("Какие контрольные и встречи впереди?"),
            QStringLiteral("Сделай тест по последним урокам"), QStringLiteral("Что обещали клиентам?")};
}

// Linear search by id; returns a copy of the folder, or nothing when no folder has that id.
std::optional<Folder> findFolder(const QList<Folder>& folders, const QString& id) {
    for (const Folder& f : folders)
        if (f.id == id) return f;
    return std::nullopt;
}

}  // namespace

OrviPanel::OrviPanel(QWidget* parent) : QWidget(parent), box_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("orviPanel"));
    box_->setContentsMargins(0, 0, 0, 0);
    // Each of the three sources can change the scope, so all of them route to follow, which
    // decides whether a rebuild is needed.
    Desk::recording().subscribe(this, [this](const DeskRecording&) { follow(); });
    Desk::shelf().subscribe(this, [this](const QString&) { follow(); });
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { follow(); });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
    follow();
}

// Gives the scope key: the open recording's id wins; a shelf naming an existing folder gives "f:"
// plus its id; the fixed shelves all, inbox and fav, and a shelf whose folder is no longer listed,
// give "library".
QString OrviPanel::scopeFor(const DeskRecording& open, const QString& shelf, const QList<Folder>& folders) {
    if (open) return open->id;
    if (shelf != QLatin1String("all") && shelf != QLatin1String("inbox") && shelf != QLatin1String("fav") &&
        findFolder(folders, shelf))
        return QStringLiteral("f:") + shelf;
    return QStringLiteral("library");
}

void OrviPanel::follow() {
    const QString key = scopeFor(Desk::recording().value(), Desk::shelf().value(), Repo::folders().value());
    // A rebuild happens only when the key changes or no view exists yet, so unrelated folder list
    // updates leave the view as it is.
    if (key == key_ && view_) return;
    key_ = key;
    build();
}

void OrviPanel::build() {
    // A change of scope replaces the view by a fresh one on that scope.
    if (view_) view_->deleteLater();
    const DeskRecording open = Desk::recording().value();
    std::optional<Folder> folder;
    // The "f:" prefix is two characters long, so the folder id starts at 2.
    if (key_.startsWith(QLatin1String("f:"))) folder = findFolder(Repo::folders().value(), key_.mid(2));

    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("orviPanelView"));
    view->setProperty("scopeKey", key_);
    auto* v = new QVBoxLayout(view);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    bar->addWidget(new OrviOrb(34));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(new kit::TextLabel(QStringLiteral("Орви"), kit::display(16)));
    // The subtitle names the open recording, else the shelf's folder, else all recordings.
    const QString subtitle = open ? open->title
                             : folder ? QStringLiteral("Полка «") + folder->name + QStringLiteral("»")
                                      : QStringLiteral("Все записи");
    auto* sub = new kit::TextLabel(subtitle, kit::text(12, 500, kit::Role::Muted));
    sub->setObjectName(QStringLiteral("orviPanelSubtitle"));
    sub->setMaxLines(1);
    titles->addWidget(sub);
    bar->addLayout(titles, 1);
    v->addLayout(bar);
    v->addStretch(1);

    auto* orb = new OrviOrb(96, std::nullopt, true);
    v->addWidget(orb, 0, Qt::AlignHCenter);
    v->addSpacing(8);
    auto* heading = new kit::TextLabel(QStringLiteral("Спросите что угодно"), kit::display(20));
    heading->setAlignment(Qt::AlignHCenter);
    v->addWidget(heading);
    v->addSpacing(8);
    // The body line also depends on the scope: one recording, or all recordings with or without
    // the shelf qualifier.
    const QString text = open ? QStringLiteral("Я отвечу по этой записи и покажу, где это прозвучало.")
                              : QStringLiteral("Я найду ответ во всех ваших записях") +
                                    (folder ? QStringLiteral(" на этой полке") : QString()) +
                                    QStringLiteral(" и скажу, откуда он.");
    auto* body = new kit::TextLabel(text, kit::text(14, 500, kit::Role::Muted, 1.35));
    body->setAlignment(Qt::AlignHCenter);
    v->addWidget(body);
    v->addSpacing(16);
    for (const QString& q : starters(open)) {
        auto* b = new kit::Button(q, kit::Button::Kind::Outlined);
        b->setHeight(40);
        // The conversation itself comes with the chat; its starters are shown but do not send yet.
        b->setEnabled(false);
        v->addWidget(b);
        v->addSpacing(6);
    }
    v->addSpacing(6);
    auto* note = new kit::TextLabel(QStringLiteral("Чат с Орви появится в следующей версии"),
                                    kit::text(kit::metrics::captionPx, 600, kit::Role::Muted));
    note->setObjectName(QStringLiteral("orviPanelPlaceholder"));
    note->setAlignment(Qt::AlignHCenter);
    v->addWidget(note);
    v->addStretch(1);

    box_->addWidget(view);
    view_ = view;
}

void OrviPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kv(this).card);
}

// ======== the row and the centre ========

DeskLayout::DeskLayout(DeskSidebar* sidebar, QWidget* centre, QWidget* panel, QWidget* parent)
    : QWidget(parent), sidebar_(sidebar), sideSplit_(new DeskSplitter(true, this)), centre_(centre),
      chatSplit_(new DeskSplitter(false, this)), panel_(panel) {
    setObjectName(QStringLiteral("deskLayout"));
    sidebar_->setParent(this);
    centre_->setParent(this);
    panel_->setParent(this);
    // Either width changing relays out the whole row at once.
    Desk::sideW().subscribe(this, [this](double) { relayout(); });
    Desk::chatW().subscribe(this, [this](double) { relayout(); });
    relayout();
}

// The old sidebar is deleted after the current event; the new one needs show because it is
// parented to an already-visible widget.
void DeskLayout::setSidebar(DeskSidebar* sidebar) {
    if (sidebar_) sidebar_->deleteLater();
    sidebar_ = sidebar;
    sidebar_->setParent(this);
    sidebar_->show();
    relayout();
}

void DeskLayout::resizeEvent(QResizeEvent*) { relayout(); }

void DeskLayout::relayout() {
    // Uses the larger of the window and this widget's width, so the clamps in Desk match the
    // widths used while dragging.
    const double w = std::max(Desk::winWidth(this), width());
    const int side = int(std::lround(Desk::sideFor(w)));
    const int chat = int(std::lround(Desk::chatFor(w)));
    const int h = height();
    int x = 0;
    sidebar_->setGeometry(x, 0, side, h);
    x += side;
    sideSplit_->setGeometry(x, 0, Desk::kGrip, h);
    x += Desk::kGrip;
    // The centre takes whatever remains, never below zero. With a width of 1400, a sidebar of 240,
    // a chat of 360 and 8-pixel grips, it gets 784.
    const int centreW = std::max(0, width() - x - Desk::kGrip - chat);
    centre_->setGeometry(x, 0, centreW, h);
    x += centreW;
    chatSplit_->setGeometry(x, 0, Desk::kGrip, h);
    x += Desk::kGrip;
    panel_->setGeometry(x, 0, chat, h);
    // Raised last so the grips stay above the panes next to them and keep receiving the pointer.
    sideSplit_->raise();
    chatSplit_->raise();
}

// bar_ and nav_ are stacked in a column widget that resizeEvent sizes by hand.
DeskCentre::DeskCentre(DeskRecBar* bar, kit::Navigator* nav, QWidget* parent)
    : QWidget(parent), column_(new QWidget(this)), bar_(bar), nav_(nav) {
    setObjectName(QStringLiteral("deskCentre"));
    auto* v = new QVBoxLayout(column_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar_);
    v->addWidget(nav_, 1);
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

void DeskCentre::resizeEvent(QResizeEvent*) {
    // The column is capped at kCentreMax and centred: a 1000-pixel centre with a 760 cap puts the
    // column at x = 120.
    const int w = std::min(width(), Desk::kCentreMax);
    column_->setGeometry((width() - w) / 2, 0, w, height());
}

void DeskCentre::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ThemeController::scaffoldColor());
}

}  // namespace app
