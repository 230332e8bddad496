/*
 * Shows a local file in the desktop's file manager, else opens its folder. On Windows, explorer is
 * started with /select and awaited; elsewhere the session bus's FileManager1 ShowItems is tried
 * first, then xdg-open on the folder through openFolder. revealFile forwards to whatever revealer
 * the registry holds, and registerFileRevealer installs the desktop one.
 */
#include "plugins/file_revealer.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStandardPaths>
#include <QUrl>
#endif

namespace plugins {
namespace {

// Only critical messages print unless the category is enabled, so the warnings and debug lines
// below stay silent by default.
Q_LOGGING_CATEGORY(lcReveal, "kelvora.plugins.reveal", QtCriticalMsg)

#ifndef Q_OS_WIN
constexpr int kFileManagerPatienceMs = 3000;
constexpr int kOpenerPatienceMs = 10000;

// The desktop's folder opener as a process of its own, so that its verdict is known: xdg-open exits 3 when no
// program on the machine opens folders. One that is still running after a while is a program showing it.
QCoro::Task<bool> openFolder(QString folder) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        qCWarning(lcReveal) << "no folder opener on this machine";
        co_return false;
    }
    // On the heap with no parent: after a timeout the process outlives this coroutine and deletes
    // itself when it finishes.
    auto* opener = new QProcess;
    opener->setProgram(program);
    opener->setArguments({folder});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    if (!co_await qCoro(opener).waitForStarted()) {
        qCWarning(lcReveal) << "no folder opener:" << opener->errorString();
        opener->deleteLater();
        co_return false;
    }
    if (!co_await qCoro(opener).waitForFinished(kOpenerPatienceMs)) {
        // Deleting it now would kill the opener, since a QProcess ends its running process when
        // destroyed.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        co_return true;
    }
    // A crash or any nonzero exit code counts as a failure.
    const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    if (!opened) qCWarning(lcReveal) << "the folder opener failed with exit code" << opener->exitCode();
    opener->deleteLater();
    co_return opened;
}
#endif

class DesktopFileRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString path) override {
#ifdef Q_OS_WIN
        QProcess explorer;
        explorer.setProgram(QStringLiteral("explorer.exe"));
        explorer.setArguments({QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
        explorer.start();
        // Explorer's exit code says nothing: it answers 1 after showing the file too.
        if (!explorer.waitForStarted()) co_return false;
        // The stack-held QProcess must outlive explorer, so the coroutine stays until it exits.
        co_await qCoro(&explorer, &QProcess::finished);
        co_return true;
#else
        // ShowItems takes URIs, so the path becomes a file URL with its characters
        // percent-encoded.
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        auto bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            call << QStringList{uri} << QString();
            auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, kFileManagerPatienceMs));
            // A reply that is already in would never emit finished again, so it is checked before
            // awaiting.
            if (!watcher->isFinished()) co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
            // An error reply, the three-second timeout included, falls through to the folder
            // opener.
            if (!watcher->isError()) co_return true;
            qCDebug(lcReveal) << "no file manager on the session bus:" << watcher->error().message();
        }
        const QString folder = QFileInfo(path).absolutePath();
        co_return co_await openFolder(folder);
#endif
    }
};

}  // namespace

QCoro::Task<bool> revealFile(QString path) {
    const std::shared_ptr<FileRevealer> revealer = engine::PluginRegistry::instance().get<FileRevealer>();
    if (!revealer) {
        qCWarning(lcReveal) << "no file revealer registered";
        co_return false;
    }
    // The shared pointer held above keeps the revealer alive across the suspension, whatever the
    // registry does meanwhile.
    co_return co_await revealer->reveal(std::move(path));
}

void registerFileRevealer() {
    engine::PluginRegistry::instance().set<FileRevealer>(std::make_shared<DesktopFileRevealer>());
}

}  // namespace plugins
