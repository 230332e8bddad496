#include "host/host_window.h"
#include "host/recorder_library.h"
#include "core/signal_bridge.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSessionManager>
#include <string>
#include <vector>

#ifdef _WIN32
#include "host/windows/host_platform_win.h"
#endif

namespace {

// Arguments after the program path, as UTF-8 (on Linux argv already is; an invalid sequence is passed on as
// Qt decodes it).
std::vector<std::string> commandLineArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    return kelvora::win::commandLineArguments();
#else
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) out.emplace_back(argv[i] ? argv[i] : "");
    return out;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    kelvora::win::attachConsole();
    kelvora::win::initCom();
#endif
    const auto args = commandLineArguments(argc, argv);
    // Decided before anything touches a display: the self-test runs without one.
    if (args.size() >= 3 && args[0] == "--audio-selftest")
        return kelvora::runAudioSelfTestBeside(argv[0], args[1], args[2]);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QApplication::setQuitOnLastWindowClosed(true);

    QStringList entryArgs;
    for (const auto& a : args) entryArgs << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));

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
    const int code = app.exec();
#ifdef _WIN32
    kelvora::win::uninitCom();
#endif
    return code;
}
