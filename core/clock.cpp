#include "core/clock.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace core {
namespace {

class RealClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QCoro::Task<> delay(std::chrono::milliseconds ms) override {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        co_await timer;
    }
};

RealClock realClock;
Clock* current = &realClock;

}  // namespace

Clock& clock() { return *current; }
void setClock(Clock* c) { current = c ? c : &realClock; }

ManualClock::ManualClock(QDateTime start) : now_(std::move(start)) {}

QCoro::Task<> ManualClock::delay(std::chrono::milliseconds ms) {
    waits.push_back(ms);
    advance(ms);
    // Still yield once to the event loop, so a loop of waits cannot starve everything else.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

}  // namespace core
