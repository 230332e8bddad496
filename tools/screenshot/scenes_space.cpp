// The shelf space sheet for a plain shelf and for a tutor shelf with its language and persona, and the tutor
// shelf's memory lists: mistakes with long Russian and English texts, words with their counts and examples, an
// empty dictionary and the learned mistakes. The items come from the fake backend over loopback, as the
// application reads them.
#include "app/data/repo/repo.h"
#include "app/library/space.h"
#include "core/launch.h"
#include "kit/kit.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using shot::SignedIn;
using shot::spinUntil;

// The background page for the four sheet scenes; the memory-list scenes build their own host in
// memory() instead.
QWidget* page() { return new kit::PlaceholderPage(QStringLiteral("Английский с Мэри по вторникам и четвергам")); }

// A shelf with no space set, built only in memory and never inserted by World, so the sheet shows
// the plain kind.
app::Folder plainShelf() {
    app::Folder f;
    f.id = QStringLiteral("f-plain");
    f.name = QStringLiteral("Планёрки отдела продаж и встречи с клиентами");
    return f;
}

// The space "tutor" gives the sheet its tutor fields. memory() reuses this shelf but swaps in the
// backend-assigned id, so the list asks the fake backend for the rows World inserted.
app::Folder tutorShelf() {
    app::Folder f;
    f.id = QStringLiteral("f-tutor");
    f.name = QStringLiteral("Английский с Мэри по вторникам и четвергам");
    f.space = QStringLiteral("tutor");
    f.targetLang = QStringLiteral("de");
    f.persona = QStringLiteral("Говори со мной по-английски, поправляй каждую ошибку и объясняй правило по-русски, "
                               "хвали за успехи и напоминай слова из прошлых уроков");
    return f;
}

// One row for the space_items table. type is "mistake" or "word". extra goes under "example" for
// words and "note" otherwise, and an empty extra adds neither key.
struct Item {
    const char* type;
    const char* text;
    const char* fix;
    const char* extra;  // the note of a mistake, the example of a word
    int times;
    bool learned;
    int tSec;  // -1: none
};

// Five mistakes (three unlearned, two learned) and four words (three unlearned, one learned).
// Showing the learned items therefore adds two mistake cards.
const Item kItems[] = {
    {"mistake", "Yesterday I have went to the office and speaked with my manager about the new project",
     "Yesterday I went to the office and spoke with my manager about the new project",
     "Past Simple для законченного действия в прошлом: have went → went, speaked → spoke (неправильный глагол)", 3,
     false, 754},
    {"mistake", "He don't like when somebody interrupt him", "He doesn't like it when somebody interrupts him",
     "В третьем лице единственного числа — does/doesn't и окончание -s у глагола", 2, false, 75},
    {"mistake", "I am agree with you", "I agree with you", "", 1, false, -1},
    {"mistake", "Informations are very important", "Information is very important",
     "Information — неисчисляемое существительное", 1, true, 3725},
    {"mistake", "I look forward to see you", "I look forward to seeing you", "", 1, true, -1},
    {"word", "deadline", "крайний срок, дедлайн", "We need to move the deadline to next Friday.", 3, false, 312},
    {"word", "meanwhile", "тем временем, между тем", "Meanwhile, the marketing team prepared the launch plan.", 1,
     false, -1},
    {"word", "to be up to one's ears in work", "быть по уши в работе", "", 2, false, 1810},
    {"word", "negotiation", "переговоры", "", 1, true, -1},
};

// The fake backend with a tutor shelf's memory, made once for all scenes.
struct World {
    // The signed-in fake backend and client. When in.ok is false the constructor returns at once,
    // ok stays false, and no rows exist.
    SignedIn in{QStringLiteral("mary.student@example.com")};
    QString shelf;
    QString emptyShelf;
    QList<app::Recording> recordings;
    // Set only after both folders and every item row are inserted.
    bool ok = false;

    World() {
        if (!in.ok) return;
        // Inserts a tutor folder with target language "en" for the signed-in user and returns the
        // id the backend gave the new row.
        auto folder = [&](const char* name) {
            return in.backend
                .insertRow(QStringLiteral("folders"),
                           {{"user_id", in.uid}, {"name", QString::fromUtf8(name)}, {"space", "tutor"}, {"target_lang", "en"}})
                .value(QStringLiteral("id"))
                .toString();
        };
        shelf = folder("Английский с Мэри по вторникам и четвергам");
        // No item rows are ever inserted for this shelf, so space_words_empty gets an empty
        // answer.
        emptyShelf = folder("Испанский");
        // Two ready recordings kept only in memory; the items refer to them by id and the list is
        // handed them to show where each item came from.
        for (int i = 0; i < 2; ++i) {
            app::Recording r;
            r.id = QStringLiteral("rec-%1").arg(i);
            r.title = i == 0 ? QStringLiteral("Урок 12: обсуждаем работу, переговоры и сроки по проекту")
                             : QStringLiteral("Урок 13: Present Perfect");
            r.status = QStringLiteral("ready");
            recordings << r;
        }
        // n alternates the recording: item 0 gets rec-0, item 1 gets rec-1, item 2 gets rec-0, and
        // so on through all nine.
        int n = 0;
        for (const Item& it : kItems) {
            QJsonObject row{{"user_id", in.uid},
                            {"folder_id", shelf},
                            {"type", QString::fromLatin1(it.type)},
                            {"text", QString::fromUtf8(it.text)},
                            {"fix", QString::fromUtf8(it.fix)},
                            {"times", it.times},
                            {"learned", it.learned},
                            {"recording_id", recordings[n++ % 2].id}};
            if (*it.extra) row.insert(QString::fromLatin1(it.type) == QLatin1String("word") ? "example" : "note",
                                      QString::fromUtf8(it.extra));
            // A tSec of -1 leaves t_sec out of the row entirely rather than storing -1.
            if (it.tSec >= 0) row.insert("t_sec", it.tSec);
            in.backend.insertRow(QStringLiteral("space_items"), row);
        }
        ok = true;
    }
    // A function-local static, built on the first scene that needs it. Every scene in this file
    // then shares one backend, and the rows are inserted only once.
    static World& get() {
        static World w;
        return w;
    }
};

// The list as the recordings page embeds it: under the page's heading, filling the rest.
QWidget* memory(const QString& type, bool empty = false) {
    World& w = World::get();
    // The repository reads through this client while the host lives. The connection at 208 clears
    // it when the host is destroyed; it is tied to the backend, so it drops if the backend goes
    // first.
    app::Repo::setClient(w.in.client.get());
    auto* host = new QWidget;
    auto* box = new QVBoxLayout(host);
    box->setContentsMargins(0, 16, 0, 0);
    app::Folder f = tutorShelf();
    f.id = empty ? w.emptyShelf : w.shelf;
    // The empty scene also gets no recordings, so nothing in it points at rec-0 or rec-1.
    auto* list = new app::SpaceMemoryList(f, type, empty ? QList<app::Recording>() : w.recordings);
    box->addWidget(list);
    QObject::connect(host, &QObject::destroyed, &w.in.backend, [] { app::Repo::setClient(nullptr); });
    return host;
}

// Waits for the list's first answer, items or error. When learned is true it then turns on learned
// items before the final settle.
void loaded(QWidget* view, bool learned = false) {
    auto* list = view->findChild<app::SpaceMemoryList*>();
    if (!list) return;
    spinUntil([&] { return list->items().has_value() || list->error().has_value(); });
    if (learned) list->setShowLearned(true);
    // The predicate is never true, so this simply runs the event loop for the full 150 ms.
    spinUntil([] { return false; }, 150);  // the cards lay themselves out
}

SHOT_SCENE(space_sheet_plain, {.build = page, .after = [](QWidget* v) { core::launch(app::showSpaceSheet(v, plainShelf(), [] {})); }});
SHOT_SCENE(space_sheet_tutor, {.build = page, .after = [](QWidget* v) { core::launch(app::showSpaceSheet(v, tutorShelf(), [] {})); }});
// Further down the tutor's sheet: the language, the persona, save and delete.
void tutorScrolled(QWidget* view) {
    // Launched with no widget argument and an empty callback, unlike the start sheet, which passes
    // the view to core::launch.
    core::launch(app::showSpaceSheet(view, tutorShelf(), [] {}));
    spinUntil([] { return false; }, 150);
    // Scrolls to the bottom every scroll area whose content is the sheet named spaceSheet or
    // contains it; other scroll areas in the window are left alone.
    for (auto* scroll : view->window()->findChildren<QScrollArea*>())
        if (QWidget* w = scroll->widget(); w && (w->objectName() == QLatin1String("spaceSheet") ||
                                                   w->findChild<QWidget*>(QStringLiteral("spaceSheet"))))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

SHOT_SCENE(space_sheet_tutor_persona, {.build = page, .after = tutorScrolled});

// A save the server refused, pressed from the keyboard: the failure stands above «Сохранить», which keeps the
// keyboard and its mark.
void failedSave(QWidget* view) {
    World& w = World::get();
    app::Repo::setClient(w.in.client.get());
    QObject::connect(view, &QObject::destroyed, &w.in.backend, [] { app::Repo::setClient(nullptr); });
    // Only the next PATCH to folders fails, and it fails once with a 503 and a JSON message body
    // that the sheet shows.
    w.in.backend.failNext(QStringLiteral("PATCH /rest/v1/folders"), 1, 503,
                          QByteArrayLiteral("{\"message\":\"Сервер временно недоступен, попробуйте через минуту\"}"));
    core::launch(app::showSpaceSheet(view, plainShelf(), [] {}));
    spinUntil([] { return false; }, 150);
    auto* save = view->window()->findChild<kit::Button*>(QStringLiteral("spaceSave"));
    if (!save) return;
    // click() alone does not move focus. Focus given with TabFocusReason is what makes the button
    // count as reached from the keyboard.
    save->setFocus(Qt::TabFocusReason);
    save->click();
    // Waits up to 5000 ms for the button to be enabled again after the failed request. If it was
    // never disabled, this returns at once.
    spinUntil([save] { return save->isEnabled(); }, 5000);
    // Only the scroll area that holds the button is moved, so that the failure text and the button
    // are in view.
    for (auto* scroll : view->window()->findChildren<QScrollArea*>())
        if (scroll->isAncestorOf(save)) scroll->ensureWidgetVisible(save);
    spinUntil([] { return false; }, 150);
}

SHOT_SCENE(space_sheet_failed, {.build = page, .after = failedSave});
// The same World backs all four memory scenes; each builds a fresh list over the same shelf.
SHOT_SCENE(space_mistakes, {.build = [] { return memory(QStringLiteral("mistake")); }, .after = [](QWidget* v) { loaded(v); }});
SHOT_SCENE(space_mistakes_learned,
           {.build = [] { return memory(QStringLiteral("mistake")); }, .after = [](QWidget* v) { loaded(v, true); }});
SHOT_SCENE(space_words, {.build = [] { return memory(QStringLiteral("word")); }, .after = [](QWidget* v) { loaded(v); }});
SHOT_SCENE(space_words_empty,
           {.build = [] { return memory(QStringLiteral("word"), true); }, .after = [](QWidget* v) { loaded(v); }});

}  // namespace
