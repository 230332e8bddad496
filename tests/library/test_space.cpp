// The shelf space sheet and the tutor shelf's memory lists over the real repository and API client, against the
// fake backend and the fake API server on loopback.
#include "app/library/space.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/empty_state.h"
#include "kit/field.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "support/shown_rig.h"

#include <QComboBox>
#include <QJsonArray>
#include <QVBoxLayout>
#include <QtTest>

using app::Folder;
using app::Recording;
using app::SpaceItem;
using app::SpaceMemoryList;
using testing::waitUntil;

namespace {

// The items table's REST path. Tests compare the fake backend's GET count on it before and after
// an action to tell whether the list reloaded.
const QString kItems = QStringLiteral("/rest/v1/space_items");

// A window to open sheets over, with the repository and the API client against the fakes.
class Rig : public testing::ShownRig {
public:
    // Inserts a shelf row owned by the signed-in user and builds the Folder from the row the
    // backend stores. Keys in extra overwrite the defaults, so {{"space","tutor"}} makes a tutor
    // shelf with the same name, user and color.
    Folder shelf(const QString& name, QJsonObject extra = {}) {
        QJsonObject row{{"user_id", uid}, {"name", name}, {"color", "#4F8BFF"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        return Folder::fromMap(backend->insertRow(QStringLiteral("folders"), row));
    }
    // Reads the stored row from the backend, so assertions see what was saved and not the sheet's
    // own state. An unknown id gives an empty object, and every key then reads as undefined.
    QJsonObject folderRow(const QString& id) const {
        for (const QJsonValue& v : backend->rows(QStringLiteral("folders")))
            if (v[QStringLiteral("id")].toString() == id) return v.toObject();
        return {};
    }
    // user_id and folder_id are inserted after the caller's fields, so they win over the same keys
    // in fields. The returned id is what tests append to "spaceItem:" to find the item's widget.
    QString item(const QString& folderId, QJsonObject fields) {
        fields.insert("user_id", uid);
        fields.insert("folder_id", folderId);
        return backend->insertRow(QStringLiteral("space_items"), fields).value(QStringLiteral("id")).toString();
    }
    // Only id, title and status are set. The default status is ready, the one status that
    // collectCounts expects to be sent for learning.
    static Recording rec(const QString& id, const QString& title, const QString& status = QStringLiteral("ready")) {
        Recording r;
        r.id = id;
        r.title = title;
        r.status = status;
        return r;
    }

    // The list is a child of the window and sits in its layout, so the rig destroys it. The list
    // starts loading by itself, which is why callers wait with loaded() before checking.
    SpaceMemoryList* list(const Folder& f, const QString& type, QList<Recording> recs = {}) {
        auto* l = new SpaceMemoryList(f, type, std::move(recs), &window);
        window.layout()->addWidget(l);
        l->show();
        return l;
    }
    // A load has finished once either items or error holds a value; until then both are empty.
    static bool loaded(SpaceMemoryList* l) { return l->items().has_value() || l->error().has_value(); }
    // Gives an empty string when the list has no header label, so a missing header fails the
    // comparison instead of crashing.
    static QString header(SpaceMemoryList* l) {
        auto* h = l->findChild<kit::TextLabel*>(QStringLiteral("spaceMemoryHeader"));
        return h ? h->text() : QString();
    }
    // Can be null. With no words at all the list shows no switch, as learnedSwitchKeepsAcrossTypes
    // checks.
    static kit::Button* switchButton(SpaceMemoryList* l) {
        return l->findChild<kit::Button*>(QStringLiteral("spaceMemorySwitch"));
    }

    // Launches the sheet without awaiting it and polls for a child named spaceSheet. On timeout it
    // only warns and returns null, so callers that need the sheet must verify it.
    QWidget* openSheet(const Folder& f, std::function<void()> onDelete = {}) {
        core::launch(app::showSpaceSheet(&window, f, std::move(onDelete)));
        QWidget* content = nullptr;
        if (!waitUntil([&] { return (content = window.findChild<QWidget*>(QStringLiteral("spaceSheet"))) != nullptr; }))
            qWarning("the space sheet did not open");
        return content;
    }
    // Clicks at the widget's center. A null widget crashes here, so a renamed object name surfaces
    // as a crash.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // An overlay counts as open only while it is not closing, so this turns false as soon as a
    // close starts, before any closing animation ends. The const_cast is there because openIn
    // takes a non-const widget.
    bool sheetOpen() const {
        for (auto* o : kit::Overlay::openIn(const_cast<QWidget*>(static_cast<const QWidget*>(&window))))
            if (!o->isClosing()) return true;
        return false;
    }
};

}  // namespace

// Each slot builds its own Rig, so backend rows, delays and queued failures never carry over
// between tests; each _data slot supplies the rows for the slot of the same name.
class TestSpace : public QObject {
    Q_OBJECT
private slots:
    void tables();
    void sheetSaves_data();
    void sheetSaves();
    void sheetShowsBusyAndKeepsValuesOnFailure();
    void sheetDeletes();
    void wordCardsCountAndSource();
    void learnedSwitchKeepsAcrossTypes();
    void itemActionsReload();
    void collectCounts_data();
    void collectCounts();
    void collectAllFailingSaysSo();
    void onlyTheLatestLoadApplies();
    void failedLoadThenSuccess();
    void aSignOutStopsTheCollectingAndItsNotice();
};

// Pure lookups with no rig. Any kind but tutor falls back to the folder icon. minutesSeconds does
// not roll over into hours: 3725 s is 62 min 5 s, giving "62:05". learnCount takes only JSON
// numbers; a string, null or an array gives 0.
void TestSpace::tables() {
    Folder f;
    QCOMPARE(app::spaceIcon(f), QStringLiteral("folder_open"));
    f.space = QStringLiteral("tutor");
    QCOMPARE(app::spaceIcon(f), QStringLiteral("school"));
    f.space = QStringLiteral("garden");
    QCOMPARE(app::spaceIcon(f), QStringLiteral("folder_open"));
    QCOMPARE(SpaceMemoryList::minutesSeconds(75), QStringLiteral("01:15"));
    QCOMPARE(SpaceMemoryList::minutesSeconds(3725), QStringLiteral("62:05"));
    QCOMPARE(app::learnCount(QJsonValue(3)), 3);
    QCOMPARE(app::learnCount(QJsonValue(QStringLiteral("три"))), 0);
    QCOMPARE(app::learnCount(QJsonValue()), 0);
    QCOMPARE(app::learnCount(QJsonValue(QJsonArray{1})), 0);
}

// What the sheet saves, from the shelf's own values and a few touches: the kind to pick ("" leaves it), the name to
// type (none leaves it).
void TestSpace::sheetSaves_data() {
    // saved lists only the keys to check in the stored row; QJsonValue::Null there requires an
    // explicit null in the row. An empty comboShows means the language combo must be hidden.
    QTest::addColumn<QJsonObject>("start");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comboShows");
    QTest::addColumn<bool>("personaShown");
    QTest::addColumn<QJsonObject>("saved");
    const QJsonObject tutorIt{{"space", "tutor"}, {"target_lang", "it"}, {"persona", "Поправляй каждую ошибку"}};
    // The combo shows English for a language it lacks, yet saving untouched keeps "it" and the
    // shelf's own name.
    QTest::newRow("an unknown language shows as English and is kept")
        << tutorIt << "" << "" << "Английский" << true
        << QJsonObject{{"space", "tutor"}, {"target_lang", "it"}, {"name", "Итальянский"}, {"persona", "Поправляй каждую ошибку"}};
    // Leaving tutor hides the combo and stores target_lang as null, while the persona text is
    // still saved.
    QTest::newRow("tutor to work drops the language")
        << tutorIt << "work" << "" << "" << true
        << QJsonObject{{"space", "work"}, {"target_lang", QJsonValue::Null}, {"persona", "Поправляй каждую ошибку"}};
    QTest::newRow("plain shelf hides the persona yet keeps it")
        << tutorIt << "plain" << "" << "" << false
        << QJsonObject{{"space", QJsonValue::Null}, {"target_lang", QJsonValue::Null}, {"persona", "Поправляй каждую ошибку"}};
    // A name of only spaces counts as blank, so the stored name stays the shelf's.
    QTest::newRow("a blank name keeps the shelf's")
        << QJsonObject{} << "study" << "   " << "" << true
        << QJsonObject{{"space", "study"}, {"name", "Итальянский"}, {"persona", QJsonValue::Null}};
    // A new tutor shelf's combo starts on English and saves "en".
    QTest::newRow("a new name and the tutor's default language")
        << QJsonObject{} << "tutor" << "Испанский по субботам" << "Английский" << true
        << QJsonObject{{"space", "tutor"}, {"target_lang", "en"}, {"name", "Испанский по субботам"}};
}

void TestSpace::sheetSaves() {
    QFETCH(QJsonObject, start);
    QFETCH(QString, pick);
    QFETCH(QString, name);
    QFETCH(QString, comboShows);
    QFETCH(bool, personaShown);
    QFETCH(QJsonObject, saved);
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Итальянский"), start);
    QWidget* sheet = rig.openSheet(f);
    QVERIFY(sheet);
    // Kind buttons are named "space:" plus the kind, and an empty pick leaves the shelf's kind as
    // it is.
    if (!pick.isEmpty()) Rig::click(sheet->findChild<QWidget*>(QStringLiteral("space:") + pick));
    if (!name.isEmpty()) sheet->findChild<kit::TextField*>(QStringLiteral("spaceName"))->setText(name);
    auto* combo = sheet->findChild<QComboBox*>(QStringLiteral("spaceLang"));
    // Visibility is judged relative to the sheet, so it reflects the sheet's own show or hide of
    // the combo.
    QCOMPARE(combo->isVisibleTo(sheet), !comboShows.isEmpty());
    if (!comboShows.isEmpty()) QCOMPARE(combo->currentText(), comboShows);
    QCOMPARE(sheet->findChild<kit::TextField*>(QStringLiteral("spacePersona"))->isVisibleTo(sheet), personaShown);

    Rig::click(sheet->findChild<kit::Button*>(QStringLiteral("spaceSave")));
    // The sheet closes only after a successful save, so the row is read once it has begun closing.
    QTRY_VERIFY(!rig.sheetOpen());
    const QJsonObject row = rig.folderRow(f.id);
    // A key missing from the row reads as undefined, which does not equal an expected null, so
    // absent keys fail.
    for (auto it = saved.begin(); it != saved.end(); ++it) QCOMPARE(row.value(it.key()), it.value());
}

void TestSpace::sheetShowsBusyAndKeepsValuesOnFailure() {
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Лекции по истории"));
    QWidget* sheet = rig.openSheet(f);
    Rig::click(sheet->findChild<QWidget*>(QStringLiteral("space:study")));
    auto* save = sheet->findChild<kit::Button*>(QStringLiteral("spaceSave"));
    auto* remove = sheet->findChild<kit::Button*>(QStringLiteral("spaceDelete"));
    auto* error = sheet->findChild<kit::TextLabel*>(QStringLiteral("spaceError"));
    // The 300 ms delay keeps the PATCH pending long enough to see the busy label and the disabled
    // button; failNext makes exactly one PATCH fail.
    rig.backend->setDelay(QStringLiteral("/rest/v1/folders"), 300);
    rig.backend->failNext(QStringLiteral("PATCH /rest/v1/folders"), 1);
    // Pressed from the keyboard: the keyboard never passes to «Удалить полку», where the next key would ask to
    // delete the shelf, and is back on «Сохранить» after the failure.
    rig.window.activateWindow();
    // Focus assertions need an active window; otherwise hasFocus stays false.
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Space);
    QCOMPARE(save->text(), QStringLiteral("Сохраняю…"));
    QVERIFY(!save->isEnabled());
    // Disabling the focused save button must not pass focus on to the delete button.
    QVERIFY(!remove->hasFocus());
    QTRY_VERIFY(save->isEnabled());
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    QVERIFY(save->hasFocus());
    QVERIFY(rig.sheetOpen());
    // Said in the sheet above the button, not by a snack bar that would lie over it.
    QVERIFY(rig.snacks->seen.isEmpty());
    QVERIFY(error->isVisibleTo(sheet));
    QVERIFY(error->text().startsWith(QStringLiteral("Не удалось сохранить: ")));
    // In sheet coordinates, the error's bottom edge must lie at or above the save button's top.
    QVERIFY(error->mapTo(sheet, QPoint(0, error->height())).y() <= save->mapTo(sheet, QPoint(0, 0)).y());
    // The failed save left the stored kind empty.
    QVERIFY(rig.folderRow(f.id).value("space").toString().isEmpty());
    // The chosen kind is still held: a second try saves it.
    rig.backend->setDelay(QStringLiteral("/rest/v1/folders"), 0);
    // No failure is queued now, and the error hides as soon as the new save starts.
    Rig::click(save);
    QVERIFY(!error->isVisibleTo(sheet));
    QTRY_VERIFY(!rig.sheetOpen());
    QCOMPARE(rig.folderRow(f.id).value("space").toString(), QStringLiteral("study"));
}

void TestSpace::sheetDeletes() {
    Rig rig;
    int deletes = 0;
    // The callback asserts the sheet is already closing when it runs, so the delete flow starts
    // with no sheet over the window; the counter shows it runs exactly once.
    QWidget* sheet = rig.openSheet(rig.shelf(QStringLiteral("Работа")), [&] {
        QVERIFY(!rig.sheetOpen());
        ++deletes;
    });
    Rig::click(sheet->findChild<kit::Button*>(QStringLiteral("spaceDelete")));
    QCOMPARE(deletes, 1);
    // Deleting sends no PATCH to the folders table.
    QCOMPARE(rig.backend->count("PATCH", QStringLiteral("/rest/v1/folders")), 0);
}

void TestSpace::wordCardsCountAndSource() {
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Английский"), {{"space", "tutor"}});
    // times 3, a recording the list knows (r1) and t_sec 75 give "×3" and a source line ending
    // "01:15".
    const QString thrice = rig.item(f.id, {{"type", "word"}, {"text", "deadline"}, {"fix", "крайний срок"}, {"times", 3},
                                           {"recording_id", "r1"}, {"t_sec", 75}});
    // times 1 shows no counter, and a recording id the list was not given shows no source line.
    const QString once = rig.item(f.id, {{"type", "word"}, {"text", "meanwhile"}, {"fix", "тем временем"}, {"times", 1},
                                         {"recording_id", "elsewhere"}});
    // A mistake in the same shelf is left out of the word list, so it counts 2.
    rig.item(f.id, {{"type", "mistake"}, {"text", "I goed"}, {"fix", "I went"}});
    auto* l = rig.list(f, QStringLiteral("word"), {Rig::rec("r1", "Урок с Мэри о работе")});
    QTRY_VERIFY(Rig::loaded(l));
    QCOMPARE(l->items()->size(), 2);
    QCOMPARE(Rig::header(l), QStringLiteral("Учим слов: 2"));
    auto* first = l->findChild<QWidget*>(QStringLiteral("spaceItem:") + thrice);
    auto* second = l->findChild<QWidget*>(QStringLiteral("spaceItem:") + once);
    QVERIFY(first && second);
    QCOMPARE(first->findChild<kit::TextLabel*>(QStringLiteral("times"))->text(), QStringLiteral("×3"));
    QVERIFY(!second->findChild<kit::TextLabel*>(QStringLiteral("times")));
    QCOMPARE(first->findChild<kit::TextLabel*>(QStringLiteral("source"))->text(), QStringLiteral("Урок с Мэри о работе · 01:15"));
    QVERIFY(!second->findChild<kit::TextLabel*>(QStringLiteral("source")));
    QCOMPARE(first->findChild<kit::IconButton*>(QStringLiteral("learn"))->toolTip(), QStringLiteral("Выучил"));
    QCOMPARE(first->findChild<kit::IconButton*>(QStringLiteral("drop"))->toolTip(), QStringLiteral("Убрать из словаря"));
    QVERIFY(!l->findChild<QWidget*>(QStringLiteral("spaceMemoryEmpty")));
}

// All mistakes learned: the in-work view counts none and offers the learned ones; the choice survives a change of
// type and shelf, since the page keeps one list.
void TestSpace::learnedSwitchKeepsAcrossTypes() {
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Английский"), {{"space", "tutor"}});
    const Folder g = rig.shelf(QStringLiteral("Немецкий"), {{"space", "tutor"}});
    rig.item(f.id, {{"type", "mistake"}, {"text", "I goed"}, {"fix", "I went"}, {"learned", true}});
    rig.item(f.id, {{"type", "mistake"}, {"text", "He don't"}, {"fix", "He doesn't"}, {"learned", true}});
    auto* l = rig.list(f, QStringLiteral("mistake"), {Rig::rec("r1", "Урок")});
    QTRY_VERIFY(Rig::loaded(l));
    // With every mistake learned, the in-work header counts zero, yet no empty state appears
    // because the switch offers the learned ones.
    QCOMPARE(Rig::header(l), QStringLiteral("Над чем поработать: 0"));
    QCOMPARE(Rig::switchButton(l)->text(), QStringLiteral("Исправленные"));
    QVERIFY(!l->findChild<QWidget*>(QStringLiteral("spaceMemoryEmpty")));
    Rig::click(Rig::switchButton(l));
    QCOMPARE(Rig::header(l), QStringLiteral("Исправленные ошибки: 2"));
    QCOMPARE(Rig::switchButton(l)->text(), QStringLiteral("Показать текущие"));
    QCOMPARE(l->findChildren<kit::IconButton*>(QStringLiteral("learn")).first()->toolTip(), QStringLiteral("Вернуть в работу"));

    // Each setType or setFolder triggers one GET, so loads is the baseline for counting reloads.
    const int loads = rig.backend->count("GET", kItems);
    l->setType(QStringLiteral("word"));
    QTRY_VERIFY(rig.backend->count("GET", kItems) == loads + 1 && l->items()->isEmpty());
    // The learned view stays chosen after the type changes, even though there are no words.
    QVERIFY(l->showLearned());
    QCOMPARE(Rig::header(l), QStringLiteral("Выучено слов: 0"));
    // With no words at all there is no switch, only the empty state.
    QVERIFY(!Rig::switchButton(l));
    QCOMPARE(l->findChild<kit::EmptyState*>(QStringLiteral("spaceMemoryEmpty"))->titleLabel()->text(),
             QStringLiteral("Словарь пока пуст"));
    l->setFolder(g);
    l->setType(QStringLiteral("mistake"));
    // setFolder and setType each load once, two on top of the word load, and the learned view
    // still holds.
    QTRY_COMPARE(rig.backend->count("GET", kItems), loads + 3);
    QVERIFY(l->showLearned());
}

void TestSpace::itemActionsReload() {
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Английский"), {{"space", "tutor"}});
    const QString a = rig.item(f.id, {{"type", "mistake"}, {"text", "I goed"}, {"fix", "I went"}});
    const QString b = rig.item(f.id, {{"type", "mistake"}, {"text", "She have"}, {"fix", "She has"}});
    auto* l = rig.list(f, QStringLiteral("mistake"));
    QTRY_VERIFY(Rig::loaded(l));
    QCOMPARE(Rig::header(l), QStringLiteral("Над чем поработать: 2"));

    Rig::click(l->findChild<QWidget*>(QStringLiteral("spaceItem:") + a)->findChild<kit::IconButton*>(QStringLiteral("learn")));
    // After marking an item learned, the list reloads and the in-work count drops by one.
    QTRY_COMPARE(Rig::header(l), QStringLiteral("Над чем поработать: 1"));
    // The switch stays, since a learned mistake now exists.
    QCOMPARE(Rig::switchButton(l)->text(), QStringLiteral("Исправленные"));

    Rig::click(l->findChild<QWidget*>(QStringLiteral("spaceItem:") + b)->findChild<kit::IconButton*>(QStringLiteral("drop")));
    QTRY_COMPARE(Rig::header(l), QStringLiteral("Над чем поработать: 0"));
    // Dropping deletes the row in the backend, leaving only the learned one.
    QCOMPARE(rig.backend->rows(QStringLiteral("space_items")).size(), 1);

    // A failed change says nothing and does not reload.
    Rig::click(Rig::switchButton(l));
    const int loads = rig.backend->count("GET", kItems);
    rig.backend->failNext(QStringLiteral("PATCH /rest/v1/space_items"), 1);
    Rig::click(l->findChild<QWidget*>(QStringLiteral("spaceItem:") + a)->findChild<kit::IconButton*>(QStringLiteral("learn")));
    // The first PATCH was the earlier learn click; waiting for the second, failing one proves the
    // request went out.
    QTRY_COMPARE(rig.backend->count("PATCH", kItems), 2);
    // A short wait gives any wrongly triggered reload time to show up before the GET count is
    // checked.
    QTest::qWait(50);
    QCOMPARE(rig.backend->count("GET", kItems), loads);
    QVERIFY(rig.snacks->seen.isEmpty());
}

// Collecting counts the lessons the server did read; the replies come from the fake API server (one mistake and two
// words a lesson unless told).
void TestSpace::collectCounts_data() {
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("failing");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("notice");
    // With no ready lessons nothing is sent, and the notice still reports zeros.
    QTest::newRow("no ready lessons") << QStringList{"processing", "failed"} << 0 << QByteArray()
                                      << "Орви просмотрела уроков: 0. Ошибок: 0, слов: 0.";
    QTest::newRow("two ready lessons") << QStringList{"ready", "processing", "ready"} << 0 << QByteArray()
                                       << "Орви просмотрела уроков: 2. Ошибок: 2, слов: 4.";
    // The first call answers 500, and that lesson is left out: one lesson, one mistake and two
    // words.
    QTest::newRow("a failing lesson is not counted") << QStringList{"ready", "ready"} << 1 << QByteArray()
                                                     << "Орви просмотрела уроков: 1. Ошибок: 1, слов: 2.";
    // A string count reads as zero, and a fractional 2.7 shows as 2.
    QTest::newRow("counts that are not numbers are none")
        << QStringList{"ready"} << 0 << QByteArray(R"({"mistakes":"много","words":2.7})")
        << "Орви просмотрела уроков: 1. Ошибок: 0, слов: 2.";
}

void TestSpace::collectCounts() {
    QFETCH(QStringList, statuses);
    QFETCH(int, failing);
    QFETCH(QByteArray, reply);
    QFETCH(QString, notice);
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Английский"), {{"space", "tutor"}});
    QList<Recording> recs;
    for (int i = 0; i < statuses.size(); ++i) recs << Rig::rec(QStringLiteral("r%1").arg(i), QStringLiteral("Урок"), statuses[i]);
    // The 500 reply applies to the first failing calls only; later calls get the default reply.
    if (failing) rig.api->setReply(QStringLiteral("/spaces/learn"), 500, R"({"detail":"Сервер занят"})", failing);
    if (!reply.isEmpty()) rig.api->setReply(QStringLiteral("/spaces/learn"), 200, reply);
    auto* l = rig.list(f, QStringLiteral("word"), recs);
    QTRY_VERIFY(Rig::loaded(l));
    const int loads = rig.backend->count("GET", kItems);
    // The 50 ms delay keeps the collect running long enough to see its busy state.
    rig.api->setDelay(QStringLiteral("/spaces/learn"), 50);
    auto* collect = l->findChild<kit::Button*>(QStringLiteral("spaceCollect"));
    Rig::click(collect);
    // Only with a ready lesson is there a request to wait on; otherwise the collect may end before
    // this check.
    if (statuses.contains(QStringLiteral("ready"))) {
        QVERIFY(l->collecting());
        // Looked up again after the click, so the check holds even if the list rebuilt the button.
        collect = l->findChild<kit::Button*>(QStringLiteral("spaceCollect"));
        QCOMPARE(collect->text(), QStringLiteral("Орви просматривает уроки…"));
        QVERIFY(!collect->isEnabled());
        QVERIFY(collect->findChild<QWidget*>(QStringLiteral("spaceCollectSpinner")));
    }
    QTRY_VERIFY(!l->collecting());
    QCOMPARE(rig.snacks->seen, QStringList{notice});
    // Exactly one reload follows a collect, even when no lesson was sent.
    QCOMPARE(rig.backend->count("GET", kItems), loads + 1);
    // One learn request per ready lesson.
    QCOMPARE(rig.api->bodies(QStringLiteral("/spaces/learn")).size(), int(statuses.count(QStringLiteral("ready"))));
    QCOMPARE(l->findChild<kit::Button*>(QStringLiteral("spaceCollect"))->text(),
             QStringLiteral("Собрать заново со всех уроков полки"));
}

void TestSpace::collectAllFailingSaysSo() {
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Английский"), {{"space", "tutor"}});
    // Both calls fail. The single notice begins with the failure text and gives no lesson count.
    rig.api->setReply(QStringLiteral("/spaces/learn"), 500, R"({"detail":"Сервер занят"})", 2);
    auto* l = rig.list(f, QStringLiteral("mistake"), {Rig::rec("a", "Урок 1"), Rig::rec("b", "Урок 2")});
    QTRY_VERIFY(Rig::loaded(l));
    // testing::run awaits the whole collect, so the notice exists before the checks.
    testing::run(SpaceMemoryList::collect(l));
    QCOMPARE(rig.snacks->seen.size(), 1);
    QVERIFY2(rig.snacks->seen.first().startsWith(QStringLiteral("Не получилось: ")), qPrintable(rig.snacks->seen.first()));
    QVERIFY(!rig.snacks->seen.first().contains(QStringLiteral("уроков")));
}

// A shelf's slow reply that comes after the next shelf's never replaces it.
void TestSpace::onlyTheLatestLoadApplies() {
    Rig rig;
    const Folder a = rig.shelf(QStringLiteral("Английский"), {{"space", "tutor"}});
    const Folder b = rig.shelf(QStringLiteral("Немецкий"), {{"space", "tutor"}});
    rig.item(a.id, {{"type", "word"}, {"text", "deadline"}});
    const QString bWord = rig.item(b.id, {{"type", "word"}, {"text", "Frist"}});
    // The 400 ms delay holds shelf A's load in flight while the list moves to shelf B.
    rig.backend->setDelay(kItems, 400);
    auto* l = rig.list(a, QStringLiteral("word"));
    // Waiting until A's GET is sent makes sure B's load is the later request.
    QTRY_COMPARE(rig.backend->count("GET", kItems), 1);
    // With no delay, B's reply arrives before A's.
    rig.backend->setDelay(kItems, 0);
    l->setFolder(b);
    QTRY_VERIFY(Rig::loaded(l));
    QCOMPARE(l->items()->size(), 1);
    QCOMPARE(l->items()->first().id, bWord);
    // A request sent now with the same delay is answered after shelf A's first one.
    rig.backend->setDelay(kItems, 400);
    testing::run(app::Repo::spaceItems(a.id));
    // Lets any pending replies be delivered. A's reply has arrived by now and must not replace B's
    // items.
    QCoreApplication::processEvents();
    QCOMPARE(l->items()->size(), 1);
    QCOMPARE(l->items()->first().id, bWord);
    QVERIFY(l->findChild<QWidget*>(QStringLiteral("spaceItem:") + bWord));
}

// The lessons are the account's that asked: after a sign-out (and another sign-in) no further lesson is sent, and
// the next account is told nothing.
void TestSpace::aSignOutStopsTheCollectingAndItsNotice() {
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Английский"), {{"space", "tutor"}});
    auto* l = rig.list(f, QStringLiteral("word"), {Rig::rec("a", "Урок 1"), Rig::rec("b", "Урок 2"), Rig::rec("c", "Урок 3")});
    QTRY_VERIFY(Rig::loaded(l));
    const int loads = rig.backend->count("GET", kItems);
    // The 300 ms delay keeps the first lesson's request in flight while the account changes.
    rig.api->setDelay(QStringLiteral("/spaces/learn"), 300);
    core::launch(SpaceMemoryList::collect(l));
    // Signing out once exactly one lesson has been sent shows whether the rest are held back.
    QTRY_COMPARE(rig.api->bodies(QStringLiteral("/spaces/learn")).size(), 1);
    testing::run(rig.client->auth().signOut());
    rig.signIn(QStringLiteral("bob@example.com"));
    QTRY_VERIFY(!l->collecting());
    // Waiting past the delay gives any further request, reload or notice time to appear.
    QTest::qWait(400);
    QCOMPARE(rig.api->bodies(QStringLiteral("/spaces/learn")).size(), 1);
    // No reload follows, since the collect ended with the sign-out.
    QCOMPARE(rig.backend->count("GET", kItems), loads);
    QVERIFY(rig.snacks->seen.isEmpty());
}

void TestSpace::failedLoadThenSuccess() {
    Rig rig;
    const Folder f = rig.shelf(QStringLiteral("Английский"), {{"space", "tutor"}});
    rig.item(f.id, {{"type", "word"}, {"text", "deadline"}});
    // Only the first items GET fails, so the mistake list lands in its error state.
    rig.backend->failNext(QStringLiteral("GET ") + kItems, 1);
    auto* l = rig.list(f, QStringLiteral("mistake"));
    QTRY_VERIFY(Rig::loaded(l));
    QVERIFY(l->error());
    QVERIFY(l->findChild<kit::TextLabel*>(QStringLiteral("spaceMemoryError")));
    // Changing type reloads; a success clears the error and removes its label.
    l->setType(QStringLiteral("word"));
    QTRY_VERIFY(l->items().has_value());
    QVERIFY(!l->error());
    QCOMPARE(l->items()->size(), 1);
    QVERIFY(!l->findChild<kit::TextLabel*>(QStringLiteral("spaceMemoryError")));
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because TestSpace declares Q_OBJECT in this source file.
QTEST_MAIN(TestSpace)
#include "test_space.moc"
