#pragma once
// The main screen of a signed-in, onboarded user: the six tabs in the phone layout (bottom bar) below 1100
// logical pixels of window width, in the three-pane desktop layout from 1100 up. It composes the layout, the tabs,
// the sidebar and the duties that run while the user is signed in (HomeDuties), and it starts recordings.
#include <QPointer>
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
class HomeDuties;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);
    ~HomeScreen() override;

    [[nodiscard]] bool wide() const { return wide_; }
    [[nodiscard]] int tab() const { return tab_; }
    [[nodiscard]] kit::Navigator* rootNavigator() const { return rootNav_; }
    // The desktop centre pane's navigator (none in the phone layout).
    [[nodiscard]] kit::Navigator* centreNavigator() const { return navKey_; }
    [[nodiscard]] GlassNav* glassNav() const;
    [[nodiscard]] DeskSidebar* sidebar() const;
    [[nodiscard]] DeskLayout* deskLayout() const;
    // The recording bar of the current layout: over the centre pane, or over the whole window in the phone layout.
    [[nodiscard]] DeskRecBar* recBar() const;
    [[nodiscard]] HomeDuties* duties() const;
    // The page of a tab in the current layout.
    [[nodiscard]] QWidget* tabPage(int tab) const;
    // The page shown at the top of the pane where pages open now.
    [[nodiscard]] QWidget* topPage() const;

    // Starts a recording: in the desktop layout through the recording session, in the phone layout on the
    // record page over the whole window.
    static QCoro::Task<> record(QPointer<HomeScreen> self, QString mode = QStringLiteral("meeting"),
                                std::optional<QString> folderId = std::nullopt);
    void askAndRecord(const QString& mode);
    void selectTab(int tab);
    // Shows the page where the layout wants it: the centre pane in the desktop layout, else the whole window
    // (what routes::show does for a page opened inside this screen).
    void push(QWidget* page);
    void openSearch();
    void onMe();
    // The call import of the Today page.
    void importCall();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void checkLayout();
    void build();
    QWidget* buildPhone();
    QWidget* buildDesk();
    DeskSidebar* buildSidebar();
    QWidget* makeTabPage(int tab);
    void showTab();
    void watchWindow();
    bool adminShown() const;
    static QCoro::Task<> recordFromSheet(QPointer<HomeScreen> self, QPointer<QWidget> context, QString mode);
    static QCoro::Task<> importCallFromSheet(QPointer<HomeScreen> self);

    int tab_ = 0;
    bool wide_ = false;
    bool sidebarAdmin_ = false;
    QPointer<kit::Navigator> rootNav_;
    QPointer<kit::Navigator> navKey_;
    QPointer<QStackedWidget> tabs_;
    QPointer<GlassNav> glass_;
    QPointer<DeskLayout> desk_;
    QPointer<DeskRecBar> recBar_;
    QPointer<DeskRecBar> phoneBar_;
    QList<QPointer<QWidget>> pages_;
    QPointer<HomeDuties> duties_;
    QPointer<QWidget> watched_;
};

}  // namespace app
