/*
 * Builds a two-step e-mail sign-in screen in one centred, scrolling column: first the address,
 * then a code field that appears under it. All widget state comes from `s_`. Each action changes
 * `s_` and then calls `refresh()`, which sets what is enabled, visible and written. `send()`
 * either goes straight to the code step for the reviewer address or starts `sendTask`. `verify()`
 * starts `verifyTask` with the address kept in `sentTo_`. The code field does not exist until the
 * first code step; `buildCodeField` creates it and inserts it at `codeIndex_`. Both tasks hold the
 * screen only through a `QPointer` and stop if it was destroyed while they waited.
 */
#include "app/login/login_screen.h"

#include "app/data/repo/repo.h"
#include "app/login/login_style.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "backend/errors.h"
#include "backend/transport.h"
#include "core/config.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/style.h"
#include "kit/text.h"
#include "plugins/url_launcher.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

// Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own.
Q_LOGGING_CATEGORY(lcLogin, "kelvora.login", QtCriticalMsg)

using namespace login_style;

namespace {

// The consent line: muted text that wraps and opens the privacy page when clicked.
class ConsentLink : public kit::TextLabel {
public:
    // The muted style and the caller's click action are fixed here. The line keeps no state of its
    // own beyond the callback.
    ConsentLink(const QString& text, std::function<void()> onClick)
        : kit::TextLabel(text, kit::text(kConsentPx, 400, kit::Role::Muted)), onClick_(std::move(onClick)) {
        setAlignment(Qt::AlignHCenter);
        setCursor(Qt::PointingHandCursor);
        // Tab focus lets a keyboard user reach the line, so that `keyPressEvent` below can
        // activate it.
        setFocusPolicy(Qt::TabFocus);
        setObjectName(QStringLiteral("consentLink"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The action fires only when the button is released inside the label, so a press dragged
        // off the line does nothing.
        if (rect().contains(e->position().toPoint())) onClick_();
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Return, Enter and Space act as a click; any other key goes to the base label unchanged.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) onClick_();
        else kit::TextLabel::keyPressEvent(e);
    }

private:
    std::function<void()> onClick_;
};

// Why nothing can be sent, when nothing can. Start-up starts no backend client for an address that would carry
// tokens in the clear (plain HTTP off this machine); without this the button would only stop being busy.
std::optional<QString> cannotReachBackend() {
    // With a backend client there is nothing to explain, and `nullopt` lets the caller go on.
    if (Repo::hasClient()) return std::nullopt;
    // An address that is neither secure nor loopback gets the message asking for https; any other
    // missing client gets the generic no-connection message.
    if (!backend::isSecureOrLoopback(QUrl(core::config().backendUrl)))
        return QStringLiteral("Вход невозможен: адрес сервера должен начинаться с https://");
    return QStringLiteral("Вход невозможен: нет связи с сервером");
}

}  // namespace

bool LoginScreen::isReviewer(const QString& email) {
    const QString reviewer = core::config().reviewerEmail.trimmed().toLower();
    return !reviewer.isEmpty() && email.trimmed().toLower() == reviewer;
}

void LoginScreen::openPrivacy() {
    // Without a URL launcher nothing happens; the page is the site URL with "/privacy" appended.
    if (auto launcher = plugins::urlLauncher()) launcher->launch(QUrl(core::config().siteUrl + QStringLiteral("/privacy")));
}

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The page centres a body whose width is capped at `kColumnMaxWidth`, and the whole page
    // scrolls when the window is too short.
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    body->setMaximumWidth(kColumnMaxWidth);
    centre->addWidget(body);
    outer->addWidget(pageScroll({}, page));

    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(kColumnPadding, kColumnPadding, kColumnPadding, kColumnPadding);
    column_->setSpacing(0);
    // This stretch and the one after the consent line share the spare height, which centres the
    // column vertically.
    column_->addStretch(1);

    auto* orb = new OrviOrb(kOrbSize, {.glow = true});
    column_->addWidget(orb, 0, Qt::AlignHCenter);
    column_->addSpacing(kAfterOrb);

    auto* title = new kit::TextLabel(QStringLiteral("Келвора"), kit::display(kTitlePx));
    title->setAlignment(Qt::AlignHCenter);
    column_->addWidget(title);
    column_->addSpacing(kAfterTitle);
    auto* lead = new kit::TextLabel(QStringLiteral("Орви запишет встречу, звонок или лекцию,\nрасшифрует и выделит главное"),
                                    kit::text(kLeadPx, 400, kit::Role::Muted, kLeadLineHeight));
    lead->setAlignment(Qt::AlignHCenter);
    column_->addWidget(lead);
    column_->addSpacing(kAfterLead);

    kit::TextField::Options emailOptions;
    emailOptions.hint = QStringLiteral("Email");
    emailOptions.iconName = QStringLiteral("mail_outline_rounded");
    s_.email = new kit::TextField(emailOptions);
    s_.email->setObjectName(QStringLiteral("emailField"));
    s_.email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Pressing Enter in the address field requests the code, just as the main button does.
    connect(s_.email, &kit::TextField::submitted, this, [this] { send(); });
    column_->addWidget(s_.email);
    column_->addSpacing(kAfterFields);
    // This records the layout position just after the address field's spacing. The code field is
    // later inserted there, above the error label.
    codeIndex_ = column_->count();

    errorLabel_ = new kit::TextLabel(QString(), kit::text(kErrorPx, kErrorWeight, QColor::fromRgba(kErrorRed)));
    errorLabel_->setObjectName(QStringLiteral("loginError"));
    column_->addWidget(errorLabel_);
    column_->addSpacing(kAfterError);

    button_ = new kit::Button(QStringLiteral("Получить код"));
    button_->setObjectName(QStringLiteral("loginButton"));
    button_->setHeight(kButtonHeight);
    // The one button serves both steps: before a code is sent it requests one, after that it
    // verifies.
    connect(button_, &QAbstractButton::clicked, this, [this] { s_.codeSent ? verify() : send(); });
    column_->addWidget(button_);
    column_->addSpacing(kAfterButton);

    change_ = new kit::Button(QStringLiteral("Изменить email"), kit::Button::Kind::Text);
    change_->setObjectName(QStringLiteral("changeEmail"));
    connect(change_, &QAbstractButton::clicked, this, &LoginScreen::changeEmail);
    column_->addWidget(change_, 0, Qt::AlignHCenter);
    column_->addSpacing(kAfterChangeEmail);

    column_->addWidget(new ConsentLink(QStringLiteral("Продолжая, вы принимаете политику конфиденциальности и соглашаетесь на "
                                                      "обработку персональных данных, включая передачу текста расшифровок "
                                                      "ИИ-сервису за рубежом"),
                                       [] { openPrivacy(); }));
    column_->addStretch(1);
    // With the initial state this hides the error and the change-email button and enables the
    // address field.
    refresh();
}

// The old code field is deleted later rather than reused, so going back and sending again builds a
// fresh field of the right kind without stacking a second one.
void LoginScreen::buildCodeField(CodeField kind) {
    if (s_.code) s_.code->deleteLater();
    kit::TextField::Options o;
    o.hint = QStringLiteral("Код из письма");
    o.iconName = QStringLiteral("pin_rounded");
    const bool password = kind == CodeField::Password;
    if (password) {
        // The reviewer types a password here: masked, and not cut to six characters.
        o.password = true;
    } else {
        // A normal code is limited to six characters and shows a counter.
        o.maxLength = 6;
        o.counter = true;
    }
    s_.code = new kit::TextField(o);
    s_.code->setObjectName(QStringLiteral("codeField"));
    // Password input asks the keyboard for hidden, sensitive entry; a code asks for digits only.
    s_.code->lineEdit()->setInputMethodHints(password ? Qt::ImhHiddenText | Qt::ImhSensitiveData : Qt::ImhDigitsOnly);
    connect(s_.code, &kit::TextField::submitted, this, [this] { verify(); });
    column_->insertWidget(codeIndex_, s_.code);
}

// Derives every widget from `s_`. Callers mutate `s_` first and must call this afterwards, or the
// screen shows stale state.
void LoginScreen::refresh() {
    // The address may not change under a request for it: the code goes to the address that was asked for.
    s_.email->setEnabled(!s_.codeSent && !s_.busy);
    // The code field may not exist yet; it is shown only in the code step.
    if (s_.code) s_.code->setVisible(s_.codeSent);
    errorLabel_->setText(s_.error.value_or(QString()));
    errorLabel_->setVisible(s_.error.has_value());
    button_->setBusy(s_.busy);
    button_->setEnabled(!s_.busy);
    button_->setText(s_.codeSent ? QStringLiteral("Войти") : QStringLiteral("Получить код"));
    change_->setVisible(s_.codeSent);
}

void LoginScreen::send() {
    // This guard stops Enter and a click from starting two requests at once.
    if (s_.busy) return;
    const QString email = s_.email->text().trimmed();
    // The only check on the address is that it contains '@'.
    if (!email.contains(QLatin1Char('@'))) {
        s_.error = QStringLiteral("Введите email");
        refresh();
        return;
    }
    s_.busy = true;
    s_.error.reset();
    // The reviewer address sends no request: the screen goes straight to a password field, and
    // busy ends within this call.
    if (isReviewer(email)) {
        buildCodeField(CodeField::Password);
        s_.codeSent = true;
        sentTo_ = email;
        s_.busy = false;
        refresh();
        s_.code->focusInput();
        return;
    }
    // Checked before anything is sent, so the user sees why instead of a busy button that silently
    // stops.
    if (const auto why = cannotReachBackend()) {
        s_.error = why;
        s_.busy = false;
        refresh();
        return;
    }
    // Shows the busy button and the disabled address field before the request starts.
    refresh();
    core::launch(this, sendTask(this, email), {});
}

// Static, and holding the screen only through `self`. The request outcome is recorded first, and
// the screen is touched only after the check that it still exists.
QCoro::Task<> LoginScreen::sendTask(QPointer<LoginScreen> self, QString email) {
    std::optional<QString> refusal;
    bool sent = false;
    try {
        co_await Repo::sb().auth().signInWithOtp(email, backend::AuthClient::NewAccount::Allowed);
        sent = true;
    } catch (const backend::AuthError& e) {
        // The server's refusal text is shown as it is. Any other failure leaves `refusal` empty,
        // so no error text appears.
        refusal = e.message();
    } catch (...) {
        // Any other failure (no network and the like) only ends the busy state.
        qCWarning(lcLogin) << "code request failed:" << core::errorText(std::current_exception());
    }
    if (!self) co_return;
    // Only a successful request creates the code field and fixes the address that verification
    // will use.
    if (sent) {
        self->buildCodeField(CodeField::Code);
        self->s_.codeSent = true;
        self->sentTo_ = email;
    }
    if (refusal) self->s_.error = refusal;
    self->s_.busy = false;
    self->refresh();
    if (sent && self->s_.code) self->s_.code->focusInput();
    // The field was disabled under the request and lost the keyboard: it gets it back for a correction.
    else self->s_.email->focusInput();
}

void LoginScreen::verify() {
    // Does nothing while a request runs or before any code field exists.
    if (s_.busy || !s_.code) return;
    // When the backend is reachable this resets the error to `nullopt`, which clears an error left
    // over from before.
    s_.error = cannotReachBackend();
    if (s_.error) {
        refresh();
        return;
    }
    s_.busy = true;
    refresh();
    // The address the code was sent to, not whatever the field holds now.
    core::launch(this, verifyTask(this, sentTo_, s_.code->text().trimmed()), {});
}

QCoro::Task<> LoginScreen::verifyTask(QPointer<LoginScreen> self, QString email, QString code) {
    bool refused = false;
    try {
        // The reviewer's code field holds a password, so it goes to password sign-in; everyone
        // else's code goes to one-time-code verification.
        if (isReviewer(email)) co_await Repo::sb().auth().signInWithPassword(email, code);
        else co_await Repo::sb().auth().verifyOtp(email, code);
    } catch (const backend::AuthError&) {
        refused = true;
    } catch (...) {
        // As for the code request: only the busy state ends.
        qCWarning(lcLogin) << "sign-in failed:" << core::errorText(std::current_exception());
    }
    if (!self) co_return;
    // Every `AuthError` gets the same fixed message, whatever the server's reason. Other failures
    // only end busy.
    if (refused) self->s_.error = QStringLiteral("Неверный или устаревший код");
    self->s_.busy = false;
    self->refresh();
}

void LoginScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The address is the first thing to type: the field has the keyboard as soon as the screen shows.
    if (!shownOnce_ && !s_.codeSent) s_.email->focusInput();
    shownOnce_ = true;
}

void LoginScreen::changeEmail() {
    // `sentTo_` and the error stay as they are. The code field stays built but is hidden, and the
    // next `send()` replaces it.
    s_.codeSent = false;
    if (s_.code) s_.code->setText(QString());
    refresh();
}

}  // namespace app
