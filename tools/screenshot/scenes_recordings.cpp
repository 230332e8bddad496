// The recordings tab on the home screen: a new account's empty library, forty recordings of every status on
// shelves of every kind (long Russian titles, favourites, an upload, processing stages, failures), a search, a
// selected shelf, two recordings waiting in the outbox, and the phone's shelf drawer. The desktop width shows the
// sidebar's shelf list beside the page. The rows come from the fake backend over loopback, as the application
// reads them.
#include "app/data/delivery/outbox.h"
#include "app/data/repo/repo.h"
#include "app/library/recordings_page.h"
#include "app/shell/home_screen.h"
#include "app/ui/desk.h"
#include "backend/client.h"
#include "fakes/fake_backend.h"
#include "kit/field.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QLineEdit>
#include <qcoro/qcorotask.h>

namespace {

using shot::SignedIn;
using shot::spinUntil;

// Recording i takes title i % 10, so the ten titles repeat four times across the forty recordings.
const char* const kTitles[] = {
    "Планёрка отдела продаж: итоги квартала, новые скрипты звонков и план на следующий месяц",
    "Лекция по органической химии — альдегиды и кетоны",
    "Созвон с клиентом о сроках интеграции",
    "Семинар по истории России XIX века: реформы Александра II",
    "Интервью с кандидатом на позицию старшего разработчика",
    "Заметка",
    "Разговор с врачом о результатах анализов",
    "Урок английского: Present Perfect и неправильные глаголы",
    "Совет директоров — бюджет на следующий год и найм",
    "Консультация по курсовой работе",
};

struct Shelf {
    const char* name;
    const char* color;
    const char* space;  // empty: a plain shelf
};
// Recordings are spread only over shelves 0 to 3 (`shelves[i % 4]`), so the fifth shelf is always
// left without recordings.
const Shelf kShelves[] = {{"Работа", "#4F8BFF", ""},
                          {"Учёба: второй курс, весенний семестр", "#E07B2E", "study"},
                          {"Английский", "#2FA36B", "tutor"},
                          {"Личное", "#D6487A", ""},
                          {"Пустая полка", "#C79A1E", ""}};

// One account's library, or none at all for the empty scenes.
struct World {
    SignedIn in;
    QStringList shelves;
    // Stays false when sign-in failed; `homeOf` then skips loading shelves.
    bool ok = false;

    explicit World(const QString& email, bool filled) : in(email) {
        if (!in.ok) return;
        if (filled) fill();
        ok = true;
    }
    void fill() {
        const QString& uid = in.uid;
        // Shelves go in with `sort` equal to their index, and their server ids are kept in the
        // same order for the recordings to use.
        for (int i = 0; i < int(std::size(kShelves)); ++i) {
            QJsonObject row{{"user_id", uid}, {"name", QString::fromUtf8(kShelves[i].name)},
                            {"color", kShelves[i].color}, {"kind", "other"}, {"sort", i}};
            // A non-empty `space` string (first character not zero) adds the key; an empty one
            // gives a plain shelf.
            if (*kShelves[i].space) row.insert("space", kShelves[i].space);
            shelves << in.backend.insertRow(QStringLiteral("folders"), row).value(QStringLiteral("id")).toString();
        }
        // Every status: ready (the most), uploading, queued, each processing stage, a failure.
        struct State {
            const char* status;
            const char* stage;
        };
        // Recording i takes state i % 9. Entries 0, 1 and 8 are "ready", so 3 of every 9
        // recordings are ready.
        const State states[] = {{"ready", ""},      {"ready", ""},          {"uploading", ""},
                                {"queued", ""},     {"processing", "transcribing"}, {"processing", "diarizing"},
                                {"processing", "summarizing"}, {"error", ""}, {"ready", ""}};
        const char* const modes[] = {"meeting", "lecture", "call", "lecture", "interview", "note", "doctor",
                                     "lecture", "meeting", "lecture"};
        // Ten minutes before now, so the first recording looks just made.
        const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-600);
        for (int i = 0; i < 40; ++i) {
            const State& s = states[i % std::size(states)];
            QJsonObject row{{"user_id", uid},
                            {"title", QString::fromUtf8(kTitles[i % std::size(kTitles)])},
                            {"mode", modes[i % std::size(modes)]},
                            {"status", s.status},
                            {"favorite", i % 6 == 1},
                            {"duration_sec", 300 + i * 173},
                            {"recorded_at", newest.addSecs(-i * 5 * 3600).toString(Qt::ISODate)}};
            if (*s.stage) row.insert("stage", s.stage);
            if (QLatin1String(s.status) == QLatin1String("error")) row.insert("error", "Не удалось расшифровать аудио");
            // Recordings 4, 9, 14, …, 39 (eight in all) go on no shelf.
            if (i % 5 != 4) row.insert("folder_id", shelves[i % 4]);
            in.backend.insertRow(QStringLiteral("recordings"), row);
        }
    }
};

// Built on first use and then shared by every scene that shows the full library.
World& filled() {
    static World w(QStringLiteral("olga@example.com"), true);
    return w;
}
World& fresh() {
    static World w(QStringLiteral("new@example.com"), false);
    return w;
}

// Resets the shared client, desk, outbox, profile and shelves on every build, so nothing set by an
// earlier scene carries over.
QWidget* homeOf(World& w) {
    app::Repo::setClient(w.in.client.get());
    app::Desk::reset();
    app::Outbox::items().set({});
    app::Profile p;
    p.displayName = QStringLiteral("Ольга");
    p.onboarded = true;
    app::Repo::me().set(p);
    app::Repo::folders().set({});
    if (w.ok) {
        bool loaded = false;
        // Any exception from the load is swallowed so `done` is still set and the wait below
        // always ends, even with no shelves.
        auto task = [](bool* done) -> QCoro::Task<> {
            try {
                co_await app::Repo::loadFolders();
            } catch (...) {
            }
            *done = true;
        }(&loaded);
        spinUntil([&] { return loaded; });
    }
    auto* screen = new app::HomeScreen;
    // With the backend as context, the reset runs only while the backend still exists; it leaves
    // later scenes with no client and an empty outbox.
    QObject::connect(screen, &QObject::destroyed, &w.in.backend, [] {
        app::Repo::setClient(nullptr);
        app::Outbox::items().set({});
    });
    return screen;
}

// The recordings tab once its list has arrived.
app::RecordingsPage* page(QWidget* view) {
    auto* home = static_cast<app::HomeScreen*>(view);
    // Tab 1 is chosen before the search, so the page can be found once the tab has built it.
    home->selectTab(1);
    auto* p = home->findChild<app::RecordingsPage*>();
    if (!p) return nullptr;
    // First waits for a list area that is not the progress placeholder.
    spinUntil([&] { return p->listArea() != nullptr && p->listArea()->objectName() != QLatin1String("progress"); }, 300);
    // The condition is never true, so this always waits the full time, giving every scene the same
    // settled layout.
    spinUntil([] { return false; }, 600);  // the live list arrives and the tiles lay themselves out
    return p;
}

void search(QWidget* view) {
    if (auto* p = page(view)) {
        p->searchField()->lineEdit()->setText(QStringLiteral("лекция"));
        spinUntil([&] { return p->results().has_value(); });
        spinUntil([] { return false; }, 200);
    }
}

void shelf(QWidget* view) {
    // Shelf 1 is the study shelf. It is set before the page is opened so the page starts on it;
    // with a failed sign-in, `value(1)` gives an empty id.
    app::Desk::shelf().set(filled().shelves.value(1));
    page(view);
}

void drawer(QWidget* view) {
    if (auto* p = page(view)) {
        p->openDrawer();
        spinUntil([] { return false; }, 200);
    }
}

void outbox(QWidget* view) {
    const QJsonObject entry{{"source", "phone"}, {"path", "/nonexistent/recording.m4a"}, {"mode", "meeting"},
                            {"uid", filled().in.uid}};
    // Two identical entries, so the outbox counts two recordings.
    app::Outbox::items().set({entry, entry});
    page(view);
}

QWidget* filledHome() { return homeOf(filled()); }
QWidget* freshHome() { return homeOf(fresh()); }

// The new account with no rows, for the empty library.
SHOT_SCENE(recordings_empty, {.build = freshHome, .after = [](QWidget* v) { page(v); }, .wide = true});
SHOT_SCENE(recordings_list, {.build = filledHome, .after = [](QWidget* v) { page(v); }, .wide = true});
SHOT_SCENE(recordings_search, {.build = filledHome, .after = search, .wide = true});
SHOT_SCENE(recordings_shelf, {.build = filledHome, .after = shelf, .wide = true});
SHOT_SCENE(recordings_outbox, {.build = filledHome, .after = outbox, .wide = true});
SHOT_SCENE(recordings_drawer, {.build = filledHome, .after = drawer, .wide = true});

}  // namespace
