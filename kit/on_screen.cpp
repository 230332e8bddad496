#include "kit/on_screen.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <set>

#if KIT_X11_VISIBILITY
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace kit {
namespace {

// Follows the application's top-level windows. Qt tells of a window shown, hidden, minimised or taken off the
// screen (an expose that leaves it unexposed); on X11 a window that others cover wholly stays exposed in Qt's eyes,
// so the window system's visibility notices are asked for and read here as well.
class ScreenWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit ScreenWatch(core::Observable<bool>& value) : value_(value) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app) return;  // no windows at all: nothing is held back
        app->installEventFilter(this);
        app->installNativeEventFilter(this);
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            connect(w, &QWindow::windowStateChanged, this, &ScreenWatch::changed, Qt::UniqueConnection);
            askForVisibility(w);
        }
        update();
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWindowType()) return false;
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Expose:
        case QEvent::WindowStateChange:
        case QEvent::PlatformSurface:
            break;
        default:
            return false;
        }
        auto* w = static_cast<QWindow*>(o);
        // A state set by the program (minimised) may reach the window without an event, when no window manager
        // answers it: its signal tells.
        connect(w, &QWindow::windowStateChanged, this, &ScreenWatch::changed, Qt::UniqueConnection);
        if (e->type() == QEvent::PlatformSurface) askForVisibility(w);
        if (e->type() == QEvent::Expose) {
            if (w->isExposed()) unexposed_.erase(w);
            else unexposed_.insert(w);
        }
        // A window being hidden still counts as visible while its hide event is sent.
        update(e->type() == QEvent::Hide ? w : nullptr);
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
#if KIT_X11_VISIBILITY
        if (type != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
        const auto* v = static_cast<const xcb_visibility_notify_event_t*>(message);
        if (v->state == XCB_VISIBILITY_FULLY_OBSCURED) covered_.insert(v->window);
        else covered_.erase(v->window);
        update();
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false;
    }

private:
    void changed() { update(); }

    // Adds visibility notices to the events the window already asks the X server for.
    void askForVisibility(QWindow* w) {
#if KIT_X11_VISIBILITY
        if (!w->handle() || w->parent()) return;
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return;
        xcb_connection_t* c = x11->connection();
        const auto id = xcb_window_t(w->winId());
        if (asked_.count(id)) return;
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
        if (!reply) return;
        const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        std::free(reply);
        xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        asked_.insert(id);
#else
        Q_UNUSED(w);
#endif
    }

    [[nodiscard]] bool seen(QWindow* w) const {
        if (!w->isVisible() || w->parent()) return false;
        // Tooltips and popups come and go with a window that is seen already.
        if (w->type() == Qt::ToolTip || w->type() == Qt::Popup) return false;
        if (w->windowStates() & Qt::WindowMinimized) return false;
        if (unexposed_.count(w)) return false;
        return !(w->handle() && covered_.count(quintptr(w->winId())));
    }

    void update(QWindow* leaving = nullptr) {
        if (leaving) unexposed_.erase(leaving);
        bool any = false;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w != leaving && seen(w)) any = true;
        value_.setIfChanged(any);
    }

    core::Observable<bool>& value_;
    std::set<QWindow*> unexposed_;
    std::set<quintptr> covered_;
    std::set<quintptr> asked_;
};

struct Client {
    QPointer<QObject> who;
    qint64 ms;
    std::function<void()> tick;
    qint64 due = 0;  // on the shared clock
};

// One timer for every client, and it wakes only when one is due. Each client ticks on the multiples of its own
// interval on one shared clock, so clients whose intervals are multiples of one another (an orb's 200 ms, a
// spinner's 50 ms) fall due in the same pass and share one repaint, and a slow client costs no wake-ups between its
// own ticks.
class Clocks : public QObject {
public:
    static Clocks& instance() {
        static Clocks c;
        return c;
    }

    void add(QObject* who, int ms, std::function<void()> tick) {
        clients_.removeIf([who](const Client& c) { return c.who == who || !c.who; });
        Client c{who, std::max(1, ms), std::move(tick)};
        c.due = nextMultiple(c.ms);
        clients_.append(std::move(c));
        schedule();
    }

    void remove(QObject* who) {
        if (clients_.removeIf([who](const Client& c) { return c.who == who || !c.who; })) schedule();
    }

    [[nodiscard]] bool ticking(const QObject* who) const {
        if (!timer_.isActive()) return false;
        return std::any_of(clients_.cbegin(), clients_.cend(), [who](const Client& c) { return c.who == who; });
    }

private:
    Clocks() {
        clock_.start();
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Clocks::fire);
        onScreen().subscribe(this, [this](bool) { schedule(); });
    }

    [[nodiscard]] qint64 nextMultiple(qint64 ms) const { return (clock_.elapsed() / ms + 1) * ms; }

    void schedule() {
        if (clients_.isEmpty() || !onScreen().value()) {
            timer_.stop();
            return;
        }
        // Back on screen after a pause, a client carries on from its next multiple rather than catching up.
        const qint64 now = clock_.elapsed();
        qint64 next = -1;
        for (Client& c : clients_) {
            if (c.due + c.ms <= now) c.due = nextMultiple(c.ms);
            next = next < 0 ? c.due : std::min(next, c.due);
        }
        timer_.start(int(std::max<qint64>(0, next - now)));
    }

    void fire() {
        // A tick may add or remove clients: the ones due are picked first, then served. A client due within a
        // millisecond or two ticks now rather than waking the process again for it.
        const qint64 now = clock_.elapsed() + kEarlyMs;
        QList<std::pair<QPointer<QObject>, std::function<void()>>> due;
        bool gone = false;
        for (Client& c : clients_) {
            if (!c.who) {
                gone = true;
                continue;
            }
            if (c.due <= now) {
                c.due = (now / c.ms + 1) * c.ms;
                due.append({c.who, c.tick});
            }
        }
        for (const auto& [who, tick] : due)
            if (who) tick();
        if (gone) clients_.removeIf([](const Client& c) { return !c.who; });
        schedule();
    }

    static constexpr qint64 kEarlyMs = 2;
    QElapsedTimer clock_;
    QTimer timer_;
    QList<Client> clients_;
};

}  // namespace

core::Observable<bool>& onScreen() {
    static core::Observable<bool> value{true};
    static ScreenWatch* watch = new ScreenWatch(value);  // lives as long as the process
    Q_UNUSED(watch);
    return value;
}

void Ticker::add(QObject* client, int intervalMs, std::function<void()> tick) {
    Clocks::instance().add(client, intervalMs, std::move(tick));
}

void Ticker::remove(QObject* client) { Clocks::instance().remove(client); }

bool Ticker::ticking(const QObject* client) { return Clocks::instance().ticking(client); }

}  // namespace kit
