// The repository's account operations and its process-wide values, against the fake backend over loopback.
#include "app/data/repo/repo.h"
#include "core/error.h"
#include "data/repo/repo_rig.h"
#include "support/isolated_home.h"

#include <QCoreApplication>
#include <QtTest>

using app::Folder;
using app::Repo;

namespace {

// Collects folder names in list order, so a test can check both membership and order with one
// QStringList comparison.
QStringList names(const QList<Folder>& list) {
    QStringList out;
    for (const auto& f : list) out << f.name;
    return out;
}

}  // namespace

// Each test slot runs against a fresh RepoRig built in init(). The Repo values (me, folders,
// english) are process-wide and outlive the rig, so they are reset there as well.
class RepoAccountTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;

    // Inserts a folder row owned by the signed-in user straight into the fake backend, without
    // going through Repo. Keys in extra override the defaults. It returns the stored row, which
    // carries the id the backend gave it.
    QJsonObject folder(const QString& name, int sort, QJsonObject extra = {}) {
        QJsonObject row{{"user_id", rig_->uid}, {"name", name}, {"sort", sort}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        return rig_->backend->insertRow("folders", row);
    }

private slots:
    // Without the resets below, a profile, folder list or practice setting left by an earlier slot
    // could make a later check pass or fail on stale data.
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        Repo::me().set(std::nullopt);
        Repo::folders().set({});
        Repo::english().set(std::nullopt);
    }
    // Dropping the rig tears down the fake backend and fake API before the next slot builds new
    // ones.
    void cleanup() { rig_.reset(); }

    // Checks three things. A missing profile row throws core::Error and leaves me() empty.
    // saveName trims the display name but stores the aliases exactly as given. saveOnboarding
    // updates the published profile and stores the mode as default_mode.
    void profileIsPublishedAndWritesReloadIt() {
        // No row is a failure, and the value stays as it was.
        const QJsonObject made = *rig_->backend->row("profiles", rig_->uid);
        QVERIFY(rig_->backend->deleteRow("profiles", rig_->uid));
        bool failed = false;
        // Catching core::Error inside the coroutine turns the failure into a flag instead of
        // aborting testing::run.
        auto read = [&]() -> QCoro::Task<> {
            try {
                co_await Repo::profile();
            } catch (const core::Error&) {
                failed = true;
            }
        };
        // Running the read with no profile row must end in the catch branch.
        testing::run(read());
        QVERIFY(failed);
        QVERIFY(!Repo::me().value());

        // Restores the profile, then sets a stored name and roles that differ from what saveName
        // and saveOnboarding will write, so each write is visible.
        rig_->backend->insertRow("profiles", made);
        rig_->backend->updateRow("profiles", rig_->uid, {{"display_name", "Аня"}, {"roles", QJsonArray{"school"}}});
        testing::run(Repo::saveName(QStringLiteral("  Анна  "), {QStringLiteral("Аня"), QStringLiteral(" Нюра")}));
        QCOMPARE(Repo::me().value()->displayName, std::optional<QString>("Анна"));
        QCOMPARE(Repo::me().value()->nameAliases, (QStringList{"Аня", " Нюра"}));

        testing::run(Repo::saveOnboarding(QStringLiteral("lesson"), 7, {QStringLiteral("school"), QStringLiteral("hr")}));
        const auto p = *Repo::me().value();
        // The profile read back after saveOnboarding reports onboarded, the grade 7 and both
        // roles.
        QVERIFY(p.onboarded);
        QCOMPARE(p.grade, std::optional<qint64>(7));
        QCOMPARE(p.roles, (QStringList{"school", "hr"}));
        QCOMPARE(rig_->backend->row("profiles", rig_->uid)->value("default_mode").toString(), QStringLiteral("lesson"));
    }

    // Folders come back ordered by sort, not by insertion. They are stored as Б(1), А(0), В(2) and
    // listed as А, Б, В.
    void shelvesKeepTheirOrder() {
        folder("Б", 1);
        folder("А", 0);
        folder("В", 2);
        testing::run(Repo::loadFolders());
        QCOMPARE(names(Repo::folders().value()), (QStringList{"А", "Б", "В"}));

        // With three folders of sort 0, 1 and 2 present, the new folder is sent with sort 3 and
        // kind "other". Its body has no user_id.
        testing::run(Repo::addFolder(QStringLiteral("Г"), QStringLiteral("#2FA36B")));
        const QJsonObject sent = rig_->lastBody("POST", "/rest/v1/folders").toObject();
        QCOMPARE(sent.value("sort").toInt(), 3);
        QCOMPARE(sent.value("kind").toString(), QStringLiteral("other"));
        QVERIFY(!sent.contains("user_id"));
        QCOMPARE(names(Repo::folders().value()), (QStringList{"А", "Б", "В", "Г"}));

        // The log is cleared so the next check can prove that an empty createFolders sends no
        // request at all.
        rig_->backend->clearLog();
        testing::run(Repo::createFolders({}));
        QCOMPARE(rig_->backend->requests().size(), 0);

        // Both folders go out in one POST whose body is a JSON array, numbered with sort 0 and 1
        // in the given order.
        testing::run(Repo::createFolders({{"Вакансии", "#111111", "hr"}, {"Кандидаты", "#222222", "hr"}}));
        QCOMPARE(rig_->backend->count("POST", "/rest/v1/folders"), 1);
        const QJsonArray batch = rig_->lastBody("POST", "/rest/v1/folders").toArray();
        // The array body holds one object per created folder.
        QCOMPARE(batch.size(), 2);
        QCOMPARE(batch[0].toObject().value("sort").toInt(), 0);
        QCOMPARE(batch[1].toObject().value("sort").toInt(), 1);
        // Equal sort values stay in creation order.
        QCOMPARE(names(Repo::folders().value()), (QStringList{"А", "Вакансии", "Б", "Кандидаты", "В", "Г"}));
    }

    // A name that is blank after trimming keeps the stored name, while a blank persona is stored
    // as null. A later call trims both fields, and a nullopt space clears space to null.
    void updateSpaceTrimsAndKeepsABlankName() {
        const QString id = folder("Английский", 0, {{"persona", "старая"}}).value("id").toString();
        testing::run(Repo::updateSpace(id, QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("tutor"),
                                       QStringLiteral("en")));
        auto row = rig_->backend->row("folders", id);
        QCOMPARE(row->value("name").toString(), QStringLiteral("Английский"));
        QVERIFY(row->value("persona").isNull());
        QCOMPARE(row->value("space").toString(), QStringLiteral("tutor"));
        // The published folder list is refreshed, so the first folder now reports isTutor().
        QVERIFY(Repo::folders().value().first().isTutor());

        testing::run(Repo::updateSpace(id, QStringLiteral(" English "), QStringLiteral(" строгий "), std::nullopt,
                                       std::nullopt));
        // The second call passes nullopt for the space, which must write null over "tutor".
        row = rig_->backend->row("folders", id);
        QCOMPARE(row->value("name").toString(), QStringLiteral("English"));
        QCOMPARE(row->value("persona").toString(), QStringLiteral("строгий"));
        QVERIFY(row->value("space").isNull());

        // deleteFolder also drops the folder from the published list, which had only this one
        // entry.
        testing::run(Repo::deleteFolder(id));
        QVERIFY(Repo::folders().value().isEmpty());
    }

    void tasksAndShelfMemory() {
        // addTask sends for_me as true and an explicit null recording_id rather than leaving the
        // key out.
        testing::run(Repo::addTask(QStringLiteral("Купить мел")));
        const auto task = rig_->backend->rows("tasks")[0].toObject();
        QCOMPARE(task.value("for_me").toBool(), true);
        QVERIFY(task.contains("recording_id") && task.value("recording_id").isNull());
        testing::run(Repo::setTaskDone(task.value("id").toString(), true));
        QCOMPARE(rig_->backend->row("tasks", task.value("id").toString())->value("done").toBool(), true);
        testing::run(Repo::deleteTask(task.value("id").toString()));
        QVERIFY(rig_->backend->rows("tasks").isEmpty());

        const QString shelf = folder("Английский", 0).value("id").toString();
        // Inserts a word item on the shelf with a learned flag, a use count and a creation time,
        // and returns its id.
        auto item = [&](const QString& text, bool learned, int times, const QString& created) {
            return rig_->backend->insertRow("space_items", {{"user_id", rig_->uid}, {"folder_id", shelf}, {"type", "word"},
                                                             {"text", text}, {"learned", learned}, {"times", times},
                                                             {"created_at", created}})
                .value("id").toString();
        };
        // Expected order is unlearned before learned, then higher times first, then newer first.
        // "часто" (5) leads. Of the two with times 1, the one from 01-04 comes before the one from
        // 01-03. "выучено" comes last despite times 9.
        item("выучено", true, 9, "2025-01-01T00:00:00Z");
        item("редко", false, 1, "2025-01-03T00:00:00Z");
        const QString often = item("часто", false, 5, "2025-01-01T00:00:00Z");
        item("редко, но новее", false, 1, "2025-01-04T00:00:00Z");
        const auto list = testing::run(Repo::spaceItems(shelf));
        QStringList texts;
        for (const auto& i : list) texts << i.text;
        QCOMPARE(texts, (QStringList{"часто", "редко, но новее", "редко", "выучено"}));
        // Marking an item learned also stamps updated_at, written as a UTC time ending in Z.
        testing::run(Repo::setItemLearned(often, true));
        const auto row = rig_->backend->row("space_items", often);
        QCOMPARE(row->value("learned").toBool(), true);
        QVERIFY(row->value("updated_at").toString().endsWith('Z'));
        testing::run(Repo::deleteSpaceItem(often));
        QVERIFY(!rig_->backend->row("space_items", often));
    }

    // With no practice row, englishProfile answers nullopt and leaves the published value empty.
    void englishPractice() {
        QVERIFY(!testing::run(Repo::englishProfile()));
        QVERIFY(!Repo::english().value());

        app::EnglishProfile settings(QList<int>{1, 3});
        settings.level = QStringLiteral("A2");
        testing::run(Repo::saveEnglishProfile(settings));
        QCOMPARE(Repo::english().value()->level, QStringLiteral("A2"));
        settings.level = QStringLiteral("B2");
        testing::run(Repo::saveEnglishProfile(settings));  // the same row, replaced
        QCOMPARE(rig_->backend->rows("english_profile").size(), 1);
        // Clearing the published value forces englishProfile to read the row from the backend
        // instead of relying on what the save published.
        Repo::english().set(std::nullopt);
        const auto read = testing::run(Repo::englishProfile());
        QCOMPARE(read->level, QStringLiteral("B2"));
        QCOMPARE(read->days, (QList<int>{1, 3}));
        QCOMPARE(Repo::english().value()->time, std::optional<QString>("19:00"));

        // Inserts 65 sessions one minute apart, numbered 0 to 64, so that n 64 is the newest.
        for (int i = 0; i < 65; ++i)
            rig_->backend->insertRow("english_sessions",
                                     {{"user_id", rig_->uid}, {"n", i},
                                      {"created_at", QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60)
                                                         .toString(Qt::ISODate)}});
        // Only the newest 60 come back, newest first: 65 rows give 60, and the first one has n 64.
        const auto sessions = testing::run(Repo::englishSessions());
        QCOMPARE(sessions.size(), 60);
        QCOMPARE(sessions.first().value("n").toInt(), 64);

        const QString w = rig_->backend->insertRow("english_items", {{"user_id", rig_->uid}, {"word", "cat"},
                                                                    {"learned", false}}).value("id").toString();
        QCOMPARE(testing::run(Repo::englishItems()).size(), 1);
        // englishItemLearned flips the stored flag from false to true.
        testing::run(Repo::englishItemLearned(w));
        QCOMPARE(rig_->backend->row("english_items", w)->value("learned").toBool(), true);
        testing::run(Repo::englishItemDelete(w));
        QVERIFY(testing::run(Repo::englishItems()).isEmpty());
    }

    void glossaryAndSupport() {
        // The term is trimmed before storing, and it gets a creation time newer than the 2020 row
        // inserted next.
        testing::run(Repo::addTerm(QStringLiteral("  диаризация ")));
        rig_->backend->insertRow("vocabulary", {{"user_id", rig_->uid}, {"term", "старый"}, {"created_at", "2020-01-01T00:00:00Z"}});
        // Newest first, so the freshly added "диаризация" precedes "старый".
        const auto terms = testing::run(Repo::vocabulary());
        QCOMPARE(terms.size(), 2);
        QCOMPARE(terms[0].value("term").toString(), QStringLiteral("диаризация"));
        testing::run(Repo::deleteTerm(terms[0].value("id").toString()));
        QCOMPARE(testing::run(Repo::vocabulary()).size(), 1);

        // Inserts a support message for the signed-in user with the given direction and read_at,
        // and returns its id.
        auto msg = [&](const QString& direction, QJsonValue readAt) {
            return rig_->backend->insertRow("support_messages", {{"user_id", rig_->uid}, {"direction", direction},
                                                                  {"text", "x"}, {"read_at", readAt}})
                .value("id").toString();
        };
        // The cases are: an incoming message, an outgoing one already read, an unread outgoing
        // one, and an unread outgoing one that belongs to another user.
        const QString mine = msg("in", QJsonValue::Null);
        const QString seen = msg("out", "2025-01-01T00:00:00Z");
        const QString fresh = msg("out", QJsonValue::Null);
        const QString other = rig_->backend->insertRow("support_messages", {{"user_id", rig_->backend->addUser("bob@example.com")},
                                                                             {"direction", "out"}, {"read_at", QJsonValue::Null}})
                                  .value("id").toString();
        // Only the signed-in user's unread outgoing messages get a read_at. The incoming one stays
        // null, the old timestamp is kept, and the other user's row is untouched.
        testing::run(Repo::markSupportRead());
        QVERIFY(rig_->backend->row("support_messages", mine)->value("read_at").isNull());
        QCOMPARE(rig_->backend->row("support_messages", seen)->value("read_at").toString(), QStringLiteral("2025-01-01T00:00:00Z"));
        QVERIFY(rig_->backend->row("support_messages", fresh)->value("read_at").toString().endsWith('Z'));
        QVERIFY(rig_->backend->row("support_messages", other)->value("read_at").isNull());
    }

    // The next user must never see the previous one's profile (and admin right), shelves or practice settings.
    void signOutClearsTheValues() {
        // is_admin is set so the test can show that the admin right does not survive sign-out.
        rig_->backend->updateRow("profiles", rig_->uid, {{"display_name", "Аня"}, {"is_admin", true}});
        folder("Физика", 0);
        app::EnglishProfile settings(QList<int>{2});
        testing::run(Repo::saveEnglishProfile(settings));
        testing::run(Repo::profile());
        testing::run(Repo::loadFolders());
        QVERIFY(Repo::me().value() && Repo::me().value()->isAdmin);
        QCOMPARE(Repo::folders().value().size(), 1);

        // Counts folder-list notifications. The subscription is tied to context, so it ends when
        // context goes out of scope.
        int told = 0;
        QObject context;
        Repo::folders().subscribe(&context, [&](const QList<Folder>&) { ++told; });
        // Signing out must empty all three values and notify folder subscribers exactly once.
        testing::run(rig_->client->auth().signOut());
        QVERIFY(!Repo::me().value());
        QVERIFY(Repo::folders().value().isEmpty());
        QVERIFY(!Repo::english().value());
        QCOMPARE(told, 1);

        // The next user's failed reads leave nothing of the previous user behind.
        QVERIFY(rig_->backend->deleteRow("profiles", rig_->signIn(QStringLiteral("bob@example.com"))));
        auto tryProfile = []() -> QCoro::Task<> {
            try {
                co_await Repo::profile();
            } catch (const core::Error&) {
            }
        };
        // The failure is swallowed here; what matters is that nothing from the previous user
        // reappears in me().
        testing::run(tryProfile());
        QVERIFY(!Repo::me().value());
        QVERIFY(testing::run(Repo::loadFolders()).isEmpty());
    }
};

// The isolated home is created before the application and stays alive for the whole qExec run.
int main(int argc, char** argv) {
    testing::IsolatedHome home;
    QCoreApplication app(argc, argv);
    RepoAccountTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_repo_account.moc"
