// The support chat over the real Repo and API client against the fake backend and the fake API server on
// loopback: the conversation oldest first with a date line at each change of local day, the bubbles' sides and
// times, the staff's replies marked read when the number of messages changes (never for a read time alone), the
// topic chips of an empty conversation, sending with its body, its busy state and its failure, and the home
// screen's announcement of a reply beside an open chat on the same live feed.
#include "app/account/support_bubble.h"
#include "app/account/support_screen.h"
#include "app/routes/routes.h"
#include "data/repo/repo_rig.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/field.h"
#include "kit/overlay.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "shell/home_rig.h"
#include "support/snack_log.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

using app::SupportScreen;

namespace {

const QString kTable = QStringLiteral("/rest/v1/support_messages");

QString iso(const QDateTime& local) { return local.toUTC().toString(Qt::ISODateWithMs); }

// The read time the backend holds for a message; empty while unread.
QString readAt(const fakes::FakeBackend& backend, const QString& id) {
    return backend.row(QStringLiteral("support_messages"), id).value_or(QJsonObject()).value("read_at").toString();
}

}  // namespace

class SupportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    std::unique_ptr<kit::Navigator> nav_;
    std::unique_ptr<testing::SnackLog> snacks_;
    SupportScreen* screen_ = nullptr;

    QString message(const QString& direction, const QString& text, const QDateTime& at, QJsonObject extra = {}) {
        QJsonObject row{{"user_id", rig_->uid}, {"direction", direction}, {"text", text}, {"created_at", iso(at)}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        return rig_->backend->insertRow(QStringLiteral("support_messages"), row).value(QStringLiteral("id")).toString();
    }
    void open(int height = 800) {
        screen_ = new SupportScreen;
        nav_ = std::make_unique<kit::Navigator>(screen_);
        kit::markOverlayRoot(nav_.get());
        nav_->resize(400, height);
        nav_->show();
        snacks_ = std::make_unique<testing::SnackLog>(kit::SnackHost::of(nav_.get()));
    }
    void close() {
        snacks_.reset();
        screen_ = nullptr;
        nav_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int marks() const { return rig_->backend->count("PATCH", kTable); }
    QList<QJsonObject> sent() const { return rig_->api->bodies(QStringLiteral("/support")); }
    QWidget* shownBody() const { return screen_->findChild<QStackedWidget*>()->currentWidget(); }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() { rig_ = std::make_unique<testing::RepoRig>(); }
    void cleanup() {
        close();
        rig_.reset();
    }

    // Oldest first, a date line before the first message and at each change of local day (by the local calendar,
    // not by UTC); the user's bubbles on the right, the staff's on the left under the team's name, each at most 80 %
    // of the screen's width, with the local time under the text; the list ends scrolled to its end.
    void conversationByDays() {
        const QDate d1(2025, 3, 3), d2(2025, 3, 4);
        message("in", QStringLiteral("Здравствуйте! Запись вчерашней планёрки висит в обработке уже третий час."),
                QDateTime(d1, QTime(9, 5)));
        message("out", QStringLiteral("Добрый день! Посмотрели: сервер распознавания был перегружен, запись уже готова."),
                QDateTime(d1, QTime(23, 50)), {{"read_at", "2025-03-04T08:00:00Z"}});
        message("in", QStringLiteral("Спасибо!"), QDateTime(d2, QTime(0, 10)));
        message("in", QStringLiteral("И ещё вопрос про словарь"), QDateTime(d2, QTime(18, 0)));
        open(420);
        QVERIFY(!screen_->loaded());
        QVERIFY(screen_->findChild<kit::ProgressRing*>(QStringLiteral("supportLoading"))->isVisible());
        QTRY_VERIFY(screen_->loaded());
        QCOMPARE(shownBody(), static_cast<QWidget*>(screen_->list()));
        const QStringList rows = screen_->rowTexts();
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0], QStringLiteral("— 3 марта —"));
        QVERIFY(rows[1].startsWith(QStringLiteral("Здравствуйте")));
        QVERIFY(rows[2].startsWith(QStringLiteral("Добрый день")));
        QCOMPARE(rows[3], QStringLiteral("— 4 марта —"));
        QCOMPARE(rows[4], QStringLiteral("Спасибо!"));
        QCOMPARE(rows[5], QStringLiteral("И ещё вопрос про словарь"));

        const auto bubbles = screen_->bubbles();
        QCOMPARE(bubbles.size(), 4);
        QTRY_VERIFY(bubbles[0]->width() > 0);
        for (app::SupportBubble* b : bubbles) {
            QVERIFY(b->bubbleRect().width() <= int(screen_->width() * 0.8));
            QVERIFY(b->label()->selectable());
        }
        QVERIFY(bubbles[0]->mine());
        QCOMPARE(bubbles[0]->bubbleRect().right(), bubbles[0]->width() - 1);
        QVERIFY(!bubbles[1]->mine());
        QCOMPARE(bubbles[1]->bubbleRect().left(), 0);
        QCOMPARE(bubbles[1]->timeText(), QStringLiteral("23:50"));
        QCOMPARE(bubbles[2]->timeText(), QStringLiteral("00:10"));
        QScrollBar* bar = screen_->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    // Read once on opening; then again whenever the number of messages changes while an unread reply is in the
    // list. A read time being set, or a message of the user's own, marks nothing. A reply that comes while the chat
    // is closed stays unread until it opens again.
    void repliesAreMarkedReadWhileOpen() {
        message("in", QStringLiteral("Не приходит код на почту"), QDateTime::currentDateTime().addSecs(-3600));
        open();
        QTRY_VERIFY(screen_->loaded());
        QTRY_COMPARE(marks(), 1);

        const QString reply = message("out", QStringLiteral("Проверьте папку «Спам», пожалуйста"), QDateTime::currentDateTime());
        QTRY_COMPARE(screen_->messages().size(), 2);
        QTRY_COMPARE(marks(), 2);
        QTRY_VERIFY(!readAt(*rig_->backend, reply).isEmpty());
        // The read time arrives through the live list: the same number of messages, nothing more.
        QTRY_VERIFY(screen_->messages().last().readAt.has_value());
        QTest::qWait(150);
        QCOMPARE(marks(), 2);

        message("in", QStringLiteral("Нашёлся, спасибо"), QDateTime::currentDateTime());
        QTRY_COMPARE(screen_->messages().size(), 3);
        QTest::qWait(150);
        QCOMPARE(marks(), 2);

        close();
        const QString later = message("out", QStringLiteral("Рады помочь!"), QDateTime::currentDateTime());
        QTest::qWait(150);
        QVERIFY(readAt(*rig_->backend, later).isEmpty());
        open();
        QTRY_VERIFY(!readAt(*rig_->backend, later).isEmpty());
    }

    // An empty conversation offers three topics; one puts itself and ": " into the composer, the cursor at its
    // end, and sends nothing.
    void aTopicFillsTheComposer() {
        open();
        QTRY_VERIFY(screen_->loaded());
        QCOMPARE(shownBody()->findChild<QWidget*>(QStringLiteral("supportEmpty")) != nullptr, true);
        const auto chips = screen_->topicChips();
        QCOMPARE(chips.size(), 3);
        kit::Chip* chip = nullptr;
        for (kit::Chip* c : chips)
            if (c->text() == QStringLiteral("Неточная расшифровка")) chip = c;
        QVERIFY(chip);
        QTRY_VERIFY(chip->isVisible());
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(screen_->composer()->text(), QStringLiteral("Неточная расшифровка: "));
        QCOMPARE(screen_->edit()->textCursor().position(), int(QStringLiteral("Неточная расшифровка: ").size()));
        QTest::qWait(100);
        QVERIFY(sent().isEmpty());
    }

    // Enter starts a new line and the field holds at most 4000 characters; spaces alone send nothing. A message
    // goes trimmed with the version and the device, the button disabled and spinning meanwhile; success empties
    // the composer (the message arrives through the live list), a failure says why and keeps the text.
    void sending() {
        open();
        QTRY_VERIFY(screen_->loaded());
        QPlainTextEdit* edit = screen_->edit();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("first line"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, QStringLiteral("second"));
        QCOMPARE(screen_->composer()->text(), QStringLiteral("first line\nsecond"));
        screen_->composer()->setText(QString(4100, QLatin1Char('a')));
        QCOMPARE(screen_->composer()->text().size(), 4000);

        screen_->composer()->setText(QStringLiteral("   \n  "));
        screen_->sendButton()->click();
        QTest::qWait(100);
        QVERIFY(sent().isEmpty());
        QCOMPARE(screen_->composer()->text(), QStringLiteral("   \n  "));

        rig_->api->setDelay(QStringLiteral("/support"), 300);
        screen_->composer()->setText(QStringLiteral("  Не работает импорт звонков  "));
        screen_->sendButton()->click();
        QVERIFY(screen_->busy());
        QVERIFY(!screen_->sendButton()->isEnabled());
        QVERIFY(screen_->sendButton()->findChild<kit::ProgressRing*>()->isVisible());
        screen_->send();
        QTRY_VERIFY(!screen_->busy());
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent()[0], (QJsonObject{{"text", "Не работает импорт звонков"},
                                         {"app_version", "1.0.10"},
                                         {"device", SupportScreen::deviceText()}}));
        QVERIFY(!SupportScreen::deviceText().isEmpty());
        QCOMPARE(screen_->composer()->text(), QString());
        QVERIFY(screen_->sendButton()->isEnabled());
        // Not added by the screen: it arrives as the row the API server stored, the user's own.
        QTRY_COMPARE(screen_->messages().size(), 1);
        QVERIFY(screen_->messages().at(0).mine);
        QCOMPARE(screen_->messages().at(0).text, QStringLiteral("Не работает импорт звонков"));
        QCOMPARE(rig_->backend->rows(QStringLiteral("support_messages")).size(), 1);

        rig_->api->setDelay(QStringLiteral("/support"), 0);
        rig_->api->setReply(QStringLiteral("/support"), 500, R"({"detail":"сервер занят"})");
        screen_->composer()->setText(QStringLiteral("Ещё раз"));
        screen_->sendButton()->click();
        QTRY_COMPARE(snacks_->seen, QStringList{"Не отправилось: сервер занят"});
        QCOMPARE(screen_->composer()->text(), QStringLiteral("Ещё раз"));
        QVERIFY(!screen_->busy());
        QVERIFY(screen_->sendButton()->isEnabled());
        QVERIFY(!screen_->sendButton()->findChild<kit::ProgressRing*>()->isVisible());
    }

    // The chat follows the same live feed as the home screen's watch: opening it joins no further channel, and a
    // reply that arrives is both announced by the home screen and marked read by the chat.
    void theHomeScreenStillAnnouncesBesideTheChat() {
        rig_.reset();
        testing::HomeRig rig;
        rig.show(390);
        QVERIFY(rig.watching());
        const int channels = rig.backend->liveChannelCount();
        app::routes::openSupport(rig.home);
        QTRY_COMPARE(rig.home->rootNavigator()->top()->objectName(), QStringLiteral("supportScreen"));
        auto* chat = qobject_cast<SupportScreen*>(rig.home->rootNavigator()->top());
        QVERIFY(chat);
        QTRY_VERIFY(chat->loaded());
        QCOMPARE(rig.backend->liveChannelCount(), channels);
        QTRY_COMPARE(rig.backend->count("PATCH", kTable), 1);

        const QString reply = rig.backend
                                  ->insertRow(QStringLiteral("support_messages"),
                                              {{"user_id", rig.uid}, {"direction", "out"}, {"text", "Уже исправили"}})
                                  .value(QStringLiteral("id"))
                                  .toString();
        QTRY_COMPARE(rig.snacks()->texts(), QStringList{QStringLiteral("Ответ поддержки: Уже исправили")});
        QTRY_COMPARE(chat->messages().size(), 1);
        QTRY_COMPARE(rig.backend->count("PATCH", kTable), 2);
        QTRY_VERIFY(!readAt(*rig.backend, reply).isEmpty());
    }
};

QTEST_MAIN(SupportTest)
#include "test_support.moc"
