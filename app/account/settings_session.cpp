#include "app/account/settings_session.h"

#include "app/data/repo/repo.h"

#include <QJsonObject>

namespace app::settings {

QString sessionEmail() {
    if (!Repo::hasClient()) return {};
    const auto& s = Repo::sb().auth().currentSession();
    return s ? s->email() : QString();
}

QCoro::Task<> signOutHere() {
    if (!Repo::hasClient()) co_return;
    // Whatever the previous account left in memory follows the sign-out event (the repository, the reminders,
    // the desk, the photo caches).
    co_await Repo::sb().auth().signOut();
}

QCoro::Task<> resetOnboarding() {
    const QString uid = Repo::uid();
    QJsonObject values;
    values.insert(QStringLiteral("onboarded"), false);
    co_await Repo::sb().from(QStringLiteral("profiles")).eq(QStringLiteral("id"), uid).update(values);
}

}  // namespace app::settings
