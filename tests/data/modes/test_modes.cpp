// The fixed tables of modes and roles and the rules that connect modes, roles and shelf kinds.
#include "app/data/modes/modes.h"
#include "app/data/modes/roles.h"

#include <QtTest>

using namespace app;

namespace {
// Collects the ids in table order, so a whole table can be checked with one list comparison and
// any change in order fails the test.
QStringList ids(std::span<const RecMode> modes) {
    QStringList out;
    for (const auto& m : modes) out << m.id;
    return out;
}
// Gives an empty optional, so the lookups can also be called with no id at all.
std::optional<QString> none() { return std::nullopt; }
}  // namespace

// Checks the fixed mode and role tables, what the lookups return for unknown or absent ids, school
// subjects by grade, how a shelf kind is chosen from a mode and roles, which kinds fit which
// modes, and the quick modes offered for a set of roles.
class ModesTest : public QObject {
    Q_OBJECT
private slots:
    // The order of ids is the order in which the tables are shown, so both lists are compared
    // whole. One entry of each table is then checked field by field.
    void tablesInDisplayOrder() {
        QCOMPARE(ids(recModes()), (QStringList{"lesson", "lecture", "seminar", "meeting", "call", "interview", "sales",
                                               "tutor"}));
        const RecMode& sales = modeById(QStringLiteral("sales"));
        QCOMPARE(sales.title, QStringLiteral("Продажи"));
        QCOMPARE(sales.icon, QStringLiteral("handshake"));
        // The colour is compared as one ARGB number, so alpha and all three channels must match
        // exactly.
        QCOMPARE(sales.color.rgba(), 0xFFC79A1Eu);
        QStringList roleIds;
        for (const auto& r : roles()) roleIds << r.id;
        QCOMPARE(roleIds, (QStringList{"school", "student", "work", "hr", "sales", "lead", "tutor", "other"}));
        const Role& tutor = roleById(QStringLiteral("tutor"));
        QCOMPARE(tutor.title, QStringLiteral("Репетитор / учитель"));
        QCOMPARE(tutor.icon, QStringLiteral("co_present"));
        // A role carries its own list of folder names. Here tutor has one, lead has three, and
        // school has none.
        QCOMPARE(tutor.folderNames, QStringList{QStringLiteral("Ученики")});
        QCOMPARE(roleById(QStringLiteral("lead")).folderNames,
                 (QStringList{QStringLiteral("Планёрки"), QStringLiteral("1-на-1"), QStringLiteral("Стратегия")}));
        QVERIFY(roleById(QStringLiteral("school")).folderNames.isEmpty());
    }

    // The "auto" id has its own entry, distinct from the fallback. An unknown mode id and a
    // missing one both give the entry titled "Встреча". An unknown role gives "Другое", and a
    // missing role gives the "other" entry.
    void lookupFallbacks() {
        const RecMode& a = modeById(QStringLiteral("auto"));
        QCOMPARE(a.title, QStringLiteral("Запись"));
        QCOMPARE(a.icon, QStringLiteral("graphic_eq"));
        QCOMPARE(a.color.rgba(), 0xFF7A8CA3u);
        QCOMPARE(modeById(QStringLiteral("karaoke")).title, QStringLiteral("Встреча"));
        QCOMPARE(modeById(none()).title, QStringLiteral("Встреча"));
        QCOMPARE(roleById(QStringLiteral("astronaut")).title, QStringLiteral("Другое"));
        QCOMPARE(roleById(none()).id, QStringLiteral("other"));
    }

    // Grade 0 is counted like grade 1. Chemistry first appears at grade 8, which brings the count
    // from 12 to 13, and it stays through grade 11.
    void schoolSubjectsByGrade_data() {
        QTest::addColumn<int>("grade");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("chemistry");
        QTest::newRow("grade 0 counts as primary") << 0 << 5 << false;
        QTest::newRow("grade 1") << 1 << 5 << false;
        QTest::newRow("grade 6") << 6 << 7 << false;
        QTest::newRow("grade 7 has no chemistry") << 7 << 12 << false;
        QTest::newRow("grade 8 adds chemistry") << 8 << 13 << true;
        QTest::newRow("grade 11") << 11 << 13 << true;
    }
    void schoolSubjectsByGrade() {
        QFETCH(int, grade);
        QFETCH(int, count);
        QFETCH(bool, chemistry);
        const QStringList s = schoolSubjects(grade);
        QCOMPARE(s.size(), count);
        QCOMPARE(s.contains(QStringLiteral("Химия")), chemistry);
        // The position is checked only where chemistry is present; in the rows here it is always
        // sixth, at index 5.
        if (chemistry) QCOMPARE(s.indexOf(QStringLiteral("Химия")), 5);
    }

    // For meeting, call and auto the kind comes from the roles: school with work gives "work",
    // school with student gives "other", no roles give "other", and lead gives "lead". Seminar,
    // tutor, interview and sales give their own kind whatever the roles are.
    void folderKind_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("kind");
        QTest::newRow("meeting, school+work") << "meeting" << QStringList{"school", "work"} << "work";
        QTest::newRow("meeting, school+student") << "meeting" << QStringList{"school", "student"} << "other";
        QTest::newRow("call, no roles") << "call" << QStringList{} << "other";
        QTest::newRow("auto takes a role") << "auto" << QStringList{"lead"} << "lead";
        QTest::newRow("seminar") << "seminar" << QStringList{"work"} << "subject";
        QTest::newRow("tutor") << "tutor" << QStringList{} << "tutor";
        QTest::newRow("interview") << "interview" << QStringList{} << "hr";
        QTest::newRow("sales") << "sales" << QStringList{"work"} << "sales";
    }
    void folderKind() {
        QFETCH(QString, mode);
        QFETCH(QStringList, roles);
        QFETCH(QString, kind);
        QCOMPARE(folderKindForMode(mode, roles), kind);
    }

    // hasKind separates a missing kind from an empty string. In the rows here, both of them fit
    // every mode tried.
    void fitsMode_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hasKind");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("fits");
        QTest::newRow("subject, tutor") << "subject" << true << "tutor" << true;
        QTest::newRow("subject, meeting") << "subject" << true << "meeting" << false;
        QTest::newRow("hr, lecture") << "hr" << true << "lecture" << false;
        QTest::newRow("hr, interview") << "hr" << true << "interview" << true;
        QTest::newRow("work, call") << "work" << true << "call" << true;
        QTest::newRow("tutor, tutor") << "tutor" << true << "tutor" << true;
        QTest::newRow("sales, interview") << "sales" << true << "interview" << false;
        QTest::newRow("empty kind, lecture") << "" << true << "lecture" << true;
        QTest::newRow("no kind, sales") << "" << false << "sales" << true;
    }
    void fitsMode() {
        QFETCH(QString, kind);
        QFETCH(bool, hasKind);
        QFETCH(QString, mode);
        QFETCH(bool, fits);
        // When hasKind is false the kind column is ignored and nullopt is passed instead.
        QCOMPARE(folderFitsMode(hasKind ? std::optional<QString>(kind) : std::nullopt, mode), fits);
    }

    // Each row fixes both the modes and their order. A role with no list of its own falls back to
    // the list of "other", which has three modes, while no roles at all give four.
    void quick_data() {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("modes");
        QTest::newRow("hr, sales") << QStringList{"hr", "sales"} << QStringList{"interview", "meeting", "call", "sales"};
        QTest::newRow("school, student") << QStringList{"school", "student"}
                                         << QStringList{"lesson", "tutor", "lecture", "seminar"};
        QTest::newRow("no roles") << QStringList{} << QStringList{"meeting", "lecture", "lesson", "call"};
        QTest::newRow("unknown role takes other's") << QStringList{"pilot"} << QStringList{"meeting", "call", "lecture"};
    }
    void quick() {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, modes);
        QCOMPARE(quickModes(roles), modes);
    }
};

// No application object is made, since these checks only read tables and call plain functions.
QTEST_APPLESS_MAIN(ModesTest)
#include "test_modes.moc"
