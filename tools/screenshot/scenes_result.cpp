// The result view of a three-hour lecture on each of its tabs, while it loads and after a failed load. The rows
// come from the fake backend over loopback, as the application reads them; the view stands on the home screen's
// page stack, so the desktop width shows it in the centre pane between the sidebar and the assistant panel.
#include "app/data/repo/repo.h"
#include "app/result/ready_view.h"
#include "app/shell/home_screen.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "backend/client.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "fakes/long_recording.h"
#include "kit/app_bar.h"
#include "kit/navigator.h"
#include "kit/sticky_tabs.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

using shot::SignedIn;
using shot::spinUntil;

const QString kEmail = QStringLiteral("anna@example.com");

// The fake backend with the lecture in it and a signed-in client, made once for all scenes.
struct World {
    SignedIn in{kEmail};
    fakes::FakeBackend& backend = in.backend;
    std::unique_ptr<backend::Client>& client = in.client;
    QString recordingId;
    // The same lecture on no shelf, with the server's suggestion and a board photo still to add.
    QString unsortedId;
    bool ok = false;

    World() {
        if (!in.ok) return;
        const QString& uid = in.uid;
        recordingId = fakes::seedLongRecording(backend, uid);
        // On a shelf, so the header shows its chip.
        backend.insertRow(QStringLiteral("folders"), {{"id", "f-algebra"}, {"user_id", uid}, {"name", "Линейная алгебра"},
                                                      {"color", "#8B7CFF"}, {"sort", 0}});
        backend.updateRow(QStringLiteral("recordings"), recordingId, {{"folder_id", "f-algebra"}});
        unsortedId = fakes::seedLongRecording(backend, uid, QStringLiteral("rec-unsorted"));
        const QString photo = in.prefs.filePath(QStringLiteral("photo_board.jpg"));
        QFile f(photo);
        if (f.open(QIODevice::WriteOnly)) f.write("jpeg");
        const QJsonArray marks{QJsonObject{{"type", "photo"}, {"t", 3600}, {"path", photo}}};
        backend.updateRow(QStringLiteral("recordings"), unsortedId, {{"suggested_folder_id", "f-algebra"}, {"marks", marks}});
        ok = true;
    }
    static World& get() {
        static World w;
        return w;
    }
};

QWidget* home() {
    World& w = World::get();
    w.backend.clearFaults();
    app::Repo::setClient(w.client.get());
    app::Desk::reset();
    app::Profile p;
    p.displayName = QStringLiteral("Анна");
    p.onboarded = true;
    app::Repo::me().set(p);
    const QList<app::Folder> shelves = QCoro::waitFor(app::Repo::loadFolders());
    Q_UNUSED(shelves);
    auto* screen = new app::HomeScreen;
    // Scenes of other areas draw without a backend.
    QObject::connect(screen, &QObject::destroyed, &w.backend, [] { app::Repo::setClient(nullptr); });
    return screen;
}

// The view on a page of its own, as the recording screen holds it, opened from the home screen.
app::ReadyView* openView(QWidget* view, bool unsorted = false) {
    World& w = World::get();
    const auto row = w.backend.row(QStringLiteral("recordings"), unsorted ? w.unsortedId : w.recordingId);
    auto* page = new kit::Page;
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* bar = new kit::AppBar(QString(), kit::AppBar::Back::Always);
    box->addWidget(bar);
    auto* ready = new app::ReadyView(app::Recording::fromMap(*row));
    for (QWidget* a : ready->appBarActions()) bar->addAction(a);
    box->addWidget(ready, 1);
    app::routes::show(view, page);
    return ready;
}

void onTab(QWidget* view, int tab, bool pinned, bool unsorted = false) {
    app::ReadyView* ready = openView(view, unsorted);
    // The whole transcript too, so every picture shows the same column whatever the machine's speed.
    spinUntil([&] { return ready->tabs() != nullptr && ready->transcriptComplete(); });
    if (!ready->tabs()) return;
    ready->tabs()->setCurrent(tab);
    spinUntil([] { return false; }, 300);  // the tab lays itself out
    if (pinned) ready->tabs()->setOffset(ready->tabs()->pageTop() + 1200);
}

void loading(QWidget* view) {
    // Neither the summary nor the transcript comes while the picture is taken.
    World::get().backend.setDelay(QStringLiteral("/rest/v1/summaries"), 60000);
    World::get().backend.setDelay(QStringLiteral("/rest/v1/segments"), 60000);
    openView(view);
}

void failed(QWidget* view) {
    World::get().backend.failNext(QStringLiteral("/rest/v1/segments"), 1, 503,
                                  QByteArrayLiteral("{\"message\":\"Сервис временно недоступен\"}"));
    app::ReadyView* ready = openView(view);
    // The summary may come first and show the tabs a moment before the transcript's failure replaces them.
    spinUntil([&] { return !ready->loading() && !ready->tabs(); });
}

SHOT_SCENE(result_summary, {.build = home, .after = [](QWidget* v) { onTab(v, 0, false); }, .wide = true});
SHOT_SCENE(result_transcript, {.build = home, .after = [](QWidget* v) { onTab(v, 1, true); }, .wide = true});
SHOT_SCENE(result_tasks, {.build = home, .after = [](QWidget* v) { onTab(v, 2, false); }, .wide = true});
SHOT_SCENE(result_banners, {.build = home, .after = [](QWidget* v) { onTab(v, 0, false, true); }, .wide = true});
SHOT_SCENE(result_loading, {.build = home, .after = loading, .wide = true});
SHOT_SCENE(result_failed, {.build = home, .after = failed, .wide = true});

}  // namespace
