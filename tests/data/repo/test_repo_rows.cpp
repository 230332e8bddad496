// Lists the repository reads keep every readable row when one row cannot be read (against the fake backend), and
// a live stream's typed list reads again only the rows an event changed, with the same result as a full read.
#include "app/data/repo/repo.h"
#include "app/data/repo/rows.h"
#include "data/repo/repo_rig.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

using app::Repo;

namespace {

// A row type that counts its readings: "n" is its value, a row without one cannot be read.
struct Counted {
    // Shared by every Counted row. The tests set it to zero just before the update they measure,
    // so it counts fromMap calls made by that update alone.
    static inline int reads = 0;
    int n = 0;
    // The count rises before the check, so an unreadable row still counts as a read. rowsOf({1,
    // -1, 2}) therefore costs three reads, although only two rows reach the list.
    static Counted fromMap(const QJsonObject& m) {
        ++reads;
        if (!m.value(QStringLiteral("n")).isDouble()) throw core::Error(QStringLiteral("no n"));
        return Counted{m.value(QStringLiteral("n")).toInt()};
    }
};

// The id is n as text, so two rows built from the same n are equal JSON objects.
QJsonObject row(int n) { return QJsonObject{{"id", QString::number(n)}, {"n", n}}; }

QJsonArray rowsOf(std::initializer_list<int> ns) {
    QJsonArray out;
    // A negative n produces a row that has an id but no "n", which is the one row fromMap rejects.
    for (int n : ns) out.append(n < 0 ? QJsonObject{{"id", "bad"}} : row(n));
    return out;
}

// Results are compared by their n values alone.
QList<int> values(const QList<Counted>& list) {
    QList<int> out;
    for (const auto& c : list) out << c.n;
    return out;
}

// One list operation of the repository over a fixture in which exactly one row cannot be read.
struct ListCase {
    const char* name;
    // Inserted into the expected warning pattern "skipped an unreadable row of <table> ".
    const char* table;  // as the skipped row's log line names it
    // Fills the rig's backend with three rows, exactly one of which the read should skip.
    std::function<void(testing::RepoRig&)> fixture;
    std::function<QStringList()> read;
    QStringList expected;  // sorted
};

// Sorting makes the comparison independent of the order the repository returns.
template <typename T, typename F>
QStringList namesOf(const QList<T>& list, F name) {
    QStringList out;
    for (const auto& item : list) out << name(item);
    out.sort();
    return out;
}

// Reads a live stream's first list.
template <typename T, typename Open>
QList<T> firstList(Open open) {
    // The stream is tied to this object, which dies when the function returns. The test then
    // checks that no live socket stays open.
    QObject context;
    std::optional<QList<T>> got;
    open(&context, [&](const QList<T>& l) { got = l; });
    // If no list arrives, qFatal stops the whole test binary rather than failing one row.
    if (!testing::waitUntil([&] { return got.has_value(); }, 20000)) qFatal("no list arrived");
    return *got;
}

QList<ListCase> listCases() {
    // The middle recording has a null recorded_at, and it is the one the expected lists leave out.
    const auto recordings = [](testing::RepoRig& r) {
        r.recording({{"title", "Первая"}, {"status", "uploading"}});
        r.recording({{"title", "Без даты"}, {"status", "uploading"}, {"recorded_at", QJsonValue::Null}});
        r.recording({{"title", "Вторая"}, {"status", "uploading"}});
    };
    const auto title = [](const app::Recording& x) { return x.title; };
    return {
        {"pending uploads", "recordings", recordings,
         [=] { return namesOf(testing::run(Repo::pendingUploads()), title); }, {"Вторая", "Первая"}},
        {"search", "recordings", recordings,
         [=] { return namesOf(testing::run(Repo::search(QStringLiteral("а"))), title); }, {"Вторая", "Первая"}},
        {"live recordings", "recordings", recordings,
         [=] {
             return namesOf(firstList<app::Recording>([](QObject* c, auto fn) { Repo::recordings(c, fn); }), title);
         }, {"Вторая", "Первая"}},
        {"segments",
         "segments",
         [](testing::RepoRig& r) {
             // The id is fixed to "rec" so that Repo::segments("rec") finds these segments.
             const QString rid = r.recording({{"id", "rec"}}).value("id").toString();
             // Segment id 2 (i == 1) has a null text, so only ids "1" and "3" are expected.
             for (int i = 0; i < 3; ++i)
                 r.backend->insertRow("segments", {{"id", i + 1}, {"recording_id", rid}, {"idx", i}, {"speaker", 1},
                                                   {"start_ms", i}, {"text", i == 1 ? QJsonValue::Null : QJsonValue("фраза")}});
         },
         [] {
             return namesOf(testing::run(Repo::segments("rec")), [](const app::Segment& s) { return QString::number(s.id); });
         }, {"1", "3"}},
        {"events of summaries",
         "summaries",
         [](testing::RepoRig& r) {
             // Each of the three recordings gets one summary. The summary of b holds a string
             // instead of an event list, and it is the skipped row.
             const QString a = r.recording().value("id").toString(), b = r.recording().value("id").toString();
             const QString c = r.recording().value("id").toString();
             r.backend->insertRow("summaries", {{"recording_id", a}, {"events", QJsonArray{QJsonObject{{"title", "раз"}, {"date", "2025-05-01"}}}}});
             r.backend->insertRow("summaries", {{"recording_id", b}, {"events", "не список"}});
             r.backend->insertRow("summaries", {{"recording_id", c}, {"events", QJsonArray{QJsonObject{{"title", "два"}, {"date", "2025-05-02"}}}}});
         },
         [] {
             return namesOf(testing::run(Repo::events()), [](const app::EventItem& e) { return e.title; });
         }, {"два", "раз"}},
        {"shelves",
         "folders",
         [](testing::RepoRig& r) {
             // The folder whose name is null is the one left out.
             for (const QJsonValue& name : {QJsonValue("Алгебра"), QJsonValue(QJsonValue::Null), QJsonValue("Физика")})
                 r.backend->insertRow("folders", {{"user_id", r.uid}, {"name", name}});
         },
         [] {
             return namesOf(testing::run(Repo::loadFolders()), [](const app::Folder& f) { return f.name; });
         }, {"Алгебра", "Физика"}},
        {"shelf memory",
         "space_items",
         [](testing::RepoRig& r) {
             // The item whose type is the number 7 is the one left out, so only "rule" and "word"
             // remain.
             for (const QJsonValue& type : {QJsonValue("word"), QJsonValue(7), QJsonValue("rule")})
                 r.backend->insertRow("space_items", {{"user_id", r.uid}, {"folder_id", "f"}, {"type", type}, {"text", type.toString()}});
         },
         [] {
             return namesOf(testing::run(Repo::spaceItems("f")), [](const app::SpaceItem& s) { return s.text; });
         }, {"rule", "word"}},
        {"live tasks",
         "tasks",
         [](testing::RepoRig& r) {
             for (const QJsonValue& text : {QJsonValue("Купить мел"), QJsonValue(QJsonValue::Null), QJsonValue("Сдать")})
                 r.backend->insertRow("tasks", {{"user_id", r.uid}, {"text", text}});
         },
         [] {
             return namesOf(firstList<app::TaskItem>([](QObject* c, auto fn) { Repo::tasks(c, fn); }),
                            [](const app::TaskItem& t) { return t.text; });
         }, {"Купить мел", "Сдать"}},
    };
}

}  // namespace

class RepoRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Turns on the repository's warning category, so the skip warnings are emitted and can be
    // matched below.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kelvora.repo.warning=true")); }

    void aListKeepsItsReadableRowsAndLogsTheOther_data() {
        QTest::addColumn<int>("index");
        const auto all = listCases();
        // Each data row carries only an index, because ListCase holds std::functions. The test
        // rebuilds the case list and picks the entry at that index.
        for (int i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << i;
    }
    void aListKeepsItsReadableRowsAndLogsTheOther() {
        QFETCH(int, index);
        const ListCase c = listCases().at(index);
        testing::RepoRig rig;
        c.fixture(rig);
        // Expects one skip warning naming this case's table and keeps it out of the test log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipped an unreadable row of %1 ").arg(c.table)));
        QCOMPARE(c.read(), c.expected);
        // Once the read is done, every live socket must close, including the one a live stream
        // opened through firstList.
        QTRY_COMPARE(rig.backend->liveSocketCount(), 0);
    }

    // Each step gives the stream's next complete list; the typed list must equal a full read of it, having read
    // only the rows that differ from the step before.
    void aLiveListReadsOnlyWhatChanged_data() {
        QTest::addColumn<QJsonArray>("before");
        QTest::addColumn<QJsonArray>("after");
        QTest::addColumn<int>("reads");
        // The expected counts fit a re-read of only the rows between the unchanged start and the
        // unchanged end. Here 1, 2 and 4 are kept, and only 30 is read.
        QTest::newRow("a row changed in place") << rowsOf({1, 2, 3, 4}) << rowsOf({1, 2, 30, 4}) << 1;
        QTest::newRow("a new row on top") << rowsOf({1, 2, 3}) << rowsOf({0, 1, 2, 3}) << 1;
        QTest::newRow("a new row at the end") << rowsOf({1, 2, 3}) << rowsOf({1, 2, 3, 4}) << 1;
        // The kept start (1) and end (3) cover all of after, so nothing is read.
        QTest::newRow("a row removed") << rowsOf({1, 2, 3}) << rowsOf({1, 3}) << 0;
        QTest::newRow("the last row removed") << rowsOf({1, 2, 3}) << rowsOf({1, 2}) << 0;
        // The unchanged start is 1 and the unchanged end is 5. The middle rows 4, 2 and 3 are all
        // read, even though each one existed before.
        QTest::newRow("a row moved up by two") << rowsOf({1, 2, 3, 4, 5}) << rowsOf({1, 4, 2, 3, 5}) << 3;
        QTest::newRow("an unreadable row stays out while another changes")
            << rowsOf({1, -1, 3}) << rowsOf({1, -1, 30}) << 1;
        QTest::newRow("an unreadable row becomes readable") << rowsOf({1, -1, 3}) << rowsOf({1, 2, 3}) << 1;
        QTest::newRow("everything replaced") << rowsOf({1, 2}) << rowsOf({5, 6, 7}) << 3;
        QTest::newRow("to an empty list") << rowsOf({1, 2}) << QJsonArray() << 0;
        // With no earlier list, every row is read, including the unreadable one.
        QTest::newRow("from an empty list") << QJsonArray() << rowsOf({1, -1, 2}) << 3;
    }
    void aLiveListReadsOnlyWhatChanged() {
        QFETCH(QJsonArray, before);
        QFETCH(QJsonArray, after);
        QFETCH(int, reads);
        // The "t" names the table in skip warnings. No row here carries a deletion mark.
        app::rows::LiveList<Counted> list("t", app::rows::DeletedRows::Kept);
        QCOMPARE(values(list.update(before)), values(app::rows::readAll<Counted>(before, "t")));
        // The next list is built as the feed builds it: unchanged rows are shared with the one before.
        QJsonArray next;
        for (const auto& v : after) {
            const auto same = std::find(before.begin(), before.end(), v);
            // std::find compares values, so every row of after that equals a row of before is
            // taken from before.
            next.append(same != before.end() ? *same : v);
        }
        // Reset after the first update, so only the reads of the second update are counted.
        Counted::reads = 0;
        const QList<int> got = values(list.update(next));
        QCOMPARE(Counted::reads, reads);
        // Comparing with a full read of after shows that the partial re-read gives the same list.
        QCOMPARE(got, values(app::rows::readAll<Counted>(after, "t")));
    }

    // A fresh read of the same rows (after a reconnection) shares nothing with the list before, but equal rows
    // are still not read again; rows marked deleted leave the list, and come back when the mark goes.
    void aLiveListComparesRowsByValueAndLeavesOutDeletedOnes() {
        // Skipped removes rows that carry a deleted_at mark from the list.
        app::rows::LiveList<Counted> list("t", app::rows::DeletedRows::Skipped);
        list.update(rowsOf({1, 2, 3}));
        Counted::reads = 0;
        QCOMPARE(values(list.update(rowsOf({1, 2, 3}))), (QList<int>{1, 2, 3}));
        // A new array whose rows equal the old ones costs no reads.
        QCOMPARE(Counted::reads, 0);
        QJsonArray marked = rowsOf({1, 2, 3});
        QJsonObject two = row(2);
        two.insert("deleted_at", "2025-03-01T00:00:00Z");
        marked.replace(1, two);
        QCOMPARE(values(list.update(marked)), (QList<int>{1, 3}));
        // Row 2 drops out without being read, because the rows around it are unchanged.
        QCOMPARE(Counted::reads, 0);
        QCOMPARE(values(list.update(rowsOf({1, 2, 3}))), (QList<int>{1, 2, 3}));
        // When the mark is removed, row 2 is the only row read again.
        QCOMPARE(Counted::reads, 1);
    }
};

QTEST_GUILESS_MAIN(RepoRowsTest)
#include "test_repo_rows.moc"
