#pragma once
#include <QPointer>
#include <QStackedLayout>
#include <QWidget>

namespace app {

// Chooses the login screen while there is no session, otherwise the signed-in root.
class AuthGate : public QWidget {
    Q_OBJECT
public:
    explicit AuthGate(QWidget* parent = nullptr);
    void rebuild();

private:
    QStackedLayout* stack_;
    QPointer<QWidget> current_;
};

}  // namespace app
