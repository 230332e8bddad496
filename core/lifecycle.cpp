/*
 * Keeps the in-front flag in step with the toolkit: setInFront publishes only real changes, and
 * followApplication seeds the flag from the current state before tracking each later state change.
 */
#include "core/lifecycle.h"

#include <QGuiApplication>

namespace core {

Lifecycle& Lifecycle::instance() {
    static Lifecycle l;
    return l;
}

Lifecycle::Lifecycle() = default;

void Lifecycle::setInFront(bool v) {
    const bool was = inFront_.value();
    if (was == v) return;
    inFront_.set(v);
    if (v) emit resumed();
}

void Lifecycle::followApplication() {
    // Without a GUI application object the flag keeps its last value and nothing is connected.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    setInFront(app->applicationState() == Qt::ApplicationActive);
    QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState s) { setInFront(s == Qt::ApplicationActive); });
}

}  // namespace core
