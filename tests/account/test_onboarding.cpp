// Onboarding: the batch of new shelves built from the choices (de-duplication by letter case, colours after the
// existing shelves, kinds), the alias split, the questionnaire's steps, and the screen over the real repository
// against the fake backend: a new account from the login to the home screen, a failed save and its retry, and a
// profile read that arrives after the user has typed.
#include "app/account/onboarding_screen.h"
#include "app/account/shelf_batch.h"
#include "app/auth_gate.h"
#include "app/data/modes/roles.h"
#include "app/data/repo/repo.h"
#include "app/login/login_screen.h"
#include "app/shell/home_screen.h"
#include "app/theme/theme.h"
#include "fakes/fake_backend.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/snack.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QtTest>

using app::OnboardingScreen;
using Picks = QHash<QString, QSet<QString>>;
using Own = QHash<QString, QStringList>;
// Lets the hash types travel through QTest::addColumn and QFETCH in the batch rows; without these
// declarations those columns do not compile.
Q_DECLARE_METATYPE(Picks)
Q_DECLARE_METATYPE(Own)

namespace {

// The set drops order, so the order the tests expect in a batch must come from the role's own
// options and not from these picks.
QSet<QString> setOf(const QStringList& l) { return {l.begin(), l.end()}; }

// Keeps batch order, so comparing against an expected list also checks the order in which shelves
// are created.
QStringList names(const QList<app::Repo::NewFolder>& batch) {
    QStringList out;
    for (const auto& f : batch) out << f.name;
    return out;
}

// Reads one string field from each row of a fake backend table, in row order; a row without that
// field adds an empty string.
QStringList tableNames(const fakes::FakeBackend& b, const QString& table, const QString& key) {
    QStringList out;
    for (const auto& v : b.rows(table)) out << v.toObject().value(key).toString();
    return out;
}

// A value that is not a JSON array gives an empty list, so a missing profile field compares equal
// to an empty expectation.
QStringList toStrings(const QJsonValue& v) {
    QStringList out;
    for (const auto& x : v.toArray()) out << x.toString();
    return out;
}

// Typed key by key as the user would (so the field counts as edited); QTest's own key clicks take ASCII only.
void type(kit::TextField* f, const QString& text) {
    // Sends only a key press carrying the character as text with Qt::Key_unknown, so the line edit
    // inserts it; Enter is sent separately with QTest::keyClick where a test needs it.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(f->lineEdit(), &press);
    }
}

// Returns button texts in the order the list holds them; with onlyChecked it keeps only checked
// chips, which is how the tests read which options are switched on.
QStringList texts(const QList<QAbstractButton*>& chips, bool onlyChecked = false) {
    QStringList out;
    for (auto* c : chips)
        if (!onlyChecked || c->isChecked()) out << c->text();
    return out;
}

}  // namespace

// Pure checks of the batch and alias helpers come first, then the screen with no client, then full
// flows over BackendRig, where each test builds its own rig.
class OnboardingTest : public QObject {
    Q_OBJECT

private slots:
    // Sets the kit motion scale to zero once before every test, so widget transitions add no
    // timing to the checks below.
    void initTestCase() { kit::motion().scale = 0; }

    // ---- the batch ----

    void batch_data() {
        // Columns: existing shelf names, roles in pick order, switched-on options per role, own
        // entries per role, grade, the expected names and kinds, and the palette index of the
        // first new shelf.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<Picks>("picks");
        QTest::addColumn<Own>("own");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("firstColour");

        // The work role's full option list serves both as its picks and as the expected names, so
        // these rows follow any change to that role.
        const QStringList work = app::roleById(QStringLiteral("work")).folderNames;
        // "Алгебра" and "алгебра" count as one, so two distinct names exist and the three work
        // shelves get palette entries 2, 3 and 4.
        QTest::newRow("names that differ only in case count once for the colours")
            << QStringList{"Алгебра", "алгебра", "Физика"} << QStringList{"work"} << Picks{{"work", setOf(work)}}
            << Own{} << 9 << work << QStringList{"work", "work", "work"} << 2;
        // One existing shelf puts the first colour at 1; "АЛГЕБРА" matches it regardless of case
        // and is dropped, and the remaining school entry gets the kind "subject".
        QTest::newRow("an own entry matching an existing shelf in another case is skipped")
            << QStringList{"Алгебра"} << QStringList{"school"} << Picks{{"school", {}}}
            << Own{{"school", {"АЛГЕБРА", "Кружок робототехники"}}} << 9 << QStringList{"Кружок робототехники"}
            << QStringList{"subject"} << 1;
        // "ДАЧА" repeats "Дача" by case and is dropped, while " дача" keeps its leading space and
        // so counts as a different name, giving two shelves.
        QTest::newRow("two own entries differing in case make one shelf, written as the first")
            << QStringList{} << QStringList{"other"} << Picks{{"other", {}}} << Own{{"other", {"Дача", " дача", "ДАЧА"}}} << 9
            << QStringList{"Дача", " дача"} << QStringList{"other", "other"} << 0;
        // "Планёрки" is offered by both lead and work; because lead was picked first it appears
        // once, among lead's three shelves with kind lead, and work adds only its other two.
        QTest::newRow("a name two roles offer goes once, with the kind of the role picked first")
            << QStringList{} << QStringList{"lead", "work"}
            << Picks{{"lead", setOf(app::roleById("lead").folderNames)}, {"work", setOf(work)}} << Own{} << 9
            << QStringList{"Планёрки", "1-на-1", "Стратегия", "Проекты", "Созвоны"}
            << QStringList{"lead", "lead", "lead", "work", "work"} << 0;
        // "Алгебра" is switched on but is not a grade-5 subject, so it is left out; the rest
        // follow the grade's option order, not the order of the set, and own entries come last.
        QTest::newRow("school takes the switched-on subjects of the current grade, in option order, then own ones")
            << QStringList{} << QStringList{"school"}
            << Picks{{"school", {"История", "Алгебра", "Русский язык", "Литература"}}} << Own{{"school", {"Шахматы"}}} << 5
            << QStringList{"Русский язык", "Литература", "История", "Шахматы"}
            << QStringList{"subject", "subject", "subject", "subject"} << 0;
        // Every work name exists in a different case and the own entry repeats one of them, so
        // nothing is created and the colour column is never checked.
        QTest::newRow("every candidate existing gives an empty batch")
            << QStringList{"планёрки", "ПРОЕКТЫ", "Созвоны"} << QStringList{"work"} << Picks{{"work", setOf(work)}}
            << Own{{"work", {"проекты"}}} << 9 << QStringList{} << QStringList{} << 0;
        // Without a picks entry the role contributes only its own entries, and the student kind is
        // "subject".
        QTest::newRow("a role without a picks entry offers only its own entries")
            << QStringList{} << QStringList{"student"} << Picks{} << Own{{"student", {"Матан"}}} << 9
            << QStringList{"Матан"} << QStringList{"subject"} << 0;
    }
    // Shelf i must get palette entry (firstColour + i) % 10; in the first row the three work
    // shelves are checked against entries 2, 3 and 4.
    void batch() {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, picked);
        QFETCH(Picks, picks);
        QFETCH(Own, own);
        QFETCH(int, grade);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, kinds);
        QFETCH(int, firstColour);
        const auto batch = app::buildShelfBatch(existing, picked, picks, own, grade);
        QCOMPARE(names(batch), expected);
        QStringList gotKinds;
        for (int i = 0; i < batch.size(); ++i) {
            gotKinds << batch[i].kind;
            QCOMPARE(batch[i].color, app::shelfPalette().at((firstColour + i) % 10));
        }
        QCOMPARE(gotKinds, kinds);
    }

    // Two distinct existing names start the colours at 2; eleven new shelves run from 2 to 12, and
    // (2 + 10) % 10 puts the last one back on entry 2.
    void theEleventhNewShelfWrapsToTheSameColour() {
        QStringList own;
        for (int i = 1; i <= 11; ++i) own << QStringLiteral("Полка %1").arg(i);
        const auto batch = app::buildShelfBatch({"Алгебра", "алгебра", "Физика"}, {"other"}, {}, {{"other", own}}, 9);
        QCOMPARE(batch.size(), 11);
        QCOMPARE(batch.first().color, app::shelfPalette().at(2));
        QCOMPARE(batch.last().color, app::shelfPalette().at(2));
    }

    // The input is split on commas, each piece trimmed and empty pieces dropped; input made only
    // of separators and spaces gives an empty list.
    void aliasesAreTrimmedAndBlanksDropped() {
        QCOMPARE(app::splitAliases(QStringLiteral(" Гриша , ,Григорий ")), (QStringList{"Гриша", "Григорий"}));
        QCOMPARE(app::splitAliases(QStringLiteral(" , ")), QStringList{});
    }

    // ---- the steps, without a backend (the profile read fails and is ignored) ----

    void theStepsKeepEveryChoice() {
        // Clears any client left by an earlier test, so this screen has no backend to read its
        // profile from.
        app::Repo::setClient(nullptr);
        OnboardingScreen s([] {});
        s.resize(390, 800);
        s.show();
        // Next stays disabled until at least one role is picked; a second tap on the same card
        // unpicks it and disables it again.
        QVERIFY(!s.nextButton()->isEnabled());
        QTest::mouseClick(s.roleCard("work"), Qt::LeftButton);
        QTest::mouseClick(s.roleCard("work"), Qt::LeftButton);
        QVERIFY(s.state().picked.isEmpty());
        QVERIFY(!s.nextButton()->isEnabled());
        // Two card columns at 390 px and three at 600 px; QTRY waits because the new layout
        // applies only after the resize events are processed.
        QCOMPARE(s.roleColumns(), 2);
        s.resize(600, 800);
        QTRY_COMPARE(s.roleColumns(), 3);

        QTest::mouseClick(s.roleCard("student"), Qt::LeftButton);
        QTest::mouseClick(s.roleCard("school"), Qt::LeftButton);
        QVERIFY(s.roleCard("school")->isChecked());
        // With roles picked, Next moves to step 1, the per-role options.
        s.nextButton()->click();
        QCOMPARE(s.state().step, 1);
        // Students start with nothing switched on, every other role with all its options.
        QCOMPARE(texts(s.roleBlock("student")->optionChips(), true), QStringList{});
        auto* school = s.roleBlock("school");
        // With no profile read, school starts at grade 9, and all of that grade's subjects are
        // switched on.
        QCOMPARE(texts(school->optionChips(), true), app::schoolSubjects(9));

        // Grade 5 after 9: its seven subjects, all on; a deselected one comes back when the grade is tapped again.
        school->gradeChips().at(4)->click();
        // Grade chip index 4 is grade 5; its subject list replaces grade 9's, with every option
        // switched on.
        QCOMPARE(texts(school->optionChips(), true), app::schoolSubjects(5));
        QCOMPARE(school->optionChips().size(), 7);
        // Unchecking the third subject removes it from the school picks at once, not only from the
        // chip.
        school->optionChips().at(2)->click();
        QVERIFY(!s.state().picks.value("school").contains(app::schoolSubjects(5).at(2)));
        // Tapping the current grade again switches all of its subjects back on, and only that one
        // grade chip stays checked.
        school->gradeChips().at(4)->click();
        QCOMPARE(texts(school->optionChips(), true), app::schoolSubjects(5));
        QCOMPARE(texts(school->gradeChips(), true), QStringList{"5"});

        // Own entries: trimmed, Enter or "+", blanks ignored, an "&" stays a character and is no shortcut.
        auto* field = s.state().addFields.value("school").data();
        // Enter adds the trimmed text; the blank entry added with "+" is ignored, and the list
        // keeps the order in which entries were added.
        type(field, QStringLiteral("  R&D  "));
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        type(field, QStringLiteral("   "));
        school->addButton()->click();
        type(field, QStringLiteral("Шахматы"));
        school->addButton()->click();
        QCOMPARE(s.state().own.value("school"), (QStringList{"R&D", "Шахматы"}));
        // After the last add the field holds nothing visible.
        QVERIFY(field->text().isEmpty() || field->text().trimmed().isEmpty());
        QCOMPARE(school->ownChips().first()->text(), QStringLiteral("R&D"));
        // A "&" in a button's text would normally make a keyboard mnemonic; an empty shortcut
        // shows the character is shown literally, on own chips and on role cards.
        QVERIFY(school->ownChips().first()->shortcut().isEmpty());
        QVERIFY(s.roleCard("work")->shortcut().isEmpty());

        // Back, unpick, pick again: the grade, the deselected subject and the own entries are all still there.
        school->optionChips().at(0)->click();
        QTest::mouseClick(s.findChild<QAbstractButton*>("backButton"), Qt::LeftButton);
        QCOMPARE(s.state().step, 0);
        // Unpicking and re-picking school puts it back after student, and its grade, subjects and
        // own entries are kept rather than reset.
        QTest::mouseClick(s.roleCard("school"), Qt::LeftButton);
        QTest::mouseClick(s.roleCard("school"), Qt::LeftButton);
        QCOMPARE(s.state().picked, (QStringList{"student", "school"}));
        s.nextButton()->click();
        QCOMPARE(s.state().grade, 5);
        // The grade-5 list minus its first subject: the earlier unchecked third one came back when
        // the grade was tapped again.
        QCOMPARE(texts(school->optionChips(), true), app::schoolSubjects(5).mid(1));
        QCOMPARE(texts(school->ownChips()), (QStringList{"R&D", "Шахматы"}));

        // The delete mark removes its entry; a tap on the label does not.
        auto* chip = school->ownChips().first();
        // A mouse tap 10 px from the chip's left edge hits its label and leaves both entries; the
        // click() call below emits clicked, which the chip treats as its delete mark and drops
        // "R&D".
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(10, chip->height() / 2));
        QCOMPARE(s.state().own.value("school").size(), 2);
        chip->click();
        QCOMPARE(s.state().own.value("school"), QStringList{"Шахматы"});
    }

    // ---- against the fake backend ----

    void aNewAccountGoesFromLoginThroughOnboardingToHome() {
        // The rig starts a fake backend with a signed-in user whose profile row already exists.
        testing::BackendRig rig;
        // A new account, its profile as the backend made it at sign-up, with the grade and roles of an earlier
        // attempt.
        rig.backend->updateRow("profiles", rig.uid, {{"grade", 7}, {"roles", QJsonArray{"hr"}}});
        // An existing lowercase "проекты" shelf means work's "Проекты" must be skipped and the
        // first new colour is palette entry 1.
        rig.backend->insertRow("folders", {{"user_id", rig.uid}, {"name", "проекты"}, {"sort", 0}});
        // Signing out first makes the gate open on the login screen.
        testing::run(rig.client->auth().signOut());

        app::AuthGate gate;
        auto* login = qobject_cast<app::LoginScreen*>(gate.current());
        QVERIFY(login);
        type(login->state().email, QStringLiteral("ann@example.com"));
        login->mainButton()->click();
        QTRY_VERIFY(login->state().codeSent);
        // The fake backend keeps the last one-time code it sent for an address, which stands in
        // for reading the mail.
        type(login->state().code, rig.backend->lastCode("ann@example.com"));
        login->mainButton()->click();
        QTRY_VERIFY(qobject_cast<app::SignedIn*>(gate.current()));
        // QPointer because the gate swaps its current widget, and the root must not be reached
        // after it is deleted.
        QPointer<QWidget> root = gate.current();
        QTRY_VERIFY(root->findChild<OnboardingScreen*>());
        auto* s = root->findChild<OnboardingScreen*>();
        // The first run takes the grade from the profile but never preselects its roles.
        QTRY_COMPARE(s->state().grade, 7);
        QVERIFY(s->state().picked.isEmpty());

        // Name and aliases are typed with spaces and a blank alias, to check how they are stored.
        type(s->state().name, QStringLiteral(" Григорий "));
        type(s->state().aliases, QStringLiteral(" Гриша , ,Григорий "));
        s->roleCard("work")->click();
        s->roleCard("school")->click();
        s->nextButton()->click();
        auto* field = s->state().addFields.value("work").data();
        type(field, QStringLiteral("Клиенты & партнёры"));
        s->roleBlock("work")->addButton()->click();

        // Built with the same helper the screen uses and the same inputs, before Done, so the rows
        // written can be compared entry by entry.
        const auto expected = app::buildShelfBatch({"проекты"}, s->state().picked, s->state().picks, s->state().own, 7);
        s->doneButton()->click();
        // The button shows busy right after the click, because the writes finish later.
        QVERIFY(s->doneButton()->busy());
        QTRY_VERIFY(root->findChild<app::HomeScreen*>());

        // The old row comes first, then the new shelves in batch order.
        QCOMPARE(tableNames(*rig.backend, "folders", "name"), QStringList{"проекты"} + names(expected));
        const QJsonArray rows = rig.backend->rows("folders");
        for (int i = 0; i < expected.size(); ++i) {
            // Index i + 1 skips the pre-existing row; the new rows get sort values 0, 1, 2 … in
            // batch order.
            const QJsonObject row = rows.at(i + 1).toObject();
            QCOMPARE(row.value("color").toString(), expected[i].color);
            QCOMPARE(row.value("kind").toString(), expected[i].kind);
            QCOMPARE(row.value("sort").toInt(), i);
        }
        QVERIFY(!names(expected).contains("Проекты"));
        QVERIFY(names(expected).contains("Клиенты & партнёры"));
        // One existing shelf, so the first new shelf takes palette entry 1.
        QCOMPARE(expected.first().color, app::shelfPalette().at(1));

        const QJsonObject p = *rig.backend->row("profiles", rig.uid);
        QVERIFY(p.value("onboarded").toBool());
        // The stored name is trimmed, and the aliases arrive split as splitAliases would split
        // them.
        QCOMPARE(p.value("display_name").toString(), QStringLiteral("Григорий"));
        QCOMPARE(toStrings(p.value("name_aliases")), (QStringList{"Гриша", "Григорий"}));
        QCOMPARE(toStrings(p.value("roles")), (QStringList{"work", "school"}));
        QCOMPARE(p.value("default_mode").toString(), QStringLiteral("meeting"));
        // The grade read from the profile is kept because school is among the picks.
        QCOMPARE(p.value("grade").toInt(), 7);
    }

    void aFailedSaveKeepsTheStepAndARetrySkipsWhatWasCreated() {
        testing::BackendRig rig;
        rig.backend->updateRow("profiles", rig.uid, {{"grade", 5}, {"display_name", ""}});
        int done = 0;
        auto* frame = new QWidget;
        // owner is declared after done, so it is destroyed first, and the screen holding the
        // lambda that captures done goes with it.
        std::unique_ptr<QWidget> owner(frame);
        auto* s = new OnboardingScreen([&] { ++done; }, OnboardingScreen::Use::AfterSignIn, frame);
        frame->resize(390, 800);
        frame->show();
        // Waiting for the grade shows that the profile read has finished before any choice is
        // made.
        QTRY_COMPARE(s->state().grade, 5);
        s->roleCard("sales")->click();
        s->nextButton()->click();

        // Shelves are created, then the profile write fails: the step stays, the button comes back.
        rig.backend->failNext("/rest/v1/profiles", 1);
        s->doneButton()->click();
        // After the failure the screen stays on step 1, Done can be pressed again and the finish
        // callback has not run.
        QTRY_VERIFY(!s->state().busy);
        QCOMPARE(s->state().step, 1);
        QVERIFY(s->doneButton()->isEnabled());
        QCOMPARE(done, 0);
        const QStringList shown = kit::SnackHost::of(s)->texts();
        QCOMPARE(shown.size(), 1);
        // The snack must carry a reason after the fixed prefix, not the prefix alone.
        QVERIFY2(shown.first().startsWith(QStringLiteral("Не удалось сохранить: ")) &&
                     shown.first().size() > QStringLiteral("Не удалось сохранить: ").size(),
                 qPrintable(shown.first()));
        // The shelves from the first attempt exist even though the profile write failed, so
        // onboarded stays false.
        QCOMPARE(tableNames(*rig.backend, "folders", "name"), app::roleById("sales").folderNames);
        QVERIFY(!rig.backend->row("profiles", rig.uid)->value("onboarded").toBool());

        // The retry finds every shelf in place: nothing is inserted again; the blank name is not stored and the
        // grade is cleared without school.
        const int inserts = rig.backend->count("POST", "/rest/v1/folders");
        s->doneButton()->click();
        QTRY_COMPARE(done, 1);
        QCOMPARE(rig.backend->count("POST", "/rest/v1/folders"), inserts);
        QCOMPARE(tableNames(*rig.backend, "folders", "name"), app::roleById("sales").folderNames);
        const QJsonObject p = *rig.backend->row("profiles", rig.uid);
        QVERIFY(p.value("onboarded").toBool());
        // Without school among the roles the grade is written as null, even though the profile
        // held 5.
        QVERIFY(p.value("grade").isNull());
        QCOMPARE(p.value("default_mode").toString(), QStringLiteral("sales"));
        // Two PATCH requests: the failed one and the retry.
        QCOMPARE(rig.backend->count("PATCH", "/rest/v1/profiles"), 2);
    }

    void theProfileFillsOnlyWhatTheUserHasNotTouched() {
        testing::BackendRig rig;
        // The stored roles hold tutor twice, to check that the questionnaire shows each role only
        // once.
        rig.backend->updateRow("profiles", rig.uid, {{"onboarded", true},
                                                     {"display_name", "Вера"},
                                                     {"name_aliases", QJsonArray{"Верочка", "Вера Петровна"}},
                                                     {"roles", QJsonArray{"tutor", "school", "tutor"}},
                                                     {"grade", 6}});
        // Untouched, editing: everything is filled, the roles in their stored order, each once.
        {
            // Editing mode preselects the stored roles, unlike a first run, and joins the aliases
            // with ", ".
            OnboardingScreen s([] {}, OnboardingScreen::Use::Editing);
            QTRY_COMPARE(s.state().picked, (QStringList{"tutor", "school"}));
            QCOMPARE(s.state().name->text(), QStringLiteral("Вера"));
            QCOMPARE(s.state().aliases->text(), QStringLiteral("Верочка, Вера Петровна"));
            QCOMPARE(s.state().grade, 6);
            QVERIFY(s.roleCard("tutor")->isChecked());
        }
        // Typed before the profile arrives: the typed name and picked role stay; the untouched aliases fill.
        rig.backend->setDelay("/rest/v1/profiles", 200);
        OnboardingScreen s([] {}, OnboardingScreen::Use::Editing);
        // The typed name and the sales pick must survive the late profile; only the aliases, which
        // nothing typed into, take its values.
        type(s.state().name, QStringLiteral("Вероника"));
        s.roleCard("sales")->click();
        s.nextButton()->click();
        QTRY_COMPARE(s.state().aliases->text(), QStringLiteral("Верочка, Вера Петровна"));
        QCOMPARE(s.state().name->text(), QStringLiteral("Вероника"));
        QCOMPARE(s.state().picked, QStringList{"sales"});
        QCOMPARE(s.state().step, 1);
    }
};

// QTEST_MAIN creates the application object and runs every slot of OnboardingTest.
QTEST_MAIN(OnboardingTest)
#include "test_onboarding.moc"
