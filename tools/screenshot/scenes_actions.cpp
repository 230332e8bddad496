// The result actions on a three-hour lecture: the app bar's menu open, the PDF sheet, the rename prompt and the
// delete confirmation. The recording screen stands on the home screen's page stack, as the application opens it,
// so the desktop width shows it in the centre pane.
#include "app/data/repo/repo.h"
#include "app/result/ready_view.h"
#include "app/result/recording_screen.h"
#include "app/shell/home_screen.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "fakes/long_recording.h"
#include "kit/list_row.h"
#include "kit/overlay.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QLabel>
#include <QMenu>
#include <qcoro/qcorotask.h>

namespace {

using shot::spinUntil;

// The lecture on a shelf, in a fake backend made once for these scenes.
struct World {
    shot::SignedIn in{QStringLiteral("pavel@example.com")};
    QString recordingId;

    World() {
        if (!in.ok) return;
        recordingId = fakes::seedLongRecording(in.backend, in.uid, QStringLiteral("rec-actions"));
        in.backend.insertRow(QStringLiteral("folders"), {{"id", "f-analysis"}, {"user_id", in.uid},
                                                         {"name", "Математический анализ"}, {"color", "#3DD6C6"},
                                                         {"sort", 0}});
        in.backend.updateRow(QStringLiteral("recordings"), recordingId, {{"folder_id", "f-analysis"}});
    }
    static World& get() {
        static World w;
        return w;
    }
};

QWidget* home() {
    World& w = World::get();
    app::Repo::setClient(w.in.client.get());
    app::Desk::reset();
    app::Profile p;
    p.displayName = QStringLiteral("Павел");
    p.onboarded = true;
    app::Repo::me().set(p);
    const QList<app::Folder> shelves = QCoro::waitFor(app::Repo::loadFolders());
    Q_UNUSED(shelves);
    auto* screen = new app::HomeScreen;
    QObject::connect(screen, &QObject::destroyed, &w.in.backend, [] { app::Repo::setClient(nullptr); });
    return screen;
}

// The recording screen, opened from the home screen, once its result has loaded.
app::ReadyView* openLoaded(QWidget* view) {
    app::routes::openRecording(view, World::get().recordingId);
    app::ReadyView* ready = nullptr;
    spinUntil([&] {
        auto screens = view->findChildren<app::RecordingScreen*>();
        ready = screens.isEmpty() ? nullptr : screens.first()->readyView();
        return ready && ready->tabs() && ready->transcriptComplete();
    });
    spinUntil([] { return false; }, 200);  // the tab lays itself out
    return ready && ready->tabs() ? ready : nullptr;
}

// A menu opens as a window of its own, which a picture of the view does not hold: its picture is put where it
// opens, where the menu button places it inside the view.
void menuOpen(QWidget* view) {
    app::ReadyView* ready = openLoaded(view);
    if (!ready) return;
    kit::MenuButton* button = ready->menu();
    QMenu* menu = button->entries();
    menu->ensurePolished();
    menu->adjustSize();
    QWidget* root = kit::overlayRoot(view);
    auto* picture = new QLabel(root);
    picture->setPixmap(menu->grab());
    picture->adjustSize();
    const QRect at(button->mapTo(root, QPoint(0, 0)), button->size());
    picture->move(kit::MenuButton::menuPlace(at, picture->size(), root->rect()));
    picture->show();
    picture->raise();
}

void pdfSheet(QWidget* view) {
    if (app::ReadyView* ready = openLoaded(view)) ready->pdf();
    spinUntil([] { return false; }, 200);
}

void renamePrompt(QWidget* view) {
    if (app::ReadyView* ready = openLoaded(view)) ready->rename();
    spinUntil([] { return false; }, 200);
}

void deleteConfirm(QWidget* view) {
    if (app::ReadyView* ready = openLoaded(view)) ready->remove();
    spinUntil([] { return false; }, 200);
}

SHOT_SCENE(actions_menu, {.build = home, .after = menuOpen, .wide = true});
SHOT_SCENE(actions_pdf_sheet, {.build = home, .after = pdfSheet, .wide = true});
SHOT_SCENE(actions_rename, {.build = home, .after = renamePrompt, .wide = true});
SHOT_SCENE(actions_delete, {.build = home, .after = deleteConfirm, .wide = true});

}  // namespace
