#include "app/shell/desk_rec_bar.h"

#include "app/data/delivery/rec_session.h"
#include "app/data/records/durations.h"
#include "app/shell/desk_style.h"
#include "app/theme/theme.h"
#include "app/ui/discard_question.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/kit.h"
#include "plugins/file_revealer.h"

#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <optional>

namespace app {

using namespace desk_style;

// Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own.
Q_LOGGING_CATEGORY(lcRecBar, "kelvora.desk.recording", QtCriticalMsg)

namespace {

// A full path can be long; it is read to be found, so it is never cut.
constexpr int kPathSnackLines = 4;

// The failure of a step started from the bar, which has no place of its own to show it.
std::function<void(const QString&)> logFailure(const char* what) {
    return [what](const QString& error) { qCWarning(lcRecBar) << what << error; };
}

// The elapsed time with tabular figures: every digit in a cell as wide as the widest digit, so the time does not
// jitter as it counts (the font's digits are proportional and Qt 6.4 cannot switch its features).
class TabularTime : public QWidget {
public:
    explicit TabularTime(QWidget* parent = nullptr) : QWidget(parent) { font_ = kit::baseFont(kTimePx, kTimeWeight); }
    void setText(const QString& t) {
        if (t == text_) return;
        text_ = t;
        updateGeometry();
        update();
    }
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF m(font_);
        return {int(std::ceil(widthOf(m))) + kTimeSlack, int(std::ceil(m.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(kv(this).text);
        const QFontMetricsF m(font_);
        const double cell = digitCell(m);
        double x = 0;
        const double base = (height() + m.ascent() - m.descent()) / 2.0;
        for (const QChar c : text_) {
            const double w = c.isDigit() ? cell : m.horizontalAdvance(c);
            const double off = c.isDigit() ? (cell - m.horizontalAdvance(c)) / 2.0 : 0;
            p.drawText(QPointF(x + off, base), QString(c));
            x += w;
        }
    }

private:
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
    explicit StateDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(kStateIcon, kStateIcon); }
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
            p.drawEllipse(QRectF(kStateDotInset, kStateDotInset, kStateDot, kStateDot));
        }
    }

private:
    bool paused_ = false;
};

// The bar's compact buttons: a small icon and label; plain (accent text) or filled red with white text. The kit's
// buttons are too wide for a row that has to fit a 640-pixel centre pane.
class BarButton : public QAbstractButton {
public:
    BarButton(const QString& icon, const QString& label, bool filled) : icon_(icon), filled_(filled) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(kButtonHeight);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override { return compact_ ? compactSize() : fullSize(); }
    [[nodiscard]] QSize fullSize() const {
        const QFontMetricsF m(labelFont());
        return {int(std::ceil(m.horizontalAdvance(text()))) + kButtonIcon + kButtonIconGap + 2 * kButtonPad +
                    kButtonSlack,
                kButtonHeight};
    }
    // A narrow centre pane shows the icon and the count alone, rather than a label cut in the middle.
    void setCompact(bool compact) {
        if (compact_ == compact) return;
        compact_ = compact;
        setToolTip(compact ? text() : QString());
        updateGeometry();
        update();
    }
    void setText(const QString& t) {
        QAbstractButton::setText(t);
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Kv& k = kv(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : kButtonDisabledOpacity);
        const QColor ink = filled_ ? QColor(Qt::white) : k.accentText;
        if (filled_) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), kButtonRadius, kButtonRadius);
            p.fillPath(path, QColor::fromRgba(kRecordingRed));
        } else if (isDown()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), kButtonRadius, kButtonRadius);
            p.fillPath(path, withAlpha(k.accent, kButtonPressedAlpha));
        }
        kit::paintIcon(p, QRectF(kButtonPad, (height() - kButtonIcon) / 2.0, kButtonIcon, kButtonIcon), icon_, ink);
        p.setFont(labelFont());
        p.setPen(ink);
        const double textLeft = kButtonPad + kButtonIcon + kButtonIconGap;
        p.drawText(QRectF(textLeft, 0, width() - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   compact_ ? countText() : text());
    }

private:
    // The count of a label such as "Важно · 3", or nothing.
    [[nodiscard]] QString countText() const {
        const qsizetype dot = text().lastIndexOf(QStringLiteral(" · "));
        return dot < 0 ? QString() : text().mid(dot + 3);
    }

public:
    [[nodiscard]] QSize compactSize() const {
        const QString count = countText();
        const QFontMetricsF m(labelFont());
        const int label = count.isEmpty() ? 0 : int(std::ceil(m.horizontalAdvance(count))) + kButtonIconGap;
        return {kButtonIcon + 2 * kButtonPad + label, kButtonHeight};
    }

private:
    static QFont labelFont() { return kit::baseFont(kButtonLabelPx, kButtonWeight); }
    QString icon_;
    bool filled_;
    bool compact_ = false;
};

QString countLabel(const QString& base, int n) { return n == 0 ? base : base + QStringLiteral(" · ") + QString::number(n); }

int marksOf(const QJsonArray& marks, const QString& type) {
    int n = 0;
    for (const auto& m : marks)
        if (m.toObject().value(QStringLiteral("type")).toString() == type) ++n;
    return n;
}

// Shows the unsent file in the file manager; without one, names its path, the only way left to it.
QCoro::Task<> showFile(QPointer<kit::SnackHost> host, QString path) {
    const bool shown = co_await plugins::revealFile(path);
    if (shown) co_return;
    if (!host) co_return;
    kit::SnackArgs a;
    a.text = QStringLiteral("Не удалось открыть папку. Файл записи: ") + QDir::toNativeSeparators(path);
    a.durationMs = kQueuedSnackMs;
    a.maxLines = kPathSnackLines;
    host->show(std::move(a));
}

// Tells the user how a stop ended: a new recording opens, a queued one is named with the way to its file, a
// failure is said.
void announce(QPointer<kit::SnackHost> host, const std::function<void(QString)>& onSaved, const StopOutcome& o) {
    if (o.id) {
        if (onSaved) onSaved(*o.id);
        return;
    }
    if (!host) return;
    if (o.queuedPath) {
        kit::SnackArgs a;
        a.text = QStringLiteral(
            "Нет связи с сервером (VPN?). Запись сохранена на компьютере и отправится сама, когда связь появится. "
            "Её видно в «Записях» вверху списка.");
        a.action = QStringLiteral("Показать файл");
        a.onAction = [host, path = *o.queuedPath] { core::launch(showFile(host, path), logFailure("showing the unsent file failed:")); };
        // The message carries the only way to the unsent file, so it stays until closed or used.
        a.durationMs = kQueuedSnackMs;
        a.persistent = true;
        host->show(std::move(a));
    } else if (o.failure) {
        host->show({.text = QStringLiteral("Не удалось отправить запись: ") + *o.failure +
                            QStringLiteral(". Файл сохранён на компьютере.")});
    }
}

}  // namespace

DeskRecBar::DeskRecBar(std::function<void(QString)> onSaved, QWidget* parent) : QWidget(parent), onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("deskRecBar"));
    // As wide as its place, never wider: what does not fit gives way (fitMarks), instead of the bar widening its
    // column past the window's edge.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kBarMargins);
    row->setSpacing(kBarSpacing);
    stateIcon_ = new StateDot;
    row->addWidget(stateIcon_);
    state_ = new kit::TextLabel(QStringLiteral("Идёт запись"), kit::text(kStatePx, kStateWeight));
    state_->setMaxLines(1);
    state_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(state_);
    time_ = new TabularTime;
    time_->setObjectName(QStringLiteral("deskRecTime"));
    time_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addSpacing(kTimeGap);
    row->addWidget(time_);
    row->addSpacing(kTimeGap);
    // The kit's bar: track in the line colour, 6 high and fully rounded; a value from the start, so it never
    // shows the sliding segment of an unknown progress.
    meter_ = new kit::ProgressBar;
    meter_->setFixedWidth(kLevelWidth);
    meter_->setInk(QColor::fromRgba(kRecordingRed));
    meter_->setValue(0.0);
    row->addWidget(meter_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    important_ = new BarButton(QStringLiteral("flag_rounded"), QStringLiteral("Важно"), false);
    unclear_ = new BarButton(QStringLiteral("help_outline_rounded"), QStringLiteral("Не понял"), false);
    pause_ = new kit::IconButton(QStringLiteral("pause_rounded"), QStringLiteral("Пауза"));
    pause_->setDiameter(kButtonHeight);
    bin_ = new kit::IconButton(QStringLiteral("delete_outline_rounded"), QStringLiteral("Удалить запись"));
    bin_->setInk(kit::Role::Muted);
    bin_->setDiameter(kButtonHeight);
    stop_ = new BarButton(QStringLiteral("stop_rounded"), QStringLiteral("Стоп"), true);
    for (QWidget* b : {static_cast<QWidget*>(important_), static_cast<QWidget*>(unclear_), static_cast<QWidget*>(pause_),
                       static_cast<QWidget*>(bin_), static_cast<QWidget*>(stop_)})
        row->addWidget(b);

    connect(important_, &QAbstractButton::clicked, this, [] { RecSession::i().mark(QStringLiteral("important")); });
    connect(unclear_, &QAbstractButton::clicked, this, [] { RecSession::i().mark(QStringLiteral("unclear")); });
    connect(pause_, &QAbstractButton::clicked, this,
            [] { core::launch(RecSession::i().togglePause(), logFailure("pausing or resuming failed:")); });
    connect(bin_, &QAbstractButton::clicked, this, [this] { discard(); });
    connect(stop_, &QAbstractButton::clicked, this, [this] { stop(); });

    connect(&RecSession::i(), &RecSession::changed, this, [this] { refresh(); });
    // A capture that ended by itself (a full disk, the sound gone) has been stopped and handed over already.
    connect(&RecSession::i(), &RecSession::endedByItself, this, [this](const QString& notice, const StopOutcome& outcome) {
        QPointer<kit::SnackHost> host = kit::SnackHost::of(this);
        if (host) host->show({.text = notice});
        announce(host, onSaved_, outcome);
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
    refresh();
}

void DeskRecBar::refresh() {
    RecSession& s = RecSession::i();
    const bool active = s.recorder() != nullptr;
    setVisible(active);
    if (!active) return;
    const bool paused = s.paused();
    const bool stopping = s.stopping();
    static_cast<StateDot*>(stateIcon_)->setPaused(paused);
    state_->setText(stopping ? QStringLiteral("Сохраняю…") : paused ? QStringLiteral("Пауза") : QStringLiteral("Идёт запись"));
    const QString t = fmtDuration(std::chrono::duration_cast<std::chrono::seconds>(s.elapsed()).count());
    static_cast<TabularTime*>(time_)->setText(t);
    meter_->setValue(paused ? 0.0 : s.level());
    static_cast<BarButton*>(important_)->setText(countLabel(QStringLiteral("Важно"), marksOf(s.marks(), QStringLiteral("important"))));
    static_cast<BarButton*>(unclear_)->setText(countLabel(QStringLiteral("Не понял"), marksOf(s.marks(), QStringLiteral("unclear"))));
    pause_->setIconName(paused ? QStringLiteral("play_arrow_rounded") : QStringLiteral("pause_rounded"));
    pause_->setToolTip(paused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
    pause_->setAccessibleName(pause_->toolTip());
    for (QAbstractButton* b : buttons()) b->setEnabled(!stopping);
    fitMarks();
    update();
}

void DeskRecBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitMarks();
}

void DeskRecBar::fitMarks() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The width the row takes with the marks at full or compact size, with or without the state word and the
    // level meter.
    auto needed = [&](bool compact, bool bare) {
        const QMargins mg = row->contentsMargins();
        int sum = mg.left() + mg.right();
        int items = 0;
        for (int i = 0; i < row->count(); ++i) {
            QLayoutItem* it = row->itemAt(i);
            QWidget* w = it->widget();
            const bool optional = w == state_ || w == meter_;
            if ((optional && bare) || (w && !optional && w->isHidden())) continue;
            if (auto* b = dynamic_cast<BarButton*>(w))
                sum += compact && (w == important_ || w == unclear_) ? b->compactSize().width() : b->fullSize().width();
            else if (w == state_)  // its whole word, not the little a squeezed label asks for
                sum += int(std::ceil(QFontMetricsF(state_->textStyle().font).horizontalAdvance(state_->text())));
            else
                sum += it->sizeHint().width();
            ++items;
        }
        return sum + row->spacing() * std::max(0, items - 1);
    };
    const int room = width();
    const bool compact = needed(false, false) > room;
    // At a phone's width the time, the marks and the controls stay; the state word and the meter give way.
    const bool bare = compact && needed(true, false) > room;
    static_cast<BarButton*>(important_)->setCompact(compact);
    static_cast<BarButton*>(unclear_)->setCompact(compact);
    state_->setVisible(!bare);
    meter_->setVisible(!bare);
}

QString DeskRecBar::stateText() const { return state_->text(); }
QString DeskRecBar::timeText() const { return static_cast<TabularTime*>(time_)->text(); }
double DeskRecBar::levelValue() const { return meter_->value().value_or(0.0); }
QList<QAbstractButton*> DeskRecBar::buttons() const { return {important_, unclear_, pause_, bin_, stop_}; }

void DeskRecBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor red = QColor::fromRgba(kRecordingRed);
    red.setAlphaF(isDark(this) ? kBarTintDark : kBarTintLight);
    p.fillRect(rect(), red);
    red.setAlphaF(kBarBorderAlpha);
    p.fillRect(QRect(0, height() - kBarBorder, width(), kBarBorder), red);
}

void DeskRecBar::stop() {
    core::launch(this, [](QPointer<DeskRecBar> self) -> QCoro::Task<> {
        // Taken before the wait: the bar may be gone (a layout switch) when the stop ends.
        const auto onSaved = self->onSaved_;
        QPointer<kit::SnackHost> host = kit::SnackHost::of(self);
        QCoro::Task<std::optional<QString>> stopping = RecSession::i().stop();
        const StopOutcome outcome = co_await outcomeOf(std::move(stopping));
        announce(host, onSaved, outcome);
    }(this), logFailure("stopping the recording failed:"));
}

void DeskRecBar::discard() {
    core::launch(this, [](QPointer<DeskRecBar> self) -> QCoro::Task<> {
        const bool yes = co_await kit::confirm(self, discardRecordingQuestion());
        if (yes) co_await RecSession::i().discard();
    }(this), logFailure("discarding the recording failed:"));
}

}  // namespace app
