#pragma once
// Points HOME, the XDG folders and the preferences into a temporary folder before the application object exists,
// so no test here touches the real user's documents, runtime folder or settings.
#include "core/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace testing {

class IsolatedHome {
public:
    IsolatedHome() {
        if (!dir_.isValid()) qFatal("no temporary folder");
        root_ = QFileInfo(dir_.path()).canonicalFilePath();
        const QString runtime = root_ + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", QFile::encodeName(root_));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_ + QStringLiteral("/.config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root_ + QStringLiteral("/.cache")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_ + QStringLiteral("/.local/share")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("KELVORA_PREFS_DIR", QFile::encodeName(root_ + QStringLiteral("/prefs")));
    }
    // Call once the application object exists.
    void usePreferences() const { core::Preferences::instance().useFolder(root_ + QStringLiteral("/prefs")); }

    [[nodiscard]] const QString& root() const { return root_; }
    [[nodiscard]] QString recordings() const { return root_ + QStringLiteral("/Documents/Kelvora/recordings"); }

private:
    QTemporaryDir dir_;
    QString root_;
};

}  // namespace testing
