// Exam preparation against the fake API server: each kind shows the reply, the quiz scores and its verdicts, a
// reply that cannot be worked through (an answer naming no option, an empty list) reads as an error, the request's
// fields, the way back to the menu, and the routes that open the page.
#include "app/learning/prepare_parts.h"
#include "app/learning/prepare_screen.h"
#include "app/routes/routes.h"
#include "data/repo/repo_rig.h"
#include "kit/card.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "kit/text.h"

#include <QJsonObject>
#include <QPlainTextEdit>

#include <QtTest>

using app::PrepareScreen;

// init and cleanup rebuild the rig and the navigator for every test function.
class PrepareScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    std::unique_ptr<kit::Navigator> nav_;

    // The navigator takes the page as its root. Assigning nav_ destroys any navigator left from an
    // earlier open in the same test.
    PrepareScreen* open(PrepareScreen::Scope scope, std::optional<QString> kind) {
        auto* page = new PrepareScreen(std::move(scope), std::move(kind));
        nav_ = std::make_unique<kit::Navigator>(page);
        nav_->resize(390, 800);
        nav_->show();
        return page;
    }
    // On timeout, QTRY_VERIFY records the failure and returns from settle only.
    static void settle(PrepareScreen* page) { QTRY_VERIFY(!page->busy()); }
    // The JSON body of the most recent /prepare request the fake API received.
    QJsonObject lastBody() const { return rig_->api->bodies("/prepare").last(); }

private slots:
    void init() { rig_ = std::make_unique<testing::RepoRig>(); }
    // The navigator and its pages go before the rig, whose client and fake API the pages use.
    void cleanup() {
        nav_.reset();
        rig_.reset();
    }

    void eachKindShowsTheReplyAndSendsItsFields_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        // The count each kind requests; the fake answers with that many items.
        QTest::newRow("quiz") << "quiz" << 10;
        QTest::newRow("drill") << "drill" << 10;
        QTest::newRow("cards") << "cards" << 15;
    }
    void eachKindShowsTheReplyAndSendsItsFields() {
        QFETCH(QString, kind);
        QFETCH(int, count);
        auto* page = open({.recordingId = QString("r1"), .recordingTitle = "Лекция"}, kind);
        // A page opened with a kind sends its request at once. It shows the busy body, and there
        // is no back-to-menu button because no menu was shown.
        QVERIFY(page->busy());
        QCOMPARE(page->body()->objectName(), QString("prepareBusy"));
        QVERIFY(!page->findChild<QWidget*>("prepareMenuBack"));
        settle(page);
        QVERIFY(!page->error());
        QCOMPARE(page->items().size(), count);
        const QJsonObject body = lastBody();
        QCOMPARE(body.value("kind").toString(), kind);
        QCOMPARE(body.value("count").toInt(), count);
        QCOMPARE(body.value("recording_id").toString(), QString("r1"));
        // A recording scope sends recording_id and no folder_id; tickets is sent even for these
        // kinds.
        QVERIFY(!body.contains("folder_id"));
        QVERIFY(body.contains("tickets"));
        if (kind == "cards") {
            auto* cards = qobject_cast<app::Cards*>(page->body());
            QVERIFY(cards);
            QCOMPARE(cards->shownText(), QString("Термин 1"));
            // Pages 0 and 1 are turned. The turned set survives moving between pages, so page 0
            // still shows its back.
            cards->flip(0);
            cards->flip(1);
            QCOMPARE(cards->shownText(), QString("Определение 1"));
            cards->setPage(1);
            cards->setPage(0);
            QCOMPARE(cards->shownText(), QString("Определение 1"));
            cards->setPage(1);
            // The counter is the page shown, counted from 1, over the 15 cards.
            QCOMPARE(cards->counterText(), QString("2 / 15 · нажмите, чтобы перевернуть"));
            QCOMPARE(cards->flipped(), (QSet<int>{0, 1}));
            // A drag sideways swipes; a tap turns the card in view.
            auto* card = cards->findChild<QWidget*>("flipCard");
            const QPoint mid = card->rect().center();
            QTest::mousePress(card, Qt::LeftButton, {}, mid);
            // Release 120 px to the left of the press: a swipe to page 2. The click after it has
            // no movement and turns page 2.
            QTest::mouseRelease(card, Qt::LeftButton, {}, mid - QPoint(120, 0));
            QCOMPARE(cards->page(), 2);
            QTest::mouseClick(card, Qt::LeftButton, {}, mid);
            QCOMPARE(cards->flipped(), (QSet<int>{0, 1, 2}));
            // The card follows the finger; let go short of a swipe it goes back to its place, turning nothing. (The
            // card has moved under the finger, so the release is where the finger is over the moved card.)
            const int rest = card->x();
            // A 30 px drag moves the card 30 px. The release at mid is where the finger now is on
            // the moved card, short of a swipe.
            QTest::mousePress(card, Qt::LeftButton, {}, mid);
            QTest::mouseMove(card, mid - QPoint(30, 0));
            QCOMPARE(card->x(), rest - 30);
            QTest::mouseRelease(card, Qt::LeftButton, {}, mid);
            // QTRY because the card slides back rather than jumping.
            QTRY_COMPARE(card->x(), rest);
            QCOMPARE(cards->page(), 2);
            QCOMPARE(cards->flipped(), (QSet<int>{0, 1, 2}));
        } else {
            QVERIFY(qobject_cast<app::Quiz*>(page->body()));
        }
    }

    // A reply still on its way at a sign-out is nobody's: the page does not show it to the next account.
    void aReplyAfterASignOutIsNotShown() {
        // The 300 ms delay keeps the reply in flight across the sign-out and the next sign-in.
        rig_->api->setDelay("/prepare", 300);
        auto* page = open({.recordingId = QString("r1"), .recordingTitle = "Лекция"}, QString("quiz"));
        QTRY_COMPARE(rig_->api->bodies("/prepare").size(), 1);
        testing::run(rig_->client->auth().signOut());
        rig_->signIn(QStringLiteral("bob@example.com"));
        settle(page);
        // An extra wait after busy clears gives any late handling time to show before the checks.
        QTest::qWait(100);
        QVERIFY(page->items().isEmpty());
        QVERIFY(!qobject_cast<app::Quiz*>(page->body()));
    }

    void theQuizScoresAndNewTestStartsOver() {
        // An empty scope sends neither recording_id nor folder_id.
        auto* page = open({}, QString("quiz"));
        settle(page);
        auto* quiz = qobject_cast<app::Quiz*>(page->body());
        QVERIFY(quiz);
        // The fake's right answers run 0, 1, 2, 0, …; answer right on the first five.
        for (int i = 0; i < 10; ++i) {
            // The right answer is i % 3. Wrong answers use (right + 1) % 3, so only the first five
            // score: 5 of 10.
            const int right = i % 3;
            quiz->answer(i < 5 ? right : (right + 1) % 3);
            quiz->answer(right);  // the first answer is final
            // After answering the first question, the source and explanation show.
            if (i == 0) {
                QCOMPARE(quiz->findChild<kit::TextLabel*>("quizSource")->text(), QString("Источник: Лекция 1"));
                QCOMPARE(quiz->findChild<kit::TextLabel*>("quizExplain")->text(), QString("Объяснение 1"));
            }
            quiz->next();
        }
        QCOMPARE(quiz->score(), 5);
        QCOMPARE(quiz->findChild<kit::TextLabel*>("quizVerdict")->text(), QString("Неплохо, повторите ошибки."));
        QVERIFY(!lastBody().contains("recording_id"));
        // Restart sends a second request and builds a fresh quiz at index 0 with score 0.
        QTest::mouseClick(quiz->findChild<QAbstractButton*>("quizRestart"), Qt::LeftButton);
        QVERIFY(page->busy());
        settle(page);
        auto* fresh = qobject_cast<app::Quiz*>(page->body());
        QVERIFY(fresh);
        QCOMPARE(fresh->index(), 0);
        QCOMPARE(fresh->score(), 0);
        QCOMPARE(rig_->api->bodies("/prepare").size(), 2);
    }

    void verdictsAndSources() {
        // 8/10 gets the top verdict, 5/10 the middle one and 4/10 the lowest.
        QCOMPARE(app::quizVerdict(8, 10), QString("Отлично! Вы готовы."));
        QCOMPARE(app::quizVerdict(5, 10), QString("Неплохо, повторите ошибки."));
        QCOMPARE(app::quizVerdict(4, 10), QString("Стоит повторить конспект."));
        // The text "null" is treated like JSON null. A ", 00:00" time is trimmed away with the
        // spaces; any other time is kept.
        QCOMPARE(app::quizSource(QJsonValue("null")), QString());
        QCOMPARE(app::quizSource(QJsonValue(QJsonValue::Null)), QString());
        QCOMPARE(app::quizSource(QJsonValue("  Лекция 3, 00:00 ")), QString("Лекция 3"));
        QCOMPARE(app::quizSource(QJsonValue("Лекция 3, 12:40")), QString("Лекция 3, 12:40"));
    }

    void aReplyThatCannotBeWorkedThroughIsAnError_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("kind");
        // Each row is a reply the page must turn into an error instead of a quiz, drill or cards.
        QTest::newRow("answer past the options") << QByteArray(R"({"items":[{"q":"Q","options":["a","b"],"answer":5}]})") << "quiz";
        QTest::newRow("negative answer") << QByteArray(R"({"items":[{"q":"Q","options":["a"],"answer":-1}]})") << "drill";
        QTest::newRow("no options") << QByteArray(R"({"items":[{"q":"Q"}]})") << "quiz";
        QTest::newRow("empty quiz") << QByteArray(R"({"items":[]})") << "quiz";
        QTest::newRow("empty cards") << QByteArray(R"({"items":[]})") << "cards";
        QTest::newRow("no items") << QByteArray(R"({})") << "cards";
        QTest::newRow("server error") << QByteArray(R"({"detail":"Нет записей"})") << "quiz";
    }
    void aReplyThatCannotBeWorkedThroughIsAnError() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, kind);
        // Only the "server error" row gets status 500; the others are 200 with a body that cannot
        // be used.
        rig_->api->setReply("/prepare", QTest::currentDataTag() == QByteArray("server error") ? 500 : 200, reply);
        auto* page = open({}, kind);
        settle(page);
        QVERIFY(page->error());
        // The shown error is not prefixed with "Exception: ".
        QVERIFY(!page->error()->startsWith("Exception: "));
        QCOMPARE(page->body()->objectName(), QString("prepareError"));
        // The same request again, now answered properly.
        QTest::mouseClick(page->findChild<QAbstractButton*>("prepareRetry"), Qt::LeftButton);
        settle(page);
        QVERIFY(!page->error());
        QVERIFY(!page->items().isEmpty());
    }

    void answerWithoutAnswerFieldIsTheFirstOption() {
        // Without an answer field, option 0 is taken as right, so answering 0 scores 1.
        rig_->api->setReply("/prepare", 200, R"({"items":[{"q":"Q","options":["a","b"]}]})");
        auto* page = open({}, QString("quiz"));
        settle(page);
        auto* quiz = qobject_cast<app::Quiz*>(page->body());
        QVERIFY(quiz);
        quiz->answer(0);
        QCOMPARE(quiz->score(), 1);
    }

    void ticketsFromTheMenuAndBack() {
        // A folder scope without a kind opens the menu, with the folder name in the subtitle.
        auto* page = open({.folderId = QString("f1"), .folderName = "Матанализ"}, std::nullopt);
        QCOMPARE(page->subtitle(), QString("Полка «Матанализ»"));
        QCOMPARE(page->body()->objectName(), QString("prepareMenu"));
        // A failed quiz, then back to the menu and into the empty tickets input.
        rig_->api->setReply("/prepare", 500, R"({"detail":"Сервер занят"})");
        // Emitting clicked directly skips any click geometry.
        emit page->findChild<kit::Card*>("prepareMenu_quiz")->clicked();
        settle(page);
        // The error shown is the server's detail text.
        QCOMPARE(*page->error(), QString("Сервер занят"));
        QTest::mouseClick(page->findChild<QAbstractButton*>("prepareMenuBack"), Qt::LeftButton);
        QCOMPARE(page->body()->objectName(), QString("prepareMenu"));
        emit page->findChild<kit::Card*>("prepareMenu_tickets")->clicked();
        QCOMPARE(page->body()->objectName(), QString("ticketsInput"));
        // The empty input's hint starts at the top of its box, which is as tall as its eight lines.
        auto* field = page->findChild<kit::TextField*>("ticketsField");
        QVERIFY(field);
        QTRY_VERIFY(field->plainEdit()->isVisible());
        // The edit's top is at most 16 px below the field's top, and its bottom at most 16 px
        // above the field's bottom.
        QVERIFY(field->plainEdit()->mapTo(field, QPoint(0, 0)).y() <= 16);
        QVERIFY(field->height() - (field->plainEdit()->mapTo(field, QPoint(0, 0)).y() + field->plainEdit()->height()) <= 16);
        QTest::mouseClick(page->findChild<QAbstractButton*>("ticketsGo"), Qt::LeftButton);
        settle(page);
        // The empty input is sent as an empty string, with the folder scope's id.
        QCOMPARE(lastBody().value("tickets"), QJsonValue(QString()));
        QCOMPARE(lastBody().value("folder_id").toString(), QString("f1"));
        auto* answers = qobject_cast<app::TicketAnswers*>(page->body());
        QVERIFY(answers);
        // The fake marks every third of ten as not found.
        QCOMPARE(answers->headline(), QString("Нет в записях: 3 из 10 — их нужно взять из учебника"));
        QCOMPARE(page->findChildren<QWidget*>("ticketMissing").size(), 3);
        // A tap on a ticket unfolds its answer and folds it again.
        auto* first = answers->findChildren<kit::Card*>().first();
        auto* more = first->findChild<QWidget*>("ticketMore");
        QVERIFY(!more->isVisible());
        // Each clicked signal toggles the ticket's answer.
        emit first->clicked();
        QVERIFY(more->isVisible());
        QCOMPARE(more->findChild<kit::TextLabel*>()->text(), QString("Ответ 1"));
        emit first->clicked();
        QVERIFY(!more->isVisible());
    }

    void ticketsAllFound() {
        // The second ticket has no found field, yet the headline reports all found, so a missing
        // field does not count as not found.
        rig_->api->setReply("/prepare", 200, R"({"items":[{"ticket":"1","found":true},{"ticket":"2"}]})");
        auto* page = open({}, QString("tickets"));
        QCOMPARE(page->body()->objectName(), QString("ticketsInput"));
        page->setTicketsText("1. Предел\n2. Ролль");
        // Calls the static run directly and waits for it through testing::run, without clicking.
        testing::run(PrepareScreen::run(page, "tickets"));
        QCOMPARE(lastBody().value("tickets").toString(), QString("1. Предел\n2. Ролль"));
        QCOMPARE(qobject_cast<app::TicketAnswers*>(page->body())->headline(), QString("Ответы найдены на все билеты"));
    }

    void routesOpenIt() {
        auto* root = new QWidget;
        nav_ = std::make_unique<kit::Navigator>(root);
        nav_->show();
        // Pushes a folder-scoped page onto the navigator that root belongs to; PrepareStart::Drill
        // becomes kind "drill".
        app::routes::openPrepareFor(root, {.folderId = QString("f9")}, app::routes::PrepareStart::Drill);
        auto* page = qobject_cast<PrepareScreen*>(nav_->currentWidget());
        QVERIFY(page);
        QCOMPARE(page->scope().folderId, std::optional<QString>("f9"));
        QCOMPARE(page->kind(), std::optional<QString>("drill"));
        settle(page);
        // Pushes a second page with a recording scope and no kind above the first.
        app::routes::openPrepare(page, "r7");
        auto* second = qobject_cast<PrepareScreen*>(nav_->currentWidget());
        QVERIFY(second && second != page);
        QCOMPARE(second->scope().recordingId, std::optional<QString>("r7"));
        QVERIFY(!second->kind());
    }
};

QTEST_MAIN(PrepareScreenTest)
#include "test_prepare_screen.moc"
