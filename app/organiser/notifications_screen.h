#pragma once
// The notification settings: which kinds of notice are on and at which hours the morning notices and the
// evening-before reminders come. The page keeps no state of its own: it shows the published settings and hands
// every change to the notification service, which stores it, publishes it and plans the reminders again.
#include "app/data/notify/notif_settings.h"
#include "kit/drop_down.h"
#include "kit/navigator.h"

#include <QMap>

namespace kit {
class Switch;
}

namespace app {

// A drop-down of whole hours.
class HourBox : public kit::DropDown {
    Q_OBJECT
public:
    explicit HourBox(const QList<int>& hours, QWidget* parent = nullptr);
    // Shows the hour (adding it in its place when it is not offered) without reporting a change.
    void showHour(int hour);
    [[nodiscard]] static QString text(int hour);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
};

class NotificationsScreen : public kit::Page {
    Q_OBJECT
public:
    // The settings a switch of the page stands for, by name.
    enum class Kind { Ready, Tests, Meetings, Deadlines, Digest };

    explicit NotificationsScreen(QWidget* parent = nullptr);

    // The controls (tests, screenshots).
    [[nodiscard]] kit::Switch* toggle(Kind k) const { return switches_.value(k); }
    [[nodiscard]] HourBox* morningHours() const { return morning_; }
    [[nodiscard]] HourBox* eveningHours() const { return evening_; }

private:
    // Shows a settings record without reporting it back as a change.
    void sync(const NotifSettings& s);
    // Changes one field of the settings in force and saves them, without waiting.
    void change(const std::function<void(NotifSettings&)>& edit);

    QMap<Kind, kit::Switch*> switches_;
    HourBox* morning_ = nullptr;
    HourBox* evening_ = nullptr;
};

}  // namespace app
