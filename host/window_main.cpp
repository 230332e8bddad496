#include "host/window_main.h"

#include "core/signal_bridge.h"
#include "host/host_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>

#ifdef _WIN32
#include "host/windows/host_platform_win.h"
#else
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

// The application library is loaded here, before the application object exists: starting the toolkit leaves
// threads behind (the X connection's reader among them), and relocating a library this size while another thread
// of the process runs makes every page it changes interrupt the other processors to drop their cached mappings.
// The engine then finds it loaded (and reports it if it failed).
void preloadApplication() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString path = engine::Project::beside(QFileInfo(program).absolutePath(), {}).appLibraryPath;
    ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);  // stays loaded, as the engine's does
}

}  // namespace
#endif

extern "C" int kelvoraRunWindow(int* argc, char** argv, const std::vector<std::string>* args) {
#ifndef _WIN32
    preloadApplication();
#endif
    QApplication app(*argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QApplication::setQuitOnLastWindowClosed(true);

    QStringList entryArgs;
    for (const auto& a : *args) entryArgs << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));

    kelvora::HostWindow window(engine::Project::beside(QCoreApplication::applicationDirPath(), entryArgs));
    // The host prints nothing of its own: a window or application that cannot be created is exit code 1.
    if (!window.create(QStringLiteral("Келвора"), QPoint(10, 10), QSize(1200, 820))) return 1;

    core::SignalBridge signals_;
    auto closeAll = [&window] {
        window.shutdown();
        QCoreApplication::quit();
    };
    QObject::connect(&signals_, &core::SignalBridge::terminationRequested, &window, closeAll);
    // The end of the desktop session takes the same path, so a recording is finished before the session goes.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [closeAll](QSessionManager&) { closeAll(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.shutdown(); });
    return app.exec();
}
