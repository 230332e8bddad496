// A newcomer's first run, as scripts/run gives it: the dev stack started from an empty state, the application
// started as the program starts it, and a new e-mail signed in through the login screen with the code the stack
// prints. Nothing is put into the stack by hand: onboarding, home, the profile page and the support chat run on
// the rows the stack makes itself, and the team's reply comes through the stack's own way in.
#include "app/account/onboarding_screen.h"
#include "app/account/settings_screen.h"
#include "app/account/support_screen.h"
#include "app/data/notify/notifications.h"
#include "app/data/repo/repo.h"
#include "app/login/login_screen.h"
#include "app/main.h"
#include "app/shell/home_screen.h"
#include "backend/client.h"
#include "core/config.h"
#include "core/preferences.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/kit.h"
#include "kit/navigator.h"
#include "kit/text.h"
#include "support/coro_test.h"
#include "support/private_home.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/prctl.h>

namespace {

// A notification facility that shows nothing: the test runs without a desktop's notification service.
class SilentNotices : public app::NotificationBackend {
public:
    QCoro::Task<> initialize(TapHandler) override { co_return; }
    QCoro::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
    QCoro::Task<> show(app::Notice) override { co_return; }
    QCoro::Task<> schedule(app::Notice, QDateTime) override { co_return; }
    QCoro::Task<QList<app::PendingNotice>> pending() override { co_return QList<app::PendingNotice>{}; }
    QCoro::Task<> cancel(int) override { co_return; }
};

// Typed key by key as the user would; QTest's own key clicks take ASCII only.
void type(kit::TextField* f, const QString& text) {
    f->lineEdit()->clear();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(f->lineEdit(), &press);
    }
}

QStringList textsIn(const QWidget* w) {
    QStringList out;
    for (auto* l : w->findChildren<kit::TextLabel*>())
        if (l->isVisibleTo(w)) out << l->text();
    return out;
}

}  // namespace

class FirstRunTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QProcess stack_;
    QString out_;
    QString url_;
    SilentNotices notices_;

    QString codeFor(const QString& email) {
        const QRegularExpression rx("one-time code for " + QRegularExpression::escape(email) + ": (\\d{6})");
        if (testing::waitUntil([&] { return rx.match(out_).hasMatch(); })) return rx.match(out_).captured(1);
        qWarning("the stack printed no code for %s", qPrintable(email));
        return {};
    }
    // What the stack holds, read as the signed-in user.
    QJsonArray rowsOf(const QString& table) { return testing::run(app::Repo::sb().from(table).get()); }

private slots:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariable("KELVORA_DEVSTACK").isEmpty());
        core::Preferences::instance().useFolder(dir_.filePath("prefs"));
        kit::motion().scale = 0;
        // A fresh state folder, as on the first scripts/run.
        stack_.setProgram(qEnvironmentVariable("KELVORA_DEVSTACK"));
        // A test that dies leaves no stack behind.
        stack_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        stack_.setArguments({"--port", "0", "--state", dir_.filePath("state"), "--step-ms", "50", "--anon-key", "first-run-key"});
        connect(&stack_, &QProcess::readyReadStandardOutput, this, [this] { out_ += QString::fromUtf8(stack_.readAllStandardOutput()); });
        stack_.start();
        QVERIFY(stack_.waitForStarted());
        static const QRegularExpression rx(QStringLiteral("backend  (http://127\\.0\\.0\\.1:\\d+)"));
        QTRY_VERIFY(rx.match(out_).hasMatch());
        url_ = rx.match(out_).captured(1);
        // What scripts/run hands the program.
        auto& cfg = core::mutableConfig();
        cfg.backendUrl = url_;
        cfg.anonKey = QStringLiteral("first-run-key");
        cfg.apiUrl = url_ + "/api";
        cfg.siteUrl = url_ + "/site";
        app::Notifications::setBackend(&notices_);
        testing::run(app::main(nullptr));
    }
    void cleanupTestCase() {
        app::Notifications::setBackend(nullptr);
        stack_.terminate();
        stack_.waitForFinished(3000);
    }

    void aNewcomerGoesFromLoginThroughOnboardingToHomeAndSupport() {
        auto window = std::make_unique<app::KelvoraApp>();
        window->resize(1100, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The login screen, a new address, the code from the stack's output.
        QTRY_VERIFY(window->findChild<app::LoginScreen*>());
        auto* login = window->findChild<app::LoginScreen*>();
        const QString email = QStringLiteral("newcomer@example.com");
        type(login->state().email, email);
        login->mainButton()->click();
        QTRY_VERIFY(login->state().codeSent);
        type(login->state().code, codeFor(email));
        login->mainButton()->click();

        // Onboarding, both steps, never skipped for a new account.
        QTRY_VERIFY(window->findChild<app::OnboardingScreen*>());
        QVERIFY(!window->findChild<app::HomeScreen*>());
        auto* onboarding = window->findChild<app::OnboardingScreen*>();
        QVERIFY(!onboarding->editing());
        QCOMPARE(onboarding->state().step, 0);
        type(onboarding->state().name, QStringLiteral("Вера"));
        onboarding->roleCard("work")->click();
        onboarding->nextButton()->click();
        QCOMPARE(onboarding->state().step, 1);
        onboarding->doneButton()->click();
        QTRY_VERIFY(window->findChild<app::HomeScreen*>());
        QTRY_VERIFY(!window->findChild<app::OnboardingScreen*>());
        QCOMPARE(rowsOf("profiles").at(0).toObject().value("onboarded"), QJsonValue(true));
        QVERIFY(!rowsOf("folders").isEmpty());

        // The profile page shows the account, with sign-out within reach.
        auto* home = window->findChild<app::HomeScreen*>();
        home->selectTab(3);
        QTRY_VERIFY(home->findChild<app::SettingsScreen*>());
        auto* settings = home->findChild<app::SettingsScreen*>();
        QTRY_COMPARE(settings->load(), app::SettingsScreen::Load::Ready);
        QCOMPARE(settings->shownName(), QStringLiteral("Вера"));
        QVERIFY(settings->findChild<QWidget*>("row:signOut"));
        QVERIFY(!textsIn(settings).contains(QStringLiteral("Нет связи с сервером")));

        // A message to support shows in the chat from its stored row; the team's answer follows it.
        qobject_cast<QAbstractButton*>(settings->findChild<QWidget*>("row:support"))->click();
        QTRY_VERIFY(window->findChild<app::SupportScreen*>());
        auto* chat = window->findChild<app::SupportScreen*>();
        QTRY_VERIFY(chat->loaded());
        chat->composer()->setText(QStringLiteral("Как записать звонок?"));
        chat->sendButton()->click();
        QTRY_COMPARE(chat->messages().size(), 1);
        QVERIFY(chat->messages().at(0).mine);
        QCOMPARE(chat->messages().at(0).text, QStringLiteral("Как записать звонок?"));
        const QJsonArray stored = rowsOf("support_messages");
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).toObject().value("direction").toString(), QStringLiteral("in"));

        const auto reply = testing::run(app::Repo::sb().request(
            "POST", QUrl(url_ + "/dev/support/reply"),
            QJsonObject{{"email", email}, {"text", "Нажмите «Звонок» на главной"}}, {}));
        QCOMPARE(reply.status, 201);
        QTRY_COMPARE(chat->messages().size(), 2);
        QVERIFY(!chat->messages().at(1).mine);
        QCOMPARE(chat->messages().at(1).text, QStringLiteral("Нажмите «Звонок» на главной"));
        // Seen in the open chat, so marked read.
        QTRY_VERIFY(!rowsOf("support_messages").at(1).toObject().value("read_at").isNull());
    }
};

int main(int argc, char** argv) {
    testing::isolateHome();
    QApplication app(argc, argv);
    FirstRunTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_first_run.moc"
