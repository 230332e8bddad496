#include "app/account/settings_session.h"

#include "app/data/notify/notifications.h"
#include "app/data/repo/repo.h"
#include "app/ui/desk.h"

#include <QJsonObject>

namespace app::settings {

QString sessionEmail() {
    if (!Repo::hasClient()) return {};
    const auto& s = Repo::sb().auth().currentSession();
    return s ? s->email() : QString();
}

QCoro::Task<> signOutHere() {
    if (!Repo::hasClient()) co_return;
    // The repository's published values, the reminders and the recording follow the sign-out event; what the
    // shell keeps in process-wide state (the selected shelf, the recording open on the desk, a notification's
    // pending recording) is the previous user's too, and the next user's home screen would read it.
    auto task = Repo::sb().auth().signOut();
    Desk::reset();
    Notifications::openRecording.set(std::nullopt);
    co_await std::move(task);
}

QCoro::Task<> resetOnboarding() {
    const QString uid = Repo::uid();
    QJsonObject values;
    values.insert(QStringLiteral("onboarded"), false);
    co_await Repo::sb().from(QStringLiteral("profiles")).eq(QStringLiteral("id"), uid).update(values);
}

}  // namespace app::settings
