// English practice: the settings wizard's five steps (an edit of stored settings, with topics and days chosen),
// and the English home of a learner with a week of talks, mistakes and words (long Russian and English texts). The
// home's rows come from a fake backend of its own over loopback, as the application reads them.
#include "app/data/repo/repo.h"
#include "app/learning/english_home.h"
#include "app/learning/english_setup.h"
#include "kit/button.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QDate>

namespace {

using shot::SignedIn;
using shot::spinUntil;

// The stored settings that every wizard step and the English home start from. The list passed to
// the constructor is kept as given, and level, goal, three interests, time, minutes and correction
// are all filled in, so each step opens with its choices already made.
app::EnglishProfile stored() {
    app::EnglishProfile p(QList<int>{2, 4, 6});
    p.level = QStringLiteral("B2");
    p.goal = QStringLiteral("work");
    p.interests = {QStringLiteral("IT и технологии"), QStringLiteral("Фильмы и сериалы"), QStringLiteral("Психология")};
    p.time = QStringLiteral("08:30");
    p.minutes = 20;
    p.correction = QStringLiteral("important");
    return p;
}

// Builds the wizard on the stored settings and clicks the "englishNext" button step times: 0 stays
// on the first step, and 4 reaches the fifth. If no button has that name, the clicks are skipped
// and the wizard stays on its first step. Both callbacks do nothing, so finishing or leaving the
// wizard changes no state.
QWidget* setupAt(int step) {
    auto* s = new app::EnglishSetup(stored(), [](const app::EnglishProfile&) {}, [] {});
    for (int i = 0; i < step; ++i)
        if (auto* next = s->findChild<kit::Button*>(QStringLiteral("englishNext"))) next->click();
    return s;
}

struct World {
    SignedIn in;
    bool ok = false;

    World() : in(QStringLiteral("english.home@example.com")) {
        if (!in.ok) return;
        fakes::FakeBackend& b = in.backend;
        const QString& uid = in.uid;
        const QDateTime now = QDateTime::currentDateTime();
        // Session lengths in seconds, one per day. For example, i = 2 gives a session two days
        // back, half an hour before now, lasting 600 seconds.
        const int secs[] = {780, 1260, 600, 900, 1500};
        for (int i = 0; i < 5; ++i)
            b.insertRow(QStringLiteral("english_sessions"),
                        {{"user_id", uid},
                         {"created_at", now.addDays(-i).addSecs(-1800).toUTC().toString(Qt::ISODate)},
                         {"seconds", secs[i]}});
        // Each item is unlearned and stamped now. The word "deadline" passes an empty fix, which
        // gives the home a word without a translation.
        const auto item = [&](const char* type, const char* text, const char* fix) {
            b.insertRow(QStringLiteral("english_items"), {{"user_id", uid},
                                                          {"type", type},
                                                          {"text", QString::fromUtf8(text)},
                                                          {"fix", QString::fromUtf8(fix)},
                                                          {"learned", false},
                                                          {"updated_at", now.toUTC().toString(Qt::ISODate)}});
        };
        item("mistake", "I have been to Moscow last summer with my whole family and friends",
             "I went to Moscow last summer with my whole family and friends");
        item("mistake", "He don't like meetings", "He doesn't like meetings");
        item("mistake", "I am agree with you", "I agree with you");
        item("word", "to take something for granted", "принимать как должное, не ценить");
        item("word", "stakeholder", "заинтересованная сторона");
        item("word", "deadline", "");
        ok = true;
    }
};

// Built on first use and kept for the life of the program, so the english_home scene reuses the
// same rows each time.
World& world() {
    static World w;
    return w;
}

QWidget* home() {
    World& w = world();
    app::Repo::setClient(w.in.client.get());
    auto* h = new app::EnglishHome(stored(), [] {});
    // Clears the client when the home goes away. With the backend as the context object, the
    // connection is also dropped if the backend is destroyed first.
    QObject::connect(h, &QObject::destroyed, &w.in.backend, [] { app::Repo::setClient(nullptr); });
    return h;
}

// Waits until the home has finished loading, then runs the loop for 300 ms with a predicate that
// never holds, so the layout can settle. Any other view gets only the fixed wait.
void settled(QWidget* view) {
    if (auto* h = qobject_cast<app::EnglishHome*>(view)) spinUntil([&] { return !h->loading(); });
    spinUntil([] { return false; }, 300);
}

// Each setup scene is the same wizard advanced by a different number of steps.
SHOT_SCENE(english_setup_level, {.build = [] { return setupAt(0); }, .wide = true});
SHOT_SCENE(english_setup_goal, {.build = [] { return setupAt(1); }, .wide = true});
SHOT_SCENE(english_setup_interests, {.build = [] { return setupAt(2); }, .wide = true});
SHOT_SCENE(english_setup_schedule, {.build = [] { return setupAt(3); }, .wide = true});
SHOT_SCENE(english_setup_style, {.build = [] { return setupAt(4); }, .wide = true});
SHOT_SCENE(english_home, {.build = home, .after = settled, .wide = true});

}  // namespace
