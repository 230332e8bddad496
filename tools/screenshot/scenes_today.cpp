// The Today tab on the home screen: a user with a name, two events near at hand, open tasks and a full library
// (long Russian titles); a profile without a name, which asks for one; and a new account with nothing yet. The rows
// come from a fake backend of each scene's own over loopback, as the application reads them.
#include "app/data/repo/repo.h"
#include "app/library/today_page.h"
#include "app/shell/home_screen.h"
#include "app/ui/desk.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include "kit/refresh.h"

#include <QDate>
#include <QJsonArray>
#include <QScrollBar>

namespace {

using shot::SignedIn;
using shot::spinUntil;

// Four titles, one recording each. The index also sets the row's status, mode, length and day. For
// example, i = 2 gives a ready interview of 3600 + 2·900 = 5400 seconds, recorded two days ago at
// 9:30 local time.
const char* const kTitles[] = {
    "Лекция по макроэкономике: денежно-кредитная политика и инфляционное таргетирование",
    "Планёрка отдела продаж — итоги квартала и новые скрипты звонков",
    "Собеседование на позицию ведущего аналитика данных",
    "Урок истории: реформы Александра II",
};

struct World {
    SignedIn in;
    // Turns true only at the end of the constructor. If sign-in failed, it stays false and no rows
    // are written.
    bool ok = false;

    // full chooses whether recordings, a summary and tasks are seeded; without it the user has
    // only the profile row.
    World(const QString& email, const QJsonObject& profile, bool full) : in(email) {
        if (!in.ok) return;
        fakes::FakeBackend& b = in.backend;
        const QString& uid = in.uid;
        b.updateRow(QStringLiteral("profiles"), uid, profile);
        if (full) {
            QStringList ids;
            // Dates are taken from the current day, so events and due dates stay near at hand
            // whenever the shot runs.
            const QDate today = QDate::currentDate();
            // ids keeps each inserted row's id in title order, so ids[0] is the processing lecture
            // and ids[1] the first meeting.
            for (int i = 0; i < int(std::size(kTitles)); ++i)
                ids << b.insertRow(QStringLiteral("recordings"),
                                   {{"user_id", uid},
                                    {"title", QString::fromUtf8(kTitles[i])},
                                    {"status", i == 0 ? "processing" : "ready"},
                                    {"mode", i == 0 ? "lecture" : i == 2 ? "interview" : "meeting"},
                                    {"duration_sec", 3600 + i * 900},
                                    {"recorded_at", QDateTime(today.addDays(-i), QTime(9, 30)).toUTC().toString(Qt::ISODate)}})
                           .value(QStringLiteral("id"))
                           .toString();
            // The two events ride on the first recording's summary: one tomorrow at 10:30 of kind
            // test, and one three days on of kind deadline with no time.
            b.insertRow(QStringLiteral("summaries"),
                        {{"recording_id", ids[0]},
                         {"events", QJsonArray{QJsonObject{{"title", "Контрольная по макроэкономике: модели IS-LM и кривая Филлипса"},
                                                           {"date", today.addDays(1).toString(Qt::ISODate)},
                                                           {"time", "10:30"},
                                                           {"kind", "test"}},
                                               QJsonObject{{"title", "Сдать отчёт по продажам за квартал"},
                                                           {"date", today.addDays(3).toString(Qt::ISODate)},
                                                           {"kind", "deadline"}}}}});
            // extra is taken by value, so the owner and the UTF-8 text are added to a copy before
            // the row is inserted.
            const auto task = [&](const char* text, QJsonObject extra) {
                extra.insert("user_id", uid);
                extra.insert("text", QString::fromUtf8(text));
                b.insertRow(QStringLiteral("tasks"), extra);
            };
            // An open task of the user's own, due in two days and linked to the first meeting.
            task("Подготовить презентацию для совета директоров с итогами квартала, планом продаж на следующий год и "
                 "разбором ошибок",
                 {{"for_me", true}, {"due_text", "к пятнице"}, {"due_date", today.addDays(2).toString(Qt::ISODate)},
                  {"recording_id", ids[1]}});
            task("Позвонить в налоговую", {{"for_me", true}});
            task("Разослать протокол планёрки всем участникам",
                 {{"for_me", false}, {"assignee", "Марина Викторовна"}, {"recording_id", ids[1]}});
        }
        ok = true;
    }
};

// Clears the cached profile and shelves before the screen is built, so the page must read them
// from the world's backend; settled waits on that.
QWidget* home(World& w) {
    app::Repo::setClient(w.in.client.get());
    app::Desk::reset();
    app::Repo::me().set(std::nullopt);
    app::Repo::folders().set({});
    auto* screen = new app::HomeScreen;
    // Scenes of other areas draw without a backend.
    QObject::connect(screen, &QObject::destroyed, &w.in.backend, [] { app::Repo::setClient(nullptr); });
    return screen;
}

// Function-local statics: each world signs in and seeds once, and both today_full scenes share the
// same one.
World& full() {
    static World w(QStringLiteral("anna.today@example.com"), {{"display_name", "Анна"}, {"onboarded", true}}, true);
    return w;
}
World& nameless() {
    // A display name of a single space, with the full library, for the scene that asks for a name.
    static World w(QStringLiteral("noname.today@example.com"), {{"display_name", " "}, {"onboarded", true}}, true);
    return w;
}
World& empty() {
    static World w(QStringLiteral("new.today@example.com"), {{"display_name", "Константин"}, {"onboarded", true}}, false);
    return w;
}

// The page has its profile, its lists and its events.
void settled(QWidget* view) {
    auto* page = view->findChild<app::TodayPage*>();
    if (!page) return;
    // Waits, at most the default 10 seconds, until the profile has loaded and the recent list
    // stops loading. Without a TodayPage nothing is awaited.
    spinUntil([&] { return app::Repo::me().value().has_value() && !page->recentLoading(); });
    // The predicate never holds, so this simply runs the event loop for 400 ms.
    spinUntil([] { return false; }, 400);  // the events load and the rows lay themselves out
}

// Further down: the last task rows and the three newest recordings.
void further(QWidget* view) {
    // Settling first lets the rows lay out, so the scroll bar's maximum reaches the true bottom.
    settled(view);
    if (auto* page = view->findChild<app::TodayPage*>())
        page->scroll()->verticalScrollBar()->setValue(page->scroll()->verticalScrollBar()->maximum());
}

SHOT_SCENE(today_full, {.build = [] { return home(full()); }, .after = settled, .wide = true});
SHOT_SCENE(today_full_further, {.build = [] { return home(full()); }, .after = further, .wide = true});
SHOT_SCENE(today_name_card, {.build = [] { return home(nameless()); }, .after = settled, .wide = true});
SHOT_SCENE(today_empty, {.build = [] { return home(empty()); }, .after = settled, .wide = true});

}  // namespace
