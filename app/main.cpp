#include "app/main.h"

#include "app/auth_gate.h"
#include "app/data/notify/notifications.h"
#include "app/data/storage/device_storage.h"
#include "app/data/storage/local_files.h"
#include "app/startup.h"
#include "app/theme/desktop_frame.h"
#include "app/theme/theme.h"
#include "core/error.h"
#include "core/launch.h"
#include "core/lifecycle.h"
#include "engine/engine.h"
#include "kit/style.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTranslator>
#include <QVBoxLayout>

namespace app {

void applyLocaleAndTitle() {
    static bool done = false;
    if (done) return;
    done = true;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Келвора"));
    auto* tr = new QTranslator(QCoreApplication::instance());
    if (tr->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(tr);
    else
        delete tr;
}

KelvoraApp::KelvoraApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kelvoraApp"));
    applyLocaleAndTitle();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopFrame(new AuthGate));
}

QCoro::Task<> main(engine::Engine* engine) {
    // Date formatting needs no data to load: Qt's Russian locale carries it.
    applyLocaleAndTitle();
    ThemeController::load();
    ThemeController::install(ThemeController::Fonts::StartScreens);
    co_await DeviceStorage::load();
    try {
        co_await Notifications::init();
    } catch (...) {
        // Reminders are a convenience: the application starts without them.
        qCWarning(lcStartup) << "reminders not started:" << core::errorText(std::current_exception());
    }
    co_await startBackend();
    core::Lifecycle::instance().followApplication();
    if (!engine) {
        kit::loadFonts();
        co_return;
    }
    engine->setRootView(new KelvoraApp);
    // The host shows the window at the first frame; this runs after it, so the rest of the fonts (and the fresh
    // look-up of fonts they cost) come after the window's first picture and long before a screen needs them.
    engine->onNextFrame([] {
        QMetaObject::invokeMethod(qApp, [] {
            kit::loadFonts();
            // A recordings folder that an older version left open to every user of the machine is closed; it
            // waits for the first picture, like the fonts, since it walks the whole folder.
            core::launch(LocalFiles::tighten());
        }, Qt::QueuedConnection);
    });
}

}  // namespace app

extern "C" int kelvora_app_entry(engine::Engine* engine) {
    // Start-up runs after the host has registered the plugins and opened the channel.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [engine] { core::launch(app::main(engine)); },
                              Qt::QueuedConnection);
    return 0;
}
