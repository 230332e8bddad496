#pragma once
// Called from main before the application object: HOME and the XDG folders point into a folder of the test, so
// no test writes into the real user's Documents, preferences or runtime folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace testing {

inline QString isolateHome() {
    static QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/.cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/.local/share")));
    const QString runtime = root + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // No desktop's file manager or notification service from the test's surroundings.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    return root;
}

}  // namespace testing
