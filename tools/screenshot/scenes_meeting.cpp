// The meeting screen on the home screen in both layouts: empty, with a long Telemost link typed, opened for an
// admin with its long status text, a link that is refused, and recording in the desktop layout, where the
// session's recording bar takes over (a stand-in host answers the recorder's channel).
#include "app/data/delivery/rec_session.h"
#include "app/data/meeting/meeting_link.h"
#include "app/data/repo/repo.h"
#include "app/recording/meeting_screen.h"
#include "app/shell/home_screen.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "core/clock.h"
#include "core/launch.h"
#include "core/preferences.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QLineEdit>
#include <QTemporaryDir>

namespace {

const QString kLongLink = QStringLiteral(
    "https://telemost.yandex.ru/j/48151623428153?utm_source=calendar&utm_campaign=weekly-sales-and-marketing-sync"
    "&invite=7f3a9c2e-41d8-4b6e-9a0f-5c2d1e8b7a64");

// The home screen's start-up reads and writes preferences (pane widths, the outbox): keep them out of the
// user's own. A recording names its file in the documents folder: that too goes to a folder of the tool's run.
void privateFolders() {
    static QTemporaryDir dir;
    static const bool once = [] {
        core::Preferences::instance().useFolder(dir.path() + QStringLiteral("/prefs"));
        qputenv("HOME", QFile::encodeName(dir.path()));
        return true;
    }();
    (void)once;
}

app::Profile profile(bool admin) {
    app::Profile p;
    p.displayName = QStringLiteral("Анна");
    p.onboarded = true;
    p.isAdmin = admin;
    return p;
}

QWidget* home(bool admin) {
    privateFolders();
    app::Desk::reset();
    app::Repo::me().set(profile(admin));
    app::Repo::folders().set({});
    return new app::HomeScreen;
}

// The meeting screen, opened through its route as the home screen opens it.
app::MeetingScreen* openMeeting(QWidget* view) {
    auto* h = static_cast<app::HomeScreen*>(view);
    app::routes::openMeeting(h);
    kit::Navigator* nav = h->centreNavigator() ? h->centreNavigator() : h->rootNavigator();
    return qobject_cast<app::MeetingScreen*>(nav->top());
}

QWidget* fresh() {
    app::MeetingLink::i().forget();
    return home(false);
}

QWidget* openedForAdmin() {
    app::MeetingLink::i().setLink(QStringLiteral("https://telemost.yandex.ru/j/48151623428153?skip_app=1"));
    return home(true);
}

void typeLongLink(QWidget* view) {
    app::MeetingScreen* screen = openMeeting(view);
    if (!screen) return;
    screen->field()->setText(kLongLink);
    screen->field()->focusInput();
    screen->field()->lineEdit()->setCursorPosition(0);
}

void opened(QWidget* view) {
    app::MeetingScreen* screen = openMeeting(view);
    if (!screen) return;
    screen->showStatus(QStringLiteral(
        "Встреча открыта в отдельном окне. В первый раз войдите там в свой аккаунт Яндекса — вход сохранится. Когда "
        "будете на встрече, нажмите «Начать запись»: Келвора запишет разговор и подпишет участников именами из "
        "Телемоста."));
}

void refused(QWidget* view) {
    app::MeetingScreen* screen = openMeeting(view);
    if (!screen) return;
    screen->field()->setText(QStringLiteral("ftp://files.example.org/meetings/planning"));
    screen->field()->lineEdit()->setCursorPosition(0);
    emit screen->field()->submitted(screen->field()->text());
}

// A host that records nothing and answers every call of the recorder's channel, its level a steady voice.
struct StandInHost {
    engine::Messenger messenger;
    engine::MethodChannel channel{&messenger, QStringLiteral("kelvora/desktop_audio")};
    core::ManualClock clock{QDateTime::currentDateTime()};
    StandInHost() {
        channel.setMethodCallHandler([](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (call.method == QLatin1String("level"))
                r->success(-14.0);
            else
                r->success();
        });
    }
};

QWidget* recording() {
    static StandInHost host;
    QWidget* view = openedForAdmin();
    core::setClock(&host.clock);
    app::RecSession::useMessenger(&host.messenger);
    app::RecSession& session = app::RecSession::i();
    if (!session.recorder()) QCoro::waitFor(session.start(QStringLiteral("auto")));
    // Forty-seven minutes in, with a mark made on the way.
    host.clock.advance(std::chrono::minutes(47) + std::chrono::seconds(12));
    session.mark(QStringLiteral("important"));
    QObject::connect(view, &QObject::destroyed, &host.messenger, [] {
        app::RecSession& s = app::RecSession::i();
        if (s.recorder()) QCoro::waitFor(s.discard());
        app::RecSession::useMessenger(nullptr);
        core::setClock(nullptr);
    });
    return view;
}

void recordingAfter(QWidget* view) {
    opened(view);
    shot::spinUntil([] { return app::RecSession::i().level() > 0.5; }, 3000);
    // The bar follows the session's half-second tick.
    shot::spinUntil([] { return false; }, 600);
}

}  // namespace

SHOT_SCENE(meeting_empty, {.build = fresh, .after = [](QWidget* v) { openMeeting(v); }, .wide = true});
SHOT_SCENE(meeting_long_link, {.build = fresh, .after = typeLongLink, .wide = true});
SHOT_SCENE(meeting_opened_admin, {.build = openedForAdmin, .after = opened, .wide = true});
SHOT_SCENE(meeting_refused, {.build = fresh, .after = refused, .wide = true});
SHOT_SCENE(meeting_recording, {.build = recording, .after = recordingAfter, .wide = true});
