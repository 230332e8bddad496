// The phone layout's record page over a stand-in for the host's recorder: recording a lecture on a shelf with a
// long name (the level moving, marks made), paused, handing the recording over after "Завершить", and the
// question before recording when the phone's memory is low.
#include "app/data/repo/repo.h"
#include "app/data/storage/device_storage.h"
#include "app/recording/record_marks.h"
#include "app/recording/record_screen.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace {

// The host's recorder as the page sees it over the channel: it starts, pauses and reports a level; a stop is
// held unanswered while the scene shows the hand-over.
struct StandInHost {
    engine::Messenger messenger;
    engine::MethodChannel channel{&messenger, QStringLiteral("kelvora/desktop_audio")};
    std::vector<std::shared_ptr<engine::MethodResult>> held;
    StandInHost() {
        channel.setMethodCallHandler([this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (call.method == QLatin1String("stop")) {
                held.push_back(std::move(r));
                return;
            }
            if (call.method == QLatin1String("level")) return r->success(QCborValue(-14.0));
            r->success(QCborValue(true));
        });
    }
};

StandInHost& host() {
    static StandInHost h;
    return h;
}

// Recorded time moves only when a scene says so (and a little with each message's wait).
core::ManualClock& sceneClock() {
    static core::ManualClock c(QDateTime(QDate(2025, 3, 7), QTime(9, 5)));
    return c;
}

// The page's files (the recording it names, nothing is written) go to a folder of the tool's own, not the user's
// documents; its preferences likewise.
void privateWorld() {
    static QTemporaryDir home;
    static bool once = false;
    if (once) return;
    once = true;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    core::Preferences::instance().useFolder(home.path());
    engine::Messenger::setMain(&host().messenger);
    core::setClock(&sceneClock());
}

QWidget* recordPage(qint64 free) {
    privateWorld();
    app::DeviceStorage::setVolumeQuery([free](const QString&) { return std::optional<qint64>(free); });
    app::Folder shelf;
    shelf.id = QStringLiteral("f1");
    shelf.name = QStringLiteral("Математический анализ, второй семестр");
    shelf.color = QStringLiteral("#3DD6C6");
    app::Repo::folders().set({shelf});
    auto* nav = new kit::Navigator(new QWidget);
    nav->open(new app::RecordScreen(QStringLiteral("lecture"), QStringLiteral("f1")));
    return nav;
}

app::RecordScreen* pageOf(QWidget* view) { return qobject_cast<app::RecordScreen*>(static_cast<kit::Navigator*>(view)->top()); }

// Forty-seven minutes in, with marks made and the levels of a voice.
app::RecordScreen* underWay(QWidget* view) {
    app::RecordScreen* page = pageOf(view);
    shot::spinUntil([&] { return page->started(); });
    sceneClock().advance(std::chrono::seconds(12 * 60 + 4));
    page->mark(app::mark_type::kImportant);
    page->mark(app::mark_type::kImportant);
    sceneClock().advance(std::chrono::seconds(35 * 60 + 9));
    page->mark(app::mark_type::kUnclear);
    for (const double dB : {-31.0, -18.0, -9.0, -22.0, -6.0, -14.0, -27.0, -11.0, -4.0}) page->onLevel(dB);
    page->onTick();
    shot::spinUntil([] { return false; }, 60);  // the mark messages come and go
    return page;
}

void recording(QWidget* view) { underWay(view); }

void paused(QWidget* view) {
    app::RecordScreen* page = underWay(view);
    page->togglePause();
    shot::spinUntil([&] { return page->paused(); });
}

QWidget* plenty() { return recordPage(12LL * 1024 * 1024 * 1024); }
QWidget* little() { return recordPage(300LL * 1024 * 1024); }

// The question before recording when 300 MiB are left.
void asking(QWidget* view) {
    shot::spinUntil([&] { return view->window()->findChild<kit::Dialog*>() != nullptr; });
}

void stopping(QWidget* view) {
    app::RecordScreen* page = underWay(view);
    page->stop();
    shot::spinUntil([&] { return !host().held.empty(); });
}

// Finished summaries of other recordings announced while this one runs: one at a time, above the level bars.
void announce(QWidget* page) {
    for (const char* title : {"Итог готов: Планёрка отдела продаж", "Итог готов: Созвон с подрядчиком"})
        kit::showSnack(page, {.text = QString::fromUtf8(title), .action = QStringLiteral("Открыть"), .persistent = true});
}

void announced(QWidget* view) { announce(underWay(view)); }

// The same over the question before recording: under its scrim.
void askingAnnounced(QWidget* view) {
    asking(view);
    announce(pageOf(view));
}

SHOT_SCENE(record_recording, {.build = plenty, .after = recording});
SHOT_SCENE(record_announced, {.build = plenty, .after = announced});
SHOT_SCENE(record_low_space_announced, {.build = little, .after = askingAnnounced});
SHOT_SCENE(record_paused, {.build = plenty, .after = paused});
SHOT_SCENE(record_stopping, {.build = plenty, .after = stopping});
SHOT_SCENE(record_low_space, {.build = little, .after = asking});

}  // namespace
