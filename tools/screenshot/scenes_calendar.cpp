// The calendar on the home screen over a full month: events from several recordings (long Russian titles, some
// without a time), forty tasks with due dates across the month (some done, some other people's), and English
// practice on three weekdays at a set time. The month view with a busy day selected, the week view, the
// subscription dialog, and the calendar pushed from the Today page with its bar. The entries come from the fake
// backend and the feed address from the fake API server over loopback, as the application reads them.
#include "app/data/repo/repo.h"
#include "app/organiser/calendar_screen.h"
#include "app/shell/home_screen.h"
#include "app/routes/routes.h"
#include "core/config.h"
#include "fakes/fake_api.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QJsonArray>

namespace {

using shot::SignedIn;
using shot::spinUntil;

const char* const kRecordings[] = {
    "Планёрка отдела продаж: итоги квартала и план на весну",
    "Созвон с подрядчиком по интеграции платёжного сервиса",
    "Лекция по макроэкономике: денежно-кредитная политика",
    "Встреча с юристами о новой редакции пользовательского соглашения",
};
const char* const kEvents[] = {
    "Презентация итогов квартала для совета директоров и ключевых партнёров",
    "Созвон с подрядчиком",
    "Контрольная работа по макроэкономике",
    "Дедлайн по отправке правок в договор",
    "Демо новой версии приложения для отдела продаж",
    "Консультация перед экзаменом",
    "Конференция «Цифровая трансформация бизнеса»",
    "Встреча с клиентом в офисе на Павелецкой",
};
const char* const kTasks[] = {
    "Подготовить презентацию для совета директоров с итогами квартала и планом на следующий год",
    "Отправить клиенту договор и счёт",
    "Согласовать с юристами новую редакцию пользовательского соглашения",
    "Позвонить в налоговую",
    "Собрать обратную связь от отдела продаж по новым скриптам звонков",
    "Забронировать переговорную на четверг",
    "Написать техническое задание на интеграцию с платёжным сервисом",
    "Проверить отчёт по расходам",
    "Повторить параграфы 12–14 к контрольной",
    "Разослать протокол планёрки всем участникам",
};
const char* const kAssignees[] = {"Олег", "Марина Викторовна", "Дмитрий", "Команда дизайна"};

// The fake backend with the month's entries and a signed-in client, and the fake API server, made once.
struct World {
    SignedIn in{QStringLiteral("olga@example.com")};
    fakes::FakeApi api;
    bool ok = false;

    World() {
        if (!in.ok || !api.listen()) return;
        core::mutableConfig().apiUrl = api.url();
        const QString& uid = in.uid;
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        const int days = first.daysInMonth();
        QStringList recordings;
        for (const char* title : kRecordings)
            recordings << in.backend
                              .insertRow(QStringLiteral("recordings"),
                                         {{"user_id", uid}, {"title", QString::fromUtf8(title)}, {"status", "ready"}})
                              .value(QStringLiteral("id"))
                              .toString();
        // Events on about a third of the days, today among them; every fourth without a time.
        QList<QJsonArray> events(recordings.size());
        const QStringList times = {"9:30", "10:00", "12:30", "15:00", "18:45"};
        for (int i = 0; i < 16; ++i) {
            const QDate day = i == 0 ? today : first.addDays((i * 5 + 2) % days);
            QJsonObject e{{"title", QString::fromUtf8(kEvents[i % std::size(kEvents)])}, {"date", day.toString(Qt::ISODate)}};
            if (i % 4 != 1) e.insert("time", times[i % times.size()]);
            events[i % recordings.size()].append(e);
        }
        for (int r = 0; r < recordings.size(); ++r)
            in.backend.insertRow(QStringLiteral("summaries"), {{"recording_id", recordings[r]}, {"events", events[r]}});
        for (int i = 0; i < 40; ++i) {
            const QDate due = i % 6 == 0 ? today : first.addDays((i * 7 + 3) % days);
            QJsonObject row{{"user_id", uid},
                            {"text", QString::fromUtf8(kTasks[i % std::size(kTasks)])},
                            {"due_date", due.toString(Qt::ISODate)},
                            {"done", i % 5 == 2},
                            {"for_me", i % 3 != 1},
                            {"created_at", QDateTime(first, QTime(9, 0)).addSecs(i * 60).toUTC().toString(Qt::ISODate)}};
            if (i % 3 == 1) row.insert("assignee", QString::fromUtf8(kAssignees[i % std::size(kAssignees)]));
            if (i % 2 == 0) row.insert("recording_id", recordings[i % recordings.size()]);
            in.backend.insertRow(QStringLiteral("tasks"), row);
        }
        in.backend.insertRow(QStringLiteral("english_profile"),
                             {{"user_id", uid}, {"days", QJsonArray{1, 3, 5}}, {"time", "19:00"}, {"minutes", 20}});
        ok = true;
    }
    static World& get() {
        static World w;
        return w;
    }
};

QWidget* home() { return shot::signedInHome(World::get().in, QStringLiteral("Ольга")); }

// Waits until the calendar has its events, tasks and settings, and the cards have laid themselves out.
void settle(app::CalendarScreen* screen) {
    spinUntil([&] { return screen->eventsLoaded() && screen->tasksLoaded() && screen->legend().size() == 3; });
    spinUntil([] { return false; }, 200);
}

app::CalendarScreen* calendarTab(QWidget* view) {
    auto* home = static_cast<app::HomeScreen*>(view);
    home->selectTab(4);
    // On a window on screen the desktop layout may build the tab's screen afresh while the loop spins: the screen
    // is looked up again after every wait, never kept across one.
    const auto screen = [home] { return home->findChild<app::CalendarScreen*>(); };
    spinUntil([&] {
        app::CalendarScreen* s = screen();
        return s && s->eventsLoaded() && s->tasksLoaded() && s->legend().size() == 3;
    });
    spinUntil([] { return false; }, 200);
    return screen();
}

void month(QWidget* view) { calendarTab(view); }

void week(QWidget* view) {
    if (app::CalendarScreen* screen = calendarTab(view)) {
        screen->setWeekMode(true);
        spinUntil([] { return false; }, 200);
    }
}

void subscription(QWidget* view) {
    if (app::CalendarScreen* screen = calendarTab(view)) {
        screen->subscribe();
        spinUntil([&] { return !screen->window()->findChildren<QWidget*>(QStringLiteral("calendarLinkDialog")).isEmpty(); });
        spinUntil([] { return false; }, 200);
    }
}

// Opened from the Today page, as a page with a way back.
void pushed(QWidget* view) {
    app::routes::show(view, app::routes::calendarPage());
    spinUntil([&] { return view->window()->findChildren<app::CalendarScreen*>().size() > 1; });
    for (auto* screen : view->window()->findChildren<app::CalendarScreen*>())
        if (screen->isVisible()) settle(screen);
}

SHOT_SCENE(calendar_month, {.build = home, .after = month, .wide = true});
SHOT_SCENE(calendar_week, {.build = home, .after = week, .wide = true});
SHOT_SCENE(calendar_subscription, {.build = home, .after = subscription, .wide = true});
SHOT_SCENE(calendar_pushed, {.build = home, .after = pushed, .wide = true});

}  // namespace
