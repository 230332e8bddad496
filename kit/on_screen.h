#pragma once
#include "core/observable.h"

#include <functional>

class QObject;

namespace kit {

// Whether any window of the application can be seen: shown, not minimised, not taken off the screen by the window
// system and, on X11, not wholly covered by other windows. What moves only to please the eye (a breathing orb, a
// spinner) runs while this holds, so a minimised or covered window wakes the process for nothing.
core::Observable<bool>& onScreen();

// A shared clock for looping animations: each client ticks on the multiples of its own interval on one clock, so
// the clients due together tick in one pass of the event loop and Qt paints all of them in one repaint and one
// flush, and one timer wakes the process only when some client is due. No timer runs while no window is on screen.
// A client is known by its QObject; it leaves when it is destroyed or removed.
class Ticker {
public:
    static void add(QObject* client, int intervalMs, std::function<void()> tick);
    static void remove(QObject* client);
    // Whether the client is on a clock that is ticking now.
    [[nodiscard]] static bool ticking(const QObject* client);
};

}  // namespace kit
