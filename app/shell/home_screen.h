#pragma once
// The main screen of a signed-in, onboarded user: the six tabs in the phone layout (bottom bar) below 1100
// logical pixels of window width, in the three-pane desktop layout from 1100 up; and the duties that run while the
// user is signed in: the activity ping, resumed uploads, the outbox, the live watches of recordings, tasks and
// support, reminder planning, the update check, opening a tapped notice's target, and announcing a finished
// summary or a support reply.
#include "app/data/records/models.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "kit/navigator.h"

class QStackedWidget;

namespace app {

class DeskLayout;
class DeskRecBar;
class DeskSidebar;
class GlassNav;
class LiveSubscription;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);
    ~HomeScreen() override;

    // The steps of the start-up as they were started, in order (for tests and diagnostics).
    [[nodiscard]] const QStringList& startupSteps() const { return steps_; }

    [[nodiscard]] bool wide() const { return _wide; }
    [[nodiscard]] int tab() const { return _tab; }
    [[nodiscard]] kit::Navigator* rootNavigator() const { return rootNav_; }
    // The desktop centre pane's navigator (none in the phone layout).
    [[nodiscard]] kit::Navigator* centreNavigator() const { return _navKey; }
    [[nodiscard]] GlassNav* glassNav() const;
    [[nodiscard]] DeskSidebar* sidebar() const;
    [[nodiscard]] DeskLayout* deskLayout() const;
    [[nodiscard]] DeskRecBar* recBar() const;
    // The page of a tab in the current layout.
    [[nodiscard]] QWidget* tabPage(int tab) const;
    // The page shown at the top of the pane where pages open now.
    [[nodiscard]] QWidget* topPage() const;

    // Starts a recording: in the desktop layout through the recording session, in the phone layout on the
    // record page over the whole window.
    QCoro::Task<> _record(QString mode = QStringLiteral("meeting"), std::optional<QString> folderId = std::nullopt);
    void _askAndRecord(const QString& mode);
    void _selectTab(int tab);
    // Shows the page where the layout wants it: the centre pane in the desktop layout, else the whole window.
    void _push(QWidget* page);
    void _openSearch();
    void _openSupport();
    void _onReady(const Recording& r);
    void _openFromNotification();
    QCoro::Task<> _loadEvents();
    void _reschedule();
    void _onMe();
    // The call import of the Today page.
    void _importCall();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void startUp();
    void checkLayout();
    void build();
    QWidget* buildPhone();
    QWidget* buildDesk();
    DeskSidebar* buildSidebar();
    QWidget* makeTabPage(int tab);
    void showTab();
    void onRecordings(const QList<Recording>& list);
    void onSupport(const QList<SupportMsg>& list);
    void watchWindow();
    bool adminShown() const;

    int _tab = 0;
    bool _wide = false;
    bool built_ = false;
    bool sidebarAdmin_ = false;
    QPointer<kit::Navigator> rootNav_;
    QPointer<kit::Navigator> _navKey;
    QPointer<QStackedWidget> tabs_;
    QPointer<GlassNav> glass_;
    QPointer<DeskLayout> desk_;
    QPointer<DeskRecBar> recBar_;
    QList<QPointer<QWidget>> pages_;

    QMap<QString, QString> _statusById;
    bool recordingsSeen_ = false;
    QList<TaskItem> _taskList;
    QList<EventItem> _eventList;
    QSet<QString> _seenSupport;
    bool _supportPrimed = false;
    QPointer<LiveSubscription> _recordingsSub, _tasksSub, _supportSub;
    QMetaObject::Connection _lifecycle, meSub_, openSub_;
    QPointer<QWidget> watched_;
    QStringList steps_;
};

}  // namespace app
