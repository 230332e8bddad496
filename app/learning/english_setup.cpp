/*
 * Runs the five-step wizard over a working copy of the English-practice profile, then saves it.
 * Each call to rebuild() builds the current step fresh, into a throwaway content widget, from that
 * copy. Tiles and chips write their choices straight into the copy, and tiles and the minute chips
 * then rebuild so the new selection is drawn. The bottom buttons move between steps, cancel on the
 * first step, or call finish() on the last. finish() marks the wizard as saving and launches the
 * save coroutine, which either hands the saved copy to onDone_ or clears the mark and shows the
 * error.
 */
#include "app/learning/english_setup.h"

#include "app/data/repo/repo.h"
#include "app/learning/english_tables.h"
#include "app/learning/learning_style.h"
#include "app/ui/page_scroll.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/icon.h"
#include "kit/overlay.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace app {

namespace {

using namespace learning_style;

// The lesson lengths offered on the schedule step, in minutes; each becomes a chip named
// englishMinutes10, englishMinutes15 and so on.
const QList<int> kMinutes{10, 15, 20, 30};

// A choice tile: title, optional subtitle and leading icon; the selected one is tinted and outlined in the accent.
class Tile : public QWidget {
public:
    // The selected state is fixed at construction and only drawn, so a tile never changes its look
    // by itself; a changed choice is shown only by building new tiles.
    Tile(const QString& title, const QString& subtitle, const QString& icon, bool selected, std::function<void()> onTap)
        : selected_(selected), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("englishOption"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kTilePaddingH, kTilePaddingV, kTilePaddingH, kTilePaddingV);
        row->setSpacing(kTileIconGap);
        // An empty icon name leaves the leading icon out, so the text column starts right at the
        // left padding.
        if (!icon.isEmpty())
            row->addWidget(new kit::Icon(icon, kTileIcon, selected ? kit::Role::Accent : kit::Role::Muted), 0,
                           Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(kTileTextGap);
        auto* t = new kit::TextLabel(title, kit::text(kit::metrics::bodyPx, 700));
        t->setObjectName(QStringLiteral("title"));
        texts->addWidget(t);
        if (!subtitle.isEmpty()) texts->addWidget(new kit::TextLabel(subtitle, kit::text(kTileSubtitlePx, 400, kit::Role::Muted)));
        row->addLayout(texts, 1);
        // Only the selected tile gets the trailing check mark.
        if (selected)
            row->addWidget(new kit::Icon(QStringLiteral("check_circle"), kTileIcon, kit::Role::AccentText), 0,
                           Qt::AlignVCenter);
        // The whole tile takes the tap, its texts and icons included.
        for (auto* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    [[nodiscard]] bool selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The 0.75 inset on each side keeps the widest stroke inside the widget: that stroke is
        // 1.5 px centred on the path, so 0.75 of it falls on each side of the outline.
        path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kTileRadius, kTileRadius);
        QColor fill = kit::color(kit::Role::Card);
        if (selected_) {
            fill = kit::color(kit::Role::Accent);
            // The accent fill is made translucent so the selected tile is tinted rather than solid
            // accent; the alpha differs between the dark and light styles.
            fill.setAlphaF(kit::style().dark ? kTileTintDark : kTileTintLight);
        }
        p.fillPath(path, fill);
        p.strokePath(path, QPen(kit::color(selected_ ? kit::Role::Accent : kit::Role::Line), selected_ ? 1.5 : 1));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The tap may rebuild the step and delete this tile: run it after the event.
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()) || !onTap_) return;
        // The call is posted to the parent, so it is dropped if the parent is gone before the
        // queue runs; a release outside the tile, after dragging off it, is not a tap.
        QMetaObject::invokeMethod(parentWidget(), onTap_, Qt::QueuedConnection);
    }

private:
    bool selected_;
    std::function<void()> onTap_;
};

// Adds a step's large title and its muted lead text, with kGroupGap below so the choices start one
// group gap lower.
void heading(QVBoxLayout* box, const QString& title, const QString& text) {
    auto* t = new kit::TextLabel(title, kit::display(kStepTitlePx));
    t->setObjectName(QStringLiteral("englishStepTitle"));
    box->addWidget(t);
    box->addSpacing(kStepTitleGap);
    box->addWidget(new kit::TextLabel(text, kit::text(kit::metrics::bodyPx, 400, kit::Role::Muted, kStepLeadLineHeight)));
    box->addSpacing(kGroupGap);
}

kit::TextLabel* groupLabel(const QString& text) {
    return new kit::TextLabel(text, kit::text(kit::metrics::bodyPx, 700, kit::Role::Muted));
}

// Toggles a value in a list kept in the order of selection: selecting appends, clearing removes.
template <typename T>
void toggle(QList<T>& list, const T& v, bool on) {
    // Removing first keeps at most one copy. With {1, 3, 5}, clearing 3 gives {1, 5}, and
    // selecting it again gives {1, 5, 3}; selecting a value already present just moves it to the
    // end.
    list.removeAll(v);
    if (on) list.append(v);
}

}  // namespace

EnglishSetup::EnglishSetup(std::optional<EnglishProfile> profile, std::function<void(const EnglishProfile&)> onDone,
                           std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent),
      onDone_(std::move(onDone)),
      onCancel_(std::move(onCancel)),
      // A copy through the row map, so that a time never set stays empty and nothing is shared with the shown one.
      p_(profile ? EnglishProfile::fromMap(profile->toMap()) : EnglishProfile(QList<int>{1, 3, 5})) {
    setObjectName(QStringLiteral("englishSetup"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The bar shows progress through the steps; rebuild() sets its value.
    progress_ = new kit::ProgressBar;
    progress_->setFixedHeight(kSetupBarHeight);
    col->addWidget(progress_);

    auto* holder = new QWidget;
    auto* center = new QHBoxLayout(holder);
    center->setContentsMargins(kSetupPadding, kSetupPadding, kSetupPadding, kSetupPadding);
    auto* column = new QWidget;
    column->setMaximumWidth(kSetupMaxWidth);
    contentBox_ = new QVBoxLayout(column);
    contentBox_->setContentsMargins(0, 0, 0, 0);
    // The equal side stretches centre the column, and its stretch of 100 lets it take nearly all
    // the width up to kSetupMaxWidth; AlignTop keeps short steps at the top.
    center->addStretch(1);
    center->addWidget(column, 100, Qt::AlignTop);
    center->addStretch(1);
    auto* scroll = pageScroll({}, holder);
    // A window narrower than the column scrolls it sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    col->addWidget(scroll, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(kSetupButtonsMargins);
    left_ = new kit::Button(QString(), kit::Button::Kind::Text);
    left_->setObjectName(QStringLiteral("englishBack"));
    connect(left_, &QAbstractButton::clicked, this, [this] {
        // On any later step this goes back; on the first step the same button cancels, and there
        // it is hidden when there is no onCancel_.
        if (step_ > 0) {
            go(step_ - 1);
        } else if (onCancel_) {
            // The local copy keeps the callable alive in case the callback deletes this wizard,
            // and so its members, while it runs.
            auto cancel = onCancel_;
            cancel();
        }
    });
    right_ = new kit::Button(QString());
    right_->setObjectName(QStringLiteral("englishNext"));
    connect(right_, &QAbstractButton::clicked, this, [this] {
        // A click while saving is ignored, on top of the button being disabled, so a second save
        // is not started.
        if (saving_) return;
        if (step_ < kSteps - 1) {
            go(step_ + 1);
        } else {
            finish();
        }
    });
    bottom->addWidget(left_);
    bottom->addStretch(1);
    bottom->addWidget(right_);
    col->addLayout(bottom);
    rebuild();
}

void EnglishSetup::go(int step) {
    // The step is clamped to 0…kSteps − 1, so go() never builds a step that does not exist.
    step_ = std::clamp(step, 0, kSteps - 1);
    rebuild();
}

void EnglishSetup::rebuild() {
    // The shown step counts as done: step 0 gives 1/5 = 0.2, and the last, step 4, gives 1.0.
    progress_->setValue(double(step_ + 1) / kSteps);
    if (content_) {
        // Out of the tree at once (lookups see only the step on show); deleted once the tap that led here is done.
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // Each call builds a whole new step widget from p_ and reuses nothing from the old one, so
    // every choice shown comes from the working copy.
    content_ = new QWidget;
    auto* box = new QVBoxLayout(content_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kTileGap);
    switch (step_) {
    case 0: buildLevel(box); break;
    case 1: buildGoal(box); break;
    case 2: buildInterests(box); break;
    case 3: buildSchedule(box); break;
    // Any step past 3 is the style step, the last of the five.
    default: buildStyle(box); break;
    }
    box->addStretch(1);
    contentBox_->addWidget(content_);
    content_->show();

    left_->setText(step_ == 0 ? QStringLiteral("Отмена") : QStringLiteral("Назад"));
    // On the first step the button shows only when there is a cancel callback, so a first setup
    // offers no way out.
    left_->setVisible(step_ > 0 || bool(onCancel_));
    // During a save the button reads "Сохраняю…" and stays disabled until the save fails and
    // rebuilds, or onDone_ takes over.
    right_->setText(saving_ ? QStringLiteral("Сохраняю…")
                            : (step_ == kSteps - 1 ? QStringLiteral("Готово") : QStringLiteral("Дальше")));
    right_->setEnabled(!saving_);
}

void EnglishSetup::buildLevel(QVBoxLayout* box) {
    heading(box, QStringLiteral("Какой у вас уровень?"),
            QStringLiteral("Орви будет говорить так, чтобы вам было понятно и чуть-чуть сложнее — так быстрее растёт "
                           "уровень. Не уверены — выберите примерно, позже его можно уточнить тестом."));
    for (const english::Level& l : english::levels())
        box->addWidget(new Tile(l.title, l.description, {}, p_.level == l.code, [this, code = l.code] {
            p_.level = code;
            rebuild();
        }));
}

void EnglishSetup::buildGoal(QVBoxLayout* box) {
    heading(box, QStringLiteral("Для чего вам английский?"), QStringLiteral("От цели зависят темы, слова и упражнения."));
    for (const english::Goal& g : english::goals())
        box->addWidget(new Tile(g.title, {}, g.icon, p_.goal == g.key, [this, key = g.key] {
            p_.goal = key;
            rebuild();
        }));
}

void EnglishSetup::buildInterests(QVBoxLayout* box) {
    heading(box, QStringLiteral("О чём вам интересно говорить?"),
            QStringLiteral("Выберите несколько тем — Орви будет предлагать их в разговорах."));
    auto* wrap = new QWidget;
    auto* flow = new kit::FlowLayout(wrap);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& topic : english::topics()) {
        auto* chip = new kit::Chip(topic);
        chip->setObjectName(QStringLiteral("englishTopic"));
        // Interest chips keep their own checked state, so a toggle only edits p_.interests and
        // needs no rebuild; the list keeps the order of selection.
        chip->setChecked(p_.interests.contains(topic));
        connect(chip, &QAbstractButton::toggled, this, [this, topic](bool on) { toggle(p_.interests, topic, on); });
        flow->addWidget(chip);
    }
    box->addWidget(wrap);
}

void EnglishSetup::buildSchedule(QVBoxLayout* box) {
    heading(box, QStringLiteral("Когда заниматься?"),
            QStringLiteral("Занятия появятся в Календаре Келвора и в подписке Яндекс/Google Календаря. Можно не "
                           "выбирать дни — тогда без расписания."));
    box->addWidget(groupLabel(QStringLiteral("Дни")));
    auto* days = new QWidget;
    auto* flow = new kit::FlowLayout(days);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int d = 1; d <= 7; ++d) {
        // Days run from 1 (Monday) to 7, so day d takes weekdays()[d − 1], and its chip is named
        // englishDay1 to englishDay7.
        auto* chip = new kit::Chip(english::weekdays().at(d - 1));
        chip->setObjectName(QStringLiteral("englishDay%1").arg(d));
        chip->setChecked(p_.days.contains(d));
        connect(chip, &QAbstractButton::toggled, this, [this, d](bool on) { toggle(p_.days, d, on); });
        flow->addWidget(chip);
    }
    box->addWidget(days);
    // The box already puts kTileGap between widgets, so adding kGroupGap − kTileGap makes the gap
    // before the next group exactly kGroupGap.
    box->addSpacing(kGroupGap - kTileGap);

    box->addWidget(groupLabel(QStringLiteral("Время")));
    // Shows the stored time, or "Выбрать" while none is set; a click opens the picker.
    auto* time = new kit::Button(p_.time.value_or(QStringLiteral("Выбрать")), kit::Button::Kind::Outlined);
    time->setObjectName(QStringLiteral("englishTime"));
    time->setIconName(QStringLiteral("schedule"));
    connect(time, &QAbstractButton::clicked, this, [this] { pickTime(); });
    box->addWidget(time, 0, Qt::AlignLeft);
    box->addSpacing(kGroupGap - kTileGap);

    box->addWidget(groupLabel(QStringLiteral("Длительность занятия")));
    auto* mins = new QWidget;
    auto* mflow = new kit::FlowLayout(mins);
    mflow->setContentsMargins(0, 0, 0, 0);
    for (int m : kMinutes) {
        auto* chip = new kit::Chip(QStringLiteral("%1 мин").arg(m));
        chip->setObjectName(QStringLiteral("englishMinutes%1").arg(m));
        // Only the chip equal to p_.minutes is checked, and none is checked if the stored value is
        // not in kMinutes.
        chip->setChecked(p_.minutes == m);
        connect(chip, &QAbstractButton::clicked, this, [this, m] {
            p_.minutes = m;
            // A click toggles the chip itself, so the rebuild redraws the row with exactly one
            // chip checked; deferring it lets the clicked chip finish its signal before rebuild()
            // deletes its step.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        mflow->addWidget(chip);
    }
    box->addWidget(mins);
}

void EnglishSetup::buildStyle(QVBoxLayout* box) {
    heading(box, QStringLiteral("Как Орви поправлять ошибки?"),
            QStringLiteral("Многим комфортнее, когда разговор не прерывают, а ошибки разбирают в конце."));
    // Each entry holds the stored value, the tile's title and its subtitle.
    const QList<std::array<QString, 3>> corrections{
        {QStringLiteral("end"), QStringLiteral("В конце разговора"), QStringLiteral("Говорим спокойно, итог — 2–3 главные ошибки")},
        {QStringLiteral("important"), QStringLiteral("Только важное"),
         QStringLiteral("Сразу — лишь когда ошибка мешает понять смысл")},
        {QStringLiteral("now"), QStringLiteral("Сразу"), QStringLiteral("Короткая подсказка по ходу, не чаще одной за раз")},
    };
    for (const auto& [value, title, subtitle] : corrections)
        box->addWidget(new Tile(title, subtitle, {}, p_.correction == value, [this, value] {
            p_.correction = value;
            rebuild();
        }));
    box->addSpacing(kGroupGap);
    // The second question shares this step; heading() adds its own gap after the lead, and the
    // spacing above separates it from the first group.
    heading(box, QStringLiteral("На каком языке объяснять?"),
            QStringLiteral("Объяснения ошибок и подсказки, если вы застряли."));
    const QList<std::pair<QString, QString>> langs{{QStringLiteral("ru"), QStringLiteral("По-русски")},
                                                   {QStringLiteral("en"), QStringLiteral("По-английски")}};
    for (const auto& [value, title] : langs)
        box->addWidget(new Tile(title, {}, {}, p_.explainLang == value, [this, value] {
            p_.explainLang = value;
            rebuild();
        }));
}

void EnglishSetup::setPickedTime(int hour, int minute) {
    // Both parts are padded to two digits, so 7 and 5 become "07:05", the HH:mm form the picker
    // reads back.
    p_.time = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    // Rebuilds so the time button shows the new value.
    rebuild();
}

void EnglishSetup::pickTime() {
    auto* dialog = new kit::Dialog(this, QStringLiteral("Время"));
    dialog->setObjectName(QStringLiteral("englishTimePicker"));
    auto* edit = new QTimeEdit;
    edit->setDisplayFormat(QStringLiteral("HH:mm"));  // always 24-hour
    // If the stored time does not parse as HH:mm, the picker starts at 19:00.
    QTime start = QTime::fromString(pickerStart(), QStringLiteral("HH:mm"));
    edit->setTime(start.isValid() ? start : QTime(19, 0));
    dialog->setBody(edit);
    // The cancel action finishes with an empty QVariant and the done action with true, so the
    // handler below applies only a confirmed time.
    dialog->addAction(QStringLiteral("Отмена"), QVariant());
    dialog->addAction(QStringLiteral("Готово"), true, kit::Button::Kind::Filled);
    QPointer<EnglishSetup> self(this);
    // These guards let the handler do nothing if the wizard or the time field is gone by the time
    // the dialog finishes.
    QPointer<QTimeEdit> field(edit);
    connect(dialog, &kit::Overlay::finished, this, [self, field](const QVariant& result) {
        if (!self || !field || !result.toBool()) return;
        const QTime t = field->time();
        self->setPickedTime(t.hour(), t.minute());
    });
    dialog->open();
}

void EnglishSetup::finish() {
    // The mark is set and drawn before the save starts, so the button is disabled at once.
    saving_ = true;
    rebuild();
    // The coroutine takes the profile by value, so its frame holds its own copy while it awaits.
    core::launch(this, save(this, p_), {});
}

QCoro::Task<> EnglishSetup::save(QPointer<EnglishSetup> self, EnglishProfile p) {
    try {
        co_await Repo::saveEnglishProfile(p);
    } catch (...) {
        // The error text is taken first, while the exception is still current, and only then is
        // the wizard checked.
        const QString error = core::errorText(std::current_exception());
        if (!self) co_return;
        // A failure clears the saving mark and rebuilds so the step is usable again, with every
        // choice still in p_.
        self->saving_ = false;
        self->rebuild();
        kit::showSnack(self, QStringLiteral("Не удалось сохранить: ") + error);
        co_return;
    }
    if (!self || !self->onDone_) co_return;
    // Copied for the same reason as the cancel callback, in case the callback deletes this wizard.
    auto done = self->onDone_;
    // The callback receives the copy that was saved, not the working p_.
    done(p);
}

}  // namespace app
