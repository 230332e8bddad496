#pragma once
// The notification settings: which kinds of notice are on and at which hours the morning notices and the
// evening-before reminders come. The page keeps no state of its own: it shows the published settings and hands
// every change to the notification service, which stores it, publishes it and plans the reminders again.
#include "app/data/records/models.h"
#include "kit/navigator.h"

#include <QMap>

class QComboBox;

namespace kit {
class Switch;
}

namespace app {

class NotificationsScreen : public kit::Page {
    Q_OBJECT
public:
    // The settings a switch of the page stands for, by name.
    enum class Kind { Ready, Tests, Meetings, Deadlines, Digest };

    explicit NotificationsScreen(QWidget* parent = nullptr);

    // The controls (tests, screenshots).
    [[nodiscard]] kit::Switch* toggle(Kind k) const { return switches_.value(k); }
    [[nodiscard]] QComboBox* morningHours() const { return morning_; }
    [[nodiscard]] QComboBox* eveningHours() const { return evening_; }

private:
    // Shows a settings record without reporting it back as a change.
    void sync(const NotifSettings& s);
    // Changes one field of the settings in force and saves them, without waiting.
    void change(const std::function<void(NotifSettings&)>& edit);
    QComboBox* hourBox(const QList<int>& hours, const char* name);

    QMap<Kind, kit::Switch*> switches_;
    QComboBox* morning_ = nullptr;
    QComboBox* evening_ = nullptr;
};

}  // namespace app
