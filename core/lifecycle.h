#pragma once
#include "core/observable.h"

namespace core {

// Whether the application is in front, and a hook on its return there. The real source follows the toolkit's
// application state; tests set it by hand.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    static Lifecycle& instance();
    [[nodiscard]] bool inFront() const { return inFront_.value(); }
    Observable<bool>& inFrontValue() { return inFront_; }
    // Tests and the toolkit bridge call this; a change from false to true emits resumed().
    void setInFront(bool v);
    // Follows QGuiApplication's application state from now on.
    void followApplication();
signals:
    void resumed();

private:
    Lifecycle();
    Observable<bool> inFront_{true};
};

}  // namespace core
