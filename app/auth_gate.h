#pragma once
#include <QPointer>
#include <QStackedLayout>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// The signed-in root: reads once whether the user is onboarded, then shows onboarding or the home screen. It is
// kept across token refreshes, so the profile is not read again and the home screen keeps its state.
class SignedIn : public QWidget {
    Q_OBJECT
public:
    explicit SignedIn(QWidget* parent = nullptr);
    // Starts loading the shelves (not waited for, a failure ignored) and answers the profile's onboarded flag;
    // a profile that cannot be read counts as onboarded.
    static QCoro::Task<bool> load();
    // The answer once it has arrived.
    [[nodiscard]] std::optional<bool> onboarded() const { return onboarded_; }

private:
    // What follows the sign-in: onboarding until the profile says it is done, then the home screen.
    enum class Stage { Onboarding, Home };
    void showStage(Stage stage);
    QStackedLayout* stack_;
    std::optional<bool> onboarded_;
    QPointer<QWidget> page_;
};

// Chooses the login screen while there is no session, otherwise the signed-in root; rebuilt on every
// authentication event of the backend client.
class AuthGate : public QWidget {
    Q_OBJECT
public:
    explicit AuthGate(QWidget* parent = nullptr);
    void rebuild();
    [[nodiscard]] QWidget* current() const { return current_; }

private:
    QStackedLayout* stack_;
    QPointer<QWidget> current_;
};

}  // namespace app
