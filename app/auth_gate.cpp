#include "app/auth_gate.h"

#include "app/startup.h"

#include <QLabel>

namespace app {

AuthGate::AuthGate(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) { rebuild(); }

void AuthGate::rebuild() {
    if (current_) current_->deleteLater();
    // The login screen and the signed-in root arrive with the backend client.
    auto* page = new QLabel(hasSession() ? QStringLiteral("Келвора") : QStringLiteral("Вход"));
    page->setAlignment(Qt::AlignCenter);
    current_ = page;
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
}

}  // namespace app
