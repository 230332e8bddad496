#pragma once
// What the user chose to be told about, and at which hours.

namespace app {

// The seven notification settings (kept in preferences by the notifications service).
struct NotifSettings {
    bool ready = true;
    bool tests = true;
    bool meetings = true;
    bool deadlines = true;
    bool digest = false;
    int morningHour = 8;
    int eveningHour = 19;
};

}  // namespace app
