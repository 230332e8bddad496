#pragma once
#include <QDateTime>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

namespace core {

// Time and waits come from here, so tests of retries and schedules can run instantly.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
    // Suspends the caller for the given time (the real clock uses a timer on the event loop).
    virtual QCoro::Task<> delay(std::chrono::milliseconds ms) = 0;
};

// The process-wide clock; the real one until a test installs another.
Clock& clock();
// Installs a clock (not owned) or, with nullptr, the real one again.
void setClock(Clock* c);

inline QDateTime now() { return clock().now(); }
inline QCoro::Task<> delay(std::chrono::milliseconds ms) { return clock().delay(ms); }

// A clock for tests: its time moves only when told to, and each wait advances it by the waited time at once.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 1, 15), QTime(10, 0)));
    [[nodiscard]] QDateTime now() const override { return now_; }
    QCoro::Task<> delay(std::chrono::milliseconds ms) override;
    void advance(std::chrono::milliseconds ms) { now_ = now_.addMSecs(ms.count()); }
    void setNow(QDateTime t) { now_ = std::move(t); }
    // Every wait asked for, in order.
    std::vector<std::chrono::milliseconds> waits;

private:
    QDateTime now_;
};

}  // namespace core
