#pragma once
#include <QObject>
#include <functional>
#include <utility>

namespace core {

// Non-template base, so the change signal can be a Qt signal and every subscription can name a context object
// whose destruction ends it.
class ObservableBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// A process-wide observable value. Reads and writes happen on the UI thread.
template <typename T>
class Observable : public ObservableBase {
public:
    explicit Observable(T initial = T{}) : value_(std::move(initial)) {}

    [[nodiscard]] const T& value() const { return value_; }
    const T& operator()() const { return value_; }

    // Publishes the new value and notifies subscribers, also when it equals the old one (as a value notifier
    // that is assigned a fresh object would).
    void set(T v) {
        value_ = std::move(v);
        emit changed();
    }

    // Publishes only when the value differs.
    template <typename U = T>
    auto setIfChanged(U&& v) -> decltype(std::declval<const T&>() == std::declval<const U&>(), void()) {
        if (value_ == v) return;
        set(std::forward<U>(v));
    }

    // Calls fn with the new value on every change while context lives.
    QMetaObject::Connection subscribe(QObject* context, std::function<void(const T&)> fn) {
        return QObject::connect(this, &ObservableBase::changed, context, [this, fn = std::move(fn)] { fn(value_); });
    }

private:
    T value_;
};

}  // namespace core
