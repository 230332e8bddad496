#include "kit/on_screen.h"

#include <QAbstractNativeEventFilter>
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
    int ms;
    std::function<void()> tick;
    int every = 1;  // steps of the shared timer per tick of this client
    int count = 0;
};

// One timer for every client: it steps at the shortest interval asked for, and a client of a longer one ticks on
// every few of its steps, so a spinner's step and an orb's fall in the same pass and share one repaint.
class Clocks : public QObject {
public:
    static Clocks& instance() {
        static Clocks c;
        return c;
    }

    void add(QObject* who, int ms, std::function<void()> tick) {
        clients_.removeIf([who](const Client& c) { return c.who == who || !c.who; });
        clients_.append({who, std::max(1, ms), std::move(tick)});
        retime();
    }

    void remove(QObject* who) {
        if (clients_.removeIf([who](const Client& c) { return c.who == who || !c.who; })) retime();
    }

    [[nodiscard]] bool ticking(const QObject* who) const {
        if (!timer_.isActive()) return false;
        return std::any_of(clients_.cbegin(), clients_.cend(), [who](const Client& c) { return c.who == who; });
    }

private:
    Clocks() {
        connect(&timer_, &QTimer::timeout, this, &Clocks::fire);
        onScreen().subscribe(this, [this](bool) { sync(); });
    }

    void retime() {
        int step = 0;
        for (const Client& c : std::as_const(clients_)) step = step ? std::min(step, c.ms) : c.ms;
        for (Client& c : clients_) c.every = step ? std::max(1, int(std::lround(double(c.ms) / step))) : 1;
        if (step && timer_.interval() != step) timer_.setInterval(step);
        sync();
    }

    void sync() {
        const bool run = !clients_.isEmpty() && onScreen().value();
        if (run && !timer_.isActive()) timer_.start();
        if (!run) timer_.stop();
    }

    void fire() {
        // A tick may add or remove clients: the ones due are picked first, then served.
        QList<std::pair<QPointer<QObject>, std::function<void()>>> due;
        bool gone = false;
        for (Client& c : clients_) {
            if (!c.who) {
                gone = true;
                continue;
            }
            if (++c.count >= c.every) {
                c.count = 0;
                due.append({c.who, c.tick});
            }
        }
        for (const auto& [who, tick] : due)
            if (who) tick();
        if (gone) remove(nullptr);
    }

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
