#pragma once
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace kit {
class Button;
class TextField;
class TextLabel;
}  // namespace kit

namespace app {

// The state of the login screen: the two fields, the step, the running request and the error under the fields.
struct LoginScreenState {
    QPointer<kit::TextField> email;
    QPointer<kit::TextField> code;
    bool codeSent = false;
    bool busy = false;
    std::optional<QString> error;
};

// Sign-in by a one-time code sent by e-mail; the configured reviewer address signs in with a password typed into
// the code field. The screen never navigates: the root gate replaces it when a session starts.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);

    [[nodiscard]] const LoginScreenState& state() const { return s_; }
    // Requests the code (or, for the reviewer address, goes straight to the code step).
    void send();
    // Verifies the code, or signs the reviewer in with the code field's text as the password.
    void verify();
    // "Изменить email": back to the e-mail step with an empty code field; the error stays.
    void changeEmail();
    // Opens the product site's privacy page with the default handler (the settings screen uses it too).
    static void openPrivacy();
    // Whether an address (trimmed, any case) is the configured reviewer address.
    static bool isReviewer(const QString& email);

    [[nodiscard]] kit::Button* mainButton() const { return button_; }
    [[nodiscard]] kit::Button* changeEmailButton() const { return change_; }
    [[nodiscard]] kit::TextLabel* errorLabel() const { return errorLabel_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    static QCoro::Task<> sendTask(QPointer<LoginScreen> self, QString email);
    static QCoro::Task<> verifyTask(QPointer<LoginScreen> self, QString email, QString code);
    // What the code field takes: the six digits of the e-mailed code, or the reviewer's password.
    enum class CodeField { Code, Password };
    void buildCodeField(CodeField kind);
    void refresh();

    LoginScreenState s_;
    QVBoxLayout* column_ = nullptr;
    int codeIndex_ = 0;
    kit::TextLabel* errorLabel_ = nullptr;
    kit::Button* button_ = nullptr;
    kit::Button* change_ = nullptr;
    // The address of the code step: the one the code was requested for (or the reviewer's, as typed).
    QString sentTo_;
    bool shownOnce_ = false;
};

}  // namespace app
