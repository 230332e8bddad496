/*
 * Builds the notification settings page: a card of switches, one per entry of kSwitchRows, and a
 * card of two hour drop-downs. Each control is bound through a member pointer to one field of
 * NotifSettings. A user edit goes through change(), which copies the published settings, alters
 * that one field and launches Notifications::save without awaiting it. Published settings come
 * back through sync(), which sets every control under a signal blocker, so showing a record never
 * starts another save. The constructor calls sync only after both cards exist, because sync writes
 * to every switch and both hour boxes.
 */
#include "app/organiser/notifications_screen.h"

#include "app/data/notify/notifications.h"
#include "app/organiser/organiser_style.h"
#include "app/ui/page_scroll.h"
#include "core/launch.h"
#include "kit/app_bar.h"
#include "kit/card.h"
#include "kit/choice.h"
#include "kit/icon.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QBoxLayout>
#include <QSignalBlocker>

namespace app {

namespace s = organiser_style;
namespace m = kit::metrics;

namespace {

// One switch row: the Kind it is stored under in switches_, its object name, its two texts, its
// icon name, and the bool field of NotifSettings it shows and edits.
struct SwitchRow {
    NotificationsScreen::Kind kind;
    const char* name;
    const char* title;
    const char* subtitle;
    const char* icon;
    bool NotifSettings::*field;
};

using K = NotificationsScreen::Kind;
// The rows appear in the card in this order. Each Kind is listed once, so switches_ ends up with
// exactly one switch per kind.
const SwitchRow kSwitchRows[] = {
    {K::Ready, "n_ready", "Итог готов", "Когда Орви закончила разбирать запись", "auto_awesome", &NotifSettings::ready},
    {K::Tests, "n_tests", "Контрольные и экзамены", "Накануне вечером — «повторим?», утром — «удачи»", "school",
     &NotifSettings::tests},
    {K::Meetings, "n_meetings", "Встречи и созвоны", "За час до встречи — что обсуждали в прошлый раз", "groups",
     &NotifSettings::meetings},
    {K::Deadlines, "n_deadlines", "Сроки моих задач", "Накануне и утром в день срока", "task_alt",
     &NotifSettings::deadlines},
    {K::Digest, "n_digest", "Утренняя сводка", "План на день: события и задачи", "wb_sunny", &NotifSettings::digest},
};

// The hours offered in each drop-down, ascending. A stored hour outside these lists is inserted by
// HourBox::showHour rather than rejected.
const QList<int> kMorningHours = {6, 7, 8, 9, 10};
const QList<int> kEveningHours = {17, 18, 19, 20, 21, 22};

// Compares the five switch fields and the two hours. It is used after a failed save to tell
// whether the settings in force still differ from the ones asked for.
bool same(const NotifSettings& a, const NotifSettings& b) {
    return a.ready == b.ready && a.tests == b.tests && a.meetings == b.meetings && a.deadlines == b.deadlines &&
           a.digest == b.digest && a.morningHour == b.morningHour && a.eveningHour == b.eveningHour;
}

// The row widget is returned, and its horizontal layout is handed back through line for the caller
// to fill. Both cards share this padding.
QWidget* rowBox(QHBoxLayout*& line) {
    auto* w = new QWidget;
    line = new QHBoxLayout(w);
    line->setContentsMargins(s::kRowPaddingH, s::kRowPaddingV, s::kRowPaddingH, s::kRowPaddingV);
    line->setSpacing(s::kRowIconGap);
    return w;
}

// The row layout is handed back through rows. A half spacing above and below keeps the first and
// last rows off the card's outline.
kit::Card* card(QVBoxLayout*& rows) {
    auto* c = new kit::Card(nullptr, kit::Card::Kind::Outlined);
    // Each row has its own padding.
    c->setContentsMargins(0, 0, 0, 0);
    rows = new QVBoxLayout(c);
    rows->setContentsMargins(0, m::spacing / 2, 0, m::spacing / 2);
    rows->setSpacing(0);
    return c;
}

}  // namespace

// ---- HourBox ----

HourBox::HourBox(const QList<int>& hours, QWidget* parent) : kit::DropDown(parent) {
    // Each item stores its hour as data, so findData and itemData work by hour rather than by
    // position.
    for (int h : hours) addItem(text(h), h);
    setLabelFont(s::kRowTitlePx, 600);
    setRadius(s::kHourBoxRadius);
}

// Zero-padded to two digits: 7 gives "07:00", while 17 stays "17:00".
QString HourBox::text(int hour) { return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')); }

void HourBox::showHour(int hour) {
    // The blocker also covers insertItem, which can move the current index. No currentIndexChanged
    // reaches the save path while a stored hour is being shown.
    const QSignalBlocker quiet(this);
    int index = findData(hour);
    // An hour stored by another version and not offered here is still shown as the one in force.
    if (index < 0) {
        // This walks to the first offered hour not below the missing one, so the list stays
        // ascending. Showing 12 in the evening list inserts it at index 0; showing 23 appends it
        // after 22.
        index = 0;
        while (index < count() && itemData(index).toInt() < hour) ++index;
        insertItem(index, text(hour), hour);
    }
    setCurrentIndex(index);
}

QSize HourBox::sizeHint() const { return {s::kHourBoxWidth, s::kHourBoxHeight}; }

// ---- NotificationsScreen ----

NotificationsScreen::NotificationsScreen(QWidget* parent) : kit::Page(QStringLiteral("Уведомления"), parent) {
    setObjectName(QStringLiteral("notificationsScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(new kit::AppBar(QStringLiteral("Уведомления")));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(m::cardMarginH, m::spacing, m::cardMarginH, s::kPageBottom);
    column->setSpacing(s::kPageGap);

    QVBoxLayout* rows = nullptr;
    kit::Card* kinds = card(rows);
    kinds->setObjectName(QStringLiteral("notificationKinds"));
    for (const SwitchRow& r : kSwitchRows) {
        QHBoxLayout* line = nullptr;
        QWidget* w = rowBox(line);
        line->addWidget(new kit::Icon(QString::fromLatin1(r.icon), s::kRowIconPx, kit::Role::AccentText), 0,
                        Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(s::kRowTextGap);
        texts->addWidget(new kit::TextLabel(QString::fromUtf8(r.title), kit::text(s::kRowTitlePx, 700)));
        texts->addWidget(
            new kit::TextLabel(QString::fromUtf8(r.subtitle), kit::text(s::kRowSubtitlePx, 400, kit::Role::Muted)));
        line->addLayout(texts, 1);
        auto* sw = new kit::Switch;
        sw->setObjectName(QString::fromLatin1(r.name));
        sw->setAccessibleName(QString::fromUtf8(r.title));
        line->addWidget(sw, 0, Qt::AlignVCenter);
        switches_.insert(r.kind, sw);
        // The member pointer is captured by value. Turning off the switch named "n_digest"
        // therefore saves the settings in force with only digest set to false.
        connect(sw, &QAbstractButton::toggled, this,
                [this, field = r.field](bool on) { change([&](NotifSettings& x) { x.*field = on; }); });
        rows->addWidget(w);
    }
    column->addWidget(kinds);

    kit::Card* hours = card(rows);
    hours->setObjectName(QStringLiteral("notificationHours"));
    // The box member is a reference, so assigning r.box below fills morning_ and evening_
    // themselves.
    const struct {
        const char* title;
        HourBox*& box;
        const QList<int>& offered;
        const char* name;
        int NotifSettings::*field;
    } hourRows[] = {
        {"Утренние уведомления", morning_, kMorningHours, "n_morning", &NotifSettings::morningHour},
        {"Вечерние напоминания", evening_, kEveningHours, "n_evening", &NotifSettings::eveningHour},
    };
    for (const auto& r : hourRows) {
        QHBoxLayout* line = nullptr;
        QWidget* w = rowBox(line);
        line->addWidget(new kit::TextLabel(QString::fromUtf8(r.title), kit::text(s::kRowTitlePx, 600)), 1);
        r.box = new HourBox(r.offered);
        r.box->setObjectName(QString::fromLatin1(r.name));
        line->addWidget(r.box, 0, Qt::AlignVCenter);
        HourBox* combo = r.box;
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field = r.field](int index) {
            const QVariant hour = combo->itemData(index);
            // An index of -1 or an item without data carries no hour, so nothing is saved.
            if (index < 0 || !hour.isValid()) return;
            change([&](NotifSettings& x) { x.*field = hour.toInt(); });
        });
        rows->addWidget(w);
    }
    column->addWidget(hours);

    auto* note = new kit::TextLabel(
        QStringLiteral("Даты Орви находит в ваших записях: «контрольная в четверг», «созвон завтра в 15:00». Убрать "
                       "ненужное событие можно на главном экране."),
        kit::text(s::kNotePx, 400, kit::Role::Muted, s::kNoteLineHeight));
    note->setObjectName(QStringLiteral("notificationsNote"));
    note->setContentsMargins(m::spacing / 2, 0, m::spacing / 2, 0);
    column->addWidget(note);
    column->addStretch(1);
    box->addWidget(pageScroll(QStringLiteral("notificationsScroll"), content), 1);

    // The first sync fills the controls from the current value. The subscription then repeats sync
    // on every later publication, including the one that follows a successful save.
    sync(Notifications::settings.value());
    Notifications::settings.subscribe(this, [this](const NotifSettings& x) { sync(x); });
}

void NotificationsScreen::sync(const NotifSettings& x) {
    for (const SwitchRow& r : kSwitchRows) {
        kit::Switch* sw = switches_.value(r.kind);
        const QSignalBlocker quiet(sw);
        sw->setChecked(x.*r.field);
    }
    morning_->showHour(x.morningHour);
    evening_->showHour(x.eveningHour);
}

void NotificationsScreen::change(const std::function<void(NotifSettings&)>& edit) {
    // The edit starts from the published settings at the moment of the change, not from what the
    // controls show.
    NotifSettings next = Notifications::settings.value();
    edit(next);
    // Not awaited: the stored record comes back through the published settings. When the store fails nothing is
    // published, so the page goes back to what is in force and says why; a failed planning after a successful
    // store changes nothing shown.
    core::launch(this, Notifications::save(next), [this, next](const QString& error) {
        // Controls are reset before the snack is considered. The message appears only when the
        // settings in force differ from the requested ones.
        const NotifSettings inForce = Notifications::settings.value();
        sync(inForce);
        if (!same(inForce, next)) kit::showSnack(this, error);
    });
}

}  // namespace app
