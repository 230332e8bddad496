// The login screen and the root gate against the fake backend over loopback: code sign-in, the reviewer's
// password, refusals, "Изменить email", the stored session at start, and the gate across auth events.
#include "app/account/onboarding_screen.h"
#include "app/auth_gate.h"
#include "app/data/repo/repo.h"
#include "app/login/login_screen.h"
#include "app/shell/home_screen.h"
#include "app/startup.h"
#include "core/config.h"
#include "core/preferences.h"
#include "engine/plugin_registry.h"
#include "fakes/fake_backend.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/text.h"
#include "plugins/url_launcher.h"
#include "support/backend_client.h"
#include "support/coro_test.h"
#include "support/focus_marks.h"
#include "kit/style.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using app::LoginScreen;

namespace {

// Stands in for the URL launcher plugin. It records each URL it is asked to open and reports
// success, so a test can check which address a click would have opened without starting anything
// outside the process.
struct FakeLauncher : plugins::UrlLauncher {
    QList<QUrl> opened;
    bool launch(const QUrl& url) override {
        opened << url;
        return true;
    }
};

}  // namespace

// init gives each test a fresh fake backend in a temporary directory and a client bound to it.
// cleanup tears them down: Repo's client pointer is cleared first, so nothing reaches the client
// after it is destroyed, and the client goes before the backend it talks to.
class LoginScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    // Several tests reset this in the middle to make the server unreachable; cleanup's later reset
    // then has nothing left to do.
    std::unique_ptr<fakes::FakeBackend> fake_;
    std::unique_ptr<backend::Client> client_;

    // Builds a client against the fake backend's URL and turns automatic token refresh off, so
    // tests decide when a refresh happens. It registers the client with Repo and runs initialize
    // to completion, so any stored session is already loaded before a screen or gate is built.
    void makeClient() {
        backend::ClientOptions options;
        client_ = std::make_unique<backend::Client>(fake_->url(), QStringLiteral("test-anon-key"), std::move(options));
        client_->auth().setAutoRefresh(false);
        app::Repo::setClient(client_.get());
        testing::run(client_->auth().initialize());
    }
    // Clearing first makes the typed text replace the old text instead of being appended.
    // keyClicks goes through the line edit's own key handling, so a disabled field or a maximum
    // length applies just as it would to a user.
    static void type(kit::TextField* f, const QString& text) {
        f->lineEdit()->clear();
        QTest::keyClicks(f->lineEdit(), text);
    }

private slots:
    // The reviewer address is set before every test, so LoginScreen::isReviewer takes the password
    // path for that address and the code path for every other one.
    void init() {
        fake_ = testing::startFakeBackend(dir_);
        core::mutableConfig().reviewerEmail = QStringLiteral("review@kelvora.example.com");
        makeClient();
    }
    // The order matters: the Repo pointer goes first, then the client, the backend and finally the
    // directory it stores into.
    void cleanup() {
        app::Repo::setClient(nullptr);
        client_.reset();
        fake_.reset();
        dir_.reset();
    }

    // Walks the whole code path through the gate. The address is typed with spaces around it and
    // mixed case. The wrong code "000000" leaves codeSent true, so the user stays on the code
    // step. The real code is then looked up in the fake under the lower-case address, although the
    // request carried the mixed-case one.
    void aCodeSignsTheUserIn() {
        app::AuthGate gate;
        auto* login = qobject_cast<LoginScreen*>(gate.current());
        QVERIFY(login);
        type(login->state().email, QStringLiteral("  User@Mail.RU "));
        login->mainButton()->click();
        // The request is asynchronous, so busy is already set right after the click, before the
        // event loop has run.
        QVERIFY(login->state().busy);
        // Busy, the button shows its indicator and nothing else.
        QCOMPARE(login->mainButton()->shownText(), QString());
        QTRY_VERIFY(!login->state().busy);
        QVERIFY(login->state().codeSent);
        QVERIFY(!login->state().email->isEnabled());
        QCOMPARE(login->mainButton()->text(), QStringLiteral("Войти"));
        // Sent trimmed, with its letters' case kept.
        QCOMPARE(QJsonDocument::fromJson(fake_->requests().last().body).object().value("email").toString(),
                 QStringLiteral("User@Mail.RU"));
        // The emailed code is at most six characters and is shown in plain text. The reviewer's
        // password field in theReviewerSignsInWithAPassword uses password echo instead.
        auto* code = login->state().code.data();
        QCOMPARE(code->lineEdit()->maxLength(), 6);
        QCOMPARE(code->lineEdit()->echoMode(), QLineEdit::Normal);

        type(code, QStringLiteral("000000"));
        login->mainButton()->click();
        QTRY_VERIFY(!login->state().busy);
        QCOMPARE(login->state().error.value_or(QString()), QStringLiteral("Неверный или устаревший код"));
        QVERIFY(login->state().codeSent);

        type(code, fake_->lastCode("user@mail.ru"));
        login->mainButton()->click();
        QTRY_VERIFY(qobject_cast<app::SignedIn*>(gate.current()));
    }

    // While the request runs, the email field is disabled, so the typed "x" never arrives.
    // Afterwards setText bypasses the disabled state to make the field disagree with the address
    // the code was sent to. Sign-in succeeding proves that verify uses the address captured at
    // send time.
    void theCodeIsCheckedForTheAddressItWentTo() {
        app::AuthGate gate;
        auto* login = qobject_cast<LoginScreen*>(gate.current());
        auto* email = login->state().email.data();
        type(email, QStringLiteral("ann@example.com"));
        login->mainButton()->click();
        QVERIFY(login->state().busy);
        // Under the request the address cannot be changed.
        QVERIFY(!email->isEnabled());
        QTest::keyClicks(email->lineEdit(), QStringLiteral("x"));
        QCOMPARE(email->text(), QStringLiteral("ann@example.com"));
        QTRY_VERIFY(login->state().codeSent);
        // Whatever the field holds by then, the code is verified for the address it was sent to.
        email->lineEdit()->setText(QStringLiteral("bob@example.com"));
        type(login->state().code, fake_->lastCode("ann@example.com"));
        login->mainButton()->click();
        QTRY_VERIFY(qobject_cast<app::SignedIn*>(gate.current()));
    }

    // The window is shown and exposed because the focus check needs a real window. Resetting the
    // backend before Return makes the request fail. The field is then enabled again and gets the
    // keyboard back.
    void aFailedRequestGivesTheAddressBackToType() {
        LoginScreen login;
        login.resize(400, 700);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        type(login.state().email, QStringLiteral("ann@example.com"));
        fake_.reset();
        QTest::keyClick(login.state().email->lineEdit(), Qt::Key_Return);
        QVERIFY(login.state().busy);
        QTRY_VERIFY(!login.state().busy);
        QVERIFY(login.state().email->isEnabled());
        QCOMPARE(login.focusWidget(), login.state().email->lineEdit());
    }

    // send() is called directly. An address with no '@' fails the check before anything goes on
    // the network, which is why the request count is unchanged.
    void anAddressWithoutAtSendsNothing() {
        LoginScreen login;
        type(login.state().email, QStringLiteral("user.mail.ru"));
        const int before = int(fake_->requests().size());
        login.send();
        QCOMPARE(login.state().error.value_or(QString()), QStringLiteral("Введите email"));
        QCOMPARE(int(fake_->requests().size()), before);
        QVERIFY(!login.state().codeSent);
    }

    // Only the next request to the OTP path fails, with status 429. The screen shows the body's
    // msg text exactly as the service wrote it.
    void aRefusedCodeRequestShowsTheServiceText() {
        fake_->failNext("/auth/v1/otp", 1, 429, R"({"code":429,"error_code":"over_email_send_rate_limit","msg":"Слишком много запросов"})");
        LoginScreen login;
        type(login.state().email, QStringLiteral("ann@example.com"));
        login.send();
        QTRY_VERIFY(!login.state().busy);
        QCOMPARE(login.state().error.value_or(QString()), QStringLiteral("Слишком много запросов"));
        QVERIFY(!login.state().codeSent);
    }

    // Unlike a refusal, a connection failure sets no error text. It only clears busy and leaves
    // the user on the first step.
    void anUnreachableServerOnlyEndsTheBusyState() {
        LoginScreen login;
        type(login.state().email, QStringLiteral("ann@example.com"));
        fake_.reset();
        login.send();
        QTRY_VERIFY(!login.state().busy);
        QVERIFY(!login.state().error);
        QVERIFY(!login.state().codeSent);
    }

    // The two rows reach the refused backend by different steps: the code request fails on the
    // first click, and the reviewer fails on the second.
    void aRefusedBackendAddressIsShownInsteadOfNothing_data() {
        QTest::addColumn<QString>("email");
        QTest::newRow("code request") << QStringLiteral("ann@example.com");
        QTest::newRow("reviewer sign-in") << QStringLiteral("review@kelvora.example.com");
    }
    void aRefusedBackendAddressIsShownInsteadOfNothing() {
        QFETCH(QString, email);
        // Plain HTTP off this machine: start-up refuses the address and starts no client.
        struct Restore {
            QString url = core::config().backendUrl;
            ~Restore() { core::mutableConfig().backendUrl = url; }
        } restore;
        // The address is plain HTTP and not on this machine. Repo's client is cleared first, so
        // hasClient reflects only what startBackend decided.
        core::mutableConfig().backendUrl = QStringLiteral("http://203.0.113.7:8000");
        app::Repo::setClient(nullptr);
        testing::run(app::startBackend());
        QVERIFY(!app::Repo::hasClient());

        LoginScreen login;
        type(login.state().email, email);
        login.mainButton()->click();
        // The reviewer's first step makes no request, so it reaches the password step with no
        // error. The refusal appears only when the password is submitted.
        if (LoginScreen::isReviewer(email)) {
            QVERIFY(login.state().codeSent);
            QVERIFY(!login.state().error);
            type(login.state().code, QStringLiteral("long-Password-1"));
            login.mainButton()->click();
        }
        // No QTRY is used here: with no client, the refusal is set synchronously and busy never
        // stays on.
        QVERIFY(!login.state().busy);
        QCOMPARE(login.state().error.value_or(QString()),
                 QStringLiteral("Вход невозможен: адрес сервера должен начинаться с https://"));
        QVERIFY(login.errorLabel()->isVisibleTo(&login));
        QCOMPARE(login.errorLabel()->text(), *login.state().error);
        // The button stays enabled, so the user can try again once the address is corrected.
        QCOMPARE(login.mainButton()->isEnabled(), true);
    }

    void theEmailFieldHasTheKeyboardAtStart() {
        LoginScreen login;
        login.resize(400, 700);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QCOMPARE(login.focusWidget(), login.state().email->lineEdit());
    }

    // Walked with the keyboard alone: every stop on the way shows that it has the keyboard, the filled main
    // button too, not by a rim of its own colour.
    void everyTabStopShowsTheKeyboard() {
        // The toolkit style is applied first so that focus marks are drawn as in the app. The
        // window must be active, or no widget holds keyboard focus.
        kit::applyToolkitStyle(kit::style());
        LoginScreen login;
        login.resize(420, 760);
        login.show();
        login.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        const QList<QWidget*> stops = testing::tabStops(&login);
        QVERIFY(stops.contains(login.mainButton()));
        QVERIFY(stops.contains(login.findChild<kit::TextLabel*>("consentLink")));
        for (QWidget* w : stops) {
            if (w == login.state().email->lineEdit()) continue;  // the field draws its own focused outline
            QVERIFY2(testing::showsFocusMark(w), qPrintable(testing::describe(w)));
        }
    }

    // The mixed-case address still matches the configured reviewer address. The first click makes
    // no request and switches the second field to password echo; the password then goes out as a
    // password grant.
    void theReviewerSignsInWithAPassword() {
        fake_->addUser(QStringLiteral("review@kelvora.example.com"), QStringLiteral("long-Password-1"));
        app::AuthGate gate;
        auto* login = qobject_cast<LoginScreen*>(gate.current());
        type(login->state().email, QStringLiteral("Review@Kelvora.Example.com"));
        const int before = int(fake_->requests().size());
        login->mainButton()->click();
        QVERIFY(login->state().codeSent);
        QVERIFY(!login->state().busy);
        QCOMPARE(int(fake_->requests().size()), before);
        auto* code = login->state().code.data();
        QCOMPARE(code->lineEdit()->echoMode(), QLineEdit::Password);
        type(code, QStringLiteral("long-Password-1"));
        login->mainButton()->click();
        QTRY_VERIFY(qobject_cast<app::SignedIn*>(gate.current()));
        // The signed-in root goes on to read the profile: the sign-in is the last token request, not the last one.
        std::optional<fakes::LoggedRequest> signIn;
        for (const fakes::LoggedRequest& r : fake_->requests())
            if (r.path == QStringLiteral("/auth/v1/token")) signIn = r;
        QVERIFY(signIn);
        QCOMPARE(signIn->rawQuery, QByteArray("grant_type=password"));
        const auto body = QJsonDocument::fromJson(signIn->body).object();
        QCOMPARE(body.value("password").toString(), QStringLiteral("long-Password-1"));
    }

    // A wrong password gets the same message as a wrong emailed code.
    void aWrongReviewerPasswordIsAWrongCode() {
        fake_->addUser(QStringLiteral("review@kelvora.example.com"), QStringLiteral("secret"));
        LoginScreen login;
        type(login.state().email, QStringLiteral("review@kelvora.example.com"));
        login.send();
        type(login.state().code, QStringLiteral("nope"));
        login.verify();
        QTRY_VERIFY(!login.state().busy);
        QCOMPARE(login.state().error.value_or(QString()), QStringLiteral("Неверный или устаревший код"));
    }

    // The code "12" fails verification. "Изменить email" then returns to the first step: codeSent
    // is off, the email field is enabled and the code field is cleared. The previous error stays,
    // and the button text goes back to the first step's label.
    void changeEmailReturnsToTheFirstStep() {
        LoginScreen login;
        type(login.state().email, QStringLiteral("ann@example.com"));
        login.send();
        QTRY_VERIFY(!login.state().busy);
        type(login.state().code, QStringLiteral("12"));
        login.verify();
        QTRY_VERIFY(!login.state().busy);
        QVERIFY(login.state().error);
        login.changeEmailButton()->click();
        QVERIFY(!login.state().codeSent);
        QVERIFY(login.state().email->isEnabled());
        QCOMPARE(login.state().code->text(), QString());
        QCOMPARE(login.state().error.value_or(QString()), QStringLiteral("Неверный или устаревший код"));
        QCOMPARE(login.mainButton()->text(), QStringLiteral("Получить код"));
    }

    // The launcher is taken from the plugin registry. The address opened is the configured site
    // URL with "/privacy" appended.
    void theConsentLineOpensThePrivacyPage() {
        auto launcher = std::make_shared<FakeLauncher>();
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(launcher);
        core::mutableConfig().siteUrl = QStringLiteral("https://kelvora.example.com");
        LoginScreen login;
        auto* link = login.findChild<kit::TextLabel*>("consentLink");
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(launcher->opened, QList<QUrl>{QUrl("https://kelvora.example.com/privacy")});
    }

    // A real session is created first. Then the client and the backend are dropped, and the new
    // client points at port 9, where nothing answers. hasSession holding after initialize
    // therefore shows that the session came from storage alone.
    void aStoredSessionOpensTheSignedInRootWithoutNetwork() {
        testing::run(client_->auth().signInWithOtp("ann@example.com"));
        testing::run(client_->auth().verifyOtp("ann@example.com", fake_->lastCode("ann@example.com")));
        app::Repo::setClient(nullptr);
        client_.reset();
        fake_.reset();  // the backend is gone: nothing answers on its port any more
        client_ = std::make_unique<backend::Client>(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("test-anon-key"));
        client_->auth().setAutoRefresh(false);
        app::Repo::setClient(client_.get());
        // Same first host label, so the same session key: the session restores from the store alone.
        testing::run(client_->auth().initialize());
        QVERIFY(app::hasSession());
        app::AuthGate gate;
        QVERIFY(qobject_cast<app::SignedIn*>(gate.current()));
    }

    // QPointer lets the checks see whether the root or the home screen was deleted. After the
    // refresh, the 20 ms wait gives queued auth events time to reach the gate. Getting the same
    // root and the same home screen back shows that nothing was rebuilt. Sign-out switches to the
    // login screen synchronously.
    void theSignedInRootSurvivesRefreshesAndLeavesOnSignOut() {
        testing::run(client_->auth().signInWithOtp("ann@example.com"));
        testing::run(client_->auth().verifyOtp("ann@example.com", fake_->lastCode("ann@example.com")));
        // No profile can be read: counts as onboarded, so the home screen follows.
        QVERIFY(fake_->deleteRow("profiles", client_->auth().currentSession()->userId()));
        app::AuthGate gate;
        QPointer<QWidget> root = gate.current();
        QVERIFY(qobject_cast<app::SignedIn*>(root));
        QTRY_VERIFY(root->findChild<app::HomeScreen*>());
        QPointer<app::HomeScreen> home = root->findChild<app::HomeScreen*>();
        testing::run(client_->auth().refreshSession());
        QTest::qWait(20);
        QCOMPARE(gate.current(), root.data());
        QCOMPARE(root->findChild<app::HomeScreen*>(), home.data());
        testing::run(client_->auth().signOut());
        QVERIFY(qobject_cast<LoginScreen*>(gate.current()));
    }

    // The test waits for at least two profile reads, so the baseline is taken after the prefill.
    // It then picks the "other" role, moves to the next step and finishes the questionnaire.
    void aUserNotOnboardedSeesOnboardingFirst() {
        testing::run(client_->auth().signInWithOtp("ann@example.com"));
        testing::run(client_->auth().verifyOtp("ann@example.com", fake_->lastCode("ann@example.com")));
        app::AuthGate gate;
        auto* root = gate.current();
        QTRY_VERIFY(root->findChild<app::OnboardingScreen*>());
        auto* onboarding = root->findChild<app::OnboardingScreen*>();
        QVERIFY(!onboarding->editing());
        // The questionnaire reads the profile once for its prefill; finishing stores it and the home screen
        // follows without the root reading it again.
        QTRY_VERIFY(fake_->count("GET", "/rest/v1/profiles") >= 2);
        onboarding->roleCard("other")->click();
        onboarding->nextButton()->click();
        const int reads = fake_->count("GET", "/rest/v1/profiles");
        onboarding->doneButton()->click();
        QTRY_VERIFY(root->findChild<app::HomeScreen*>());
        // After the finish only saveOnboarding's own reload and the Today tab's reload at its start read it.
        QTRY_COMPARE(fake_->count("GET", "/rest/v1/profiles"), reads + 2);
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test. The moc include
// is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(LoginScreenTest)
#include "test_login_screen.moc"
