#pragma once
// The home screen's world: the real Repo over the real backend client against the fake backend on loopback, one
// signed-in user, preferences and home in private folders, and a notification facility that only records.
#include "app/data/delivery/uploader.h"
#include "app/data/notify/notifications.h"
#include "app/data/repo/repo.h"
#include "app/data/update/updater.h"
#include "app/shell/desk_layout.h"
#include "app/shell/desk_rec_bar.h"
#include "app/shell/desk_sidebar.h"
#include "app/shell/home_duties.h"
#include "app/shell/home_screen.h"
#include "app/theme/desktop_frame.h"
#include "app/ui/desk.h"
#include "backend/session.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/lifecycle.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "kit/kit.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"
#include "support/private_home.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace testing {

class RecordingNotices : public app::NotificationBackend {
public:
    QCoro::Task<> initialize(TapHandler) override { co_return; }
    QCoro::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
    QCoro::Task<> show(app::Notice n) override {
        shown.append(n);
        co_return;
    }
    QCoro::Task<> schedule(app::Notice n, QDateTime) override {
        scheduled.append(n);
        co_return;
    }
    QCoro::Task<QList<app::PendingNotice>> pending() override { co_return QList<app::PendingNotice>{}; }
    QCoro::Task<> cancel(int) override { co_return; }
    QList<app::Notice> shown;
    QList<app::Notice> scheduled;
};

class HomeRig : public BackendRig {
public:
    HomeRig() : BackendRig({.requestDeadline = std::chrono::milliseconds(5000)}) {
        // The product site has no update feed, so nothing is offered; it counts how often it was asked.
        site.route("/download/latest.json", [this] {
            ++feedRequests;
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        });
        const auto port = site.listen(QHostAddress::LocalHost);
        if (port == 0) qFatal("the product site does not listen");
        core::mutableConfig().siteUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        app::Updater::forgetCheck();
        app::Notifications::setBackend(&notices);
        testing::run(app::Notifications::init());
        core::Lifecycle::instance().setInFront(true);
        app::Desk::reset();
        // Waits (retries, paced attempts) pass at once; recorded time moves only when a test advances it.
        core::setClock(&clock);
    }
    ~HomeRig() override {
        delete frame;
        // Whatever is still being sent finishes (or gives up) while the fake is there.
        const bool settled = testing::waitUntil(
            [] {
                for (const QString& id : app::Uploader::state().value().keys())
                    if (app::Uploader::isRunning(id)) return false;
                return true;
            },
            20000);
        if (!settled) qWarning("uploads still running as the rig goes");
        app::Uploader::state().set({});
        core::setClock(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app::Notifications::setBackend(nullptr);
        app::DesktopFrame::wide().set(false);
    }

    // The home screen in the desktop frame as the root view shows it, in a window of the given width.
    app::HomeScreen* show(int width, int height = 800) {
        home = new app::HomeScreen;
        frame = new app::DesktopFrame(home);
        frame->resize(width, height);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame)) qWarning("window not exposed");
        snacks()->installEventFilter(&snackLog_);
        return home;
    }

    QString addRecording(const QString& title, const QString& status) {
        QJsonObject row{{"user_id", uid}, {"status", status}, {"mode", "meeting"}, {"title", title}};
        return backend->insertRow(QStringLiteral("recordings"), row).value(QStringLiteral("id")).toString();
    }

    // The live watches have joined and delivered their first lists.
    bool watching() {
        if (testing::waitUntil([&] { return backend->liveChannelCount() >= 3 && home->duties()->watching(); }))
            return true;
        qWarning("%d live channels, the duties %s", backend->liveChannelCount(),
                 home->duties()->watching() ? "watching" : "not watching");
        return false;
    }

    kit::SnackHost* snacks() const { return kit::SnackHost::of(home); }
    // Every snack the home screen showed, in order, whether or not it is still shown: a passing snack expires on
    // the rig's manual clock in the next turn of the event loop, sooner than a check that waits for it may look.
    QStringList shownSnacks() const { return snackLog_.texts; }

    // The folder the recordings and imported copies of this device live in.
    static QString recordingsDir() { return QDir::homePath() + QStringLiteral("/Documents/Kelvora/recordings"); }
    // A file of a few bytes there.
    static QString writeRecording(const QString& name) {
        QDir().mkpath(recordingsDir());
        const QString path = recordingsDir() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("audio") != 5) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QHttpServer site;
    int feedRequests = 0;
    core::ManualClock clock{QDateTime::currentDateTime()};
    RecordingNotices notices;
    app::HomeScreen* home = nullptr;
    app::DesktopFrame* frame = nullptr;

private:
    // A bar is polished once, when it is first shown.
    struct SnackLog : QObject {
        QStringList texts;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ChildPolished)
                if (auto* bar = qobject_cast<kit::SnackBar*>(static_cast<QChildEvent*>(e)->child()))
                    texts.append(bar->text());
            return false;
        }
    } snackLog_;
};

}  // namespace testing
