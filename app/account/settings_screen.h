#pragma once
// The account and settings page of the home shell: who is signed in, the name, roles and shelves, the theme and
// how long audio stays on the device, the ways to help and the legal pages, and sign-out. It has no app bar of
// its own; the shell gives the frame.
#include "app/data/records/profile.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QStackedLayout;

namespace kit {
class Dialog;
}

namespace app {

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);

    enum class Load { Pending, Failed, Ready };
    [[nodiscard]] Load load() const { return load_; }
    [[nodiscard]] const std::optional<Profile>& profile() const { return profile_; }
    // The name at the top: the display name, else the e-mail's local part.
    [[nodiscard]] QString shownName() const;

    // A new profile read, shown through the pending, failed and ready states.
    void reload();
    // The name dialog over the shown profile; the dialog, for tests.
    kit::Dialog* editName();
    // The sign-out confirmation; the dialog, for tests.
    kit::Dialog* signOut();
    void openStorage();

protected:
    void showEvent(QShowEvent* e) override;

private:
    static QCoro::Task<> read(QPointer<SettingsScreen> self, quint64 generation);
    static QCoro::Task<> saveName(QPointer<SettingsScreen> self, QString name, QString aliases);
    static QCoro::Task<> showStorage(QPointer<SettingsScreen> self);
    static QCoro::Task<> resetOnboardingTask(QPointer<SettingsScreen> self);
    void rebuild();
    QWidget* buildList(const Profile& p);
    QWidget* buildHeader(const Profile& p);
    void openOnboardingEditor();
    void resetOnboarding();
    void showCallHelp();
    void openSite(const QString& path);

    QStackedLayout* stack_;
    QWidget* pending_;
    QWidget* failed_;
    QScrollArea* scroll_;
    Load load_ = Load::Pending;
    std::optional<Profile> profile_;
    quint64 generation_ = 0;
    bool readOnShow_ = true;
    bool storageOpening_ = false;
};

}  // namespace app
