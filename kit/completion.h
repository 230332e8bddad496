#pragma once
// A one-shot result that a coroutine can await: resolved once, by whoever holds a copy. The waiter is resumed on
// the next turn of the event loop, never inside resolve(), so the resolving code (a pop, a close) finishes first.
#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>

namespace kit {

template <typename T>
class Completion {
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    void resolve(T v) const {
        if (s_->value) return;
        s_->value = std::move(v);
        if (auto h = std::exchange(s_->waiter, {})) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }
    [[nodiscard]] bool resolved() const { return s_->value.has_value(); }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> s;
            bool await_ready() const noexcept { return s->value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) noexcept { s->waiter = h; }
            T await_resume() { return *s->value; }
        };
        return Awaiter{s_};
    }

private:
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

}  // namespace kit
