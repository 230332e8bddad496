// The settings page on the home screen's profile tab: a plain user with two roles, an admin with a long name and
// no display name set elsewhere than the header, the name dialog, the sign-out confirmation and the storage sheet
// with a known amount of free space. The profile comes from the fake backend over loopback, as the application
// reads it.
#include "app/account/settings_screen.h"
#include "app/account/storage_sheet.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/device_storage.h"
#include "app/shell/home_screen.h"
#include "app/ui/desk.h"
#include "backend/client.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "kit/overlay.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

namespace {

using shot::SignedIn;
using shot::spinUntil;

const QString kEmail = QStringLiteral("anna.smirnova@example.com");

// The fake backend with one signed-in user, made once for all scenes.
struct World {
    SignedIn in{kEmail};
    fakes::FakeBackend& backend = in.backend;
    std::unique_ptr<backend::Client>& client = in.client;
    QString& uid = in.uid;

    World() {
        if (!in.ok) return;
        backend.updateRow(QStringLiteral("profiles"), uid, {{"onboarded", true}});
    }
    static World& get() {
        static World w;
        return w;
    }
};

// The home screen on its profile tab, for the profile given as the row's fields.
QWidget* homeWith(const QJsonObject& profile) {
    World& w = World::get();
    app::Repo::setClient(w.client.get());
    w.backend.updateRow(QStringLiteral("profiles"), w.uid, profile);
    app::Desk::reset();
    app::DeviceStorage::keepDays().set(30);
    app::Repo::me().set(QCoro::waitFor(app::Repo::profile()));
    auto* home = new app::HomeScreen;
    home->selectTab(3);
    QObject::connect(home, &QObject::destroyed, &w.backend, [] { app::Repo::setClient(nullptr); });
    return home;
}

QWidget* plainUser() {
    return homeWith({{"display_name", "Анна Смирнова"},
                     {"name_aliases", QJsonArray{"Аня", "Анна Сергеевна"}},
                     {"roles", QJsonArray{"student", "work"}},
                     {"is_admin", false}});
}

// A long name in the header and in the "Имя" row, and every role the admin took.
QWidget* admin() {
    return homeWith({{"display_name", "Александра Константиновна Преображенская-Воскресенская"},
                     {"name_aliases", QJsonArray{}},
                     {"roles", QJsonArray{"lead", "tutor", "sales", "hr"}},
                     {"is_admin", true}});
}

app::SettingsScreen* settingsOf(QWidget* view) {
    auto* home = static_cast<app::HomeScreen*>(view);
    auto* page = home->findChild<app::SettingsScreen*>();
    // The page reads the profile itself; the fake answers within a few turns of the event loop.
    for (int turns = 0; page && page->load() != app::SettingsScreen::Load::Ready && turns < 500; ++turns)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return page;
}

void ready(QWidget* view) { settingsOf(view); }

// Scrolled to the end: help, sign-out and the version line above the floating navigation's clearance.
void bottom(QWidget* view) {
    auto* page = settingsOf(view);
    if (!page) return;
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

void nameDialog(QWidget* view) {
    if (auto* page = settingsOf(view)) page->editName();
}

void signOutDialog(QWidget* view) {
    if (auto* page = settingsOf(view)) page->signOut();
}

// The sheet with fixed figures: 2.4 GB of recordings and exactly 1 GiB free (68 hours of recording).
void storage(QWidget* view) {
    auto* page = settingsOf(view);
    if (!page) return;
    auto* sheet = new kit::BottomSheet(page);
    sheet->setContent(new app::StorageSheetView(sheet, page, qint64(2577) * 1024 * 1024, qint64(1) << 30));
    sheet->open();
}

SHOT_SCENE(settings_user, {.build = plainUser, .after = ready, .wide = true});
SHOT_SCENE(settings_user_end, {.build = plainUser, .after = bottom, .wide = true});
SHOT_SCENE(settings_admin, {.build = admin, .after = ready, .wide = true});
SHOT_SCENE(settings_name_dialog, {.build = plainUser, .after = nameDialog, .wide = true});
SHOT_SCENE(settings_sign_out, {.build = admin, .after = signOutDialog, .wide = true});
SHOT_SCENE(settings_storage, {.build = plainUser, .after = storage, .wide = true});

}  // namespace
