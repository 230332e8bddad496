#include "host/host_window.h"

#include "host/recorder/desktop_audio_channel.h"
#include "plugins/platform_plugins.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLoggingCategory>

#ifdef _WIN32
#include "host/windows/host_platform_win.h"
#include <windows.h>
#endif

namespace kelvora {

// Silent unless switched on with QT_LOGGING_RULES: the host writes no log of its own.
Q_LOGGING_CATEGORY(lcHost, "kelvora.host", QtCriticalMsg)

HostWindow::HostWindow(engine::Project project) : project_(std::move(project)) {}

HostWindow::~HostWindow() { shutdown(); }

bool HostWindow::create(const QString& title, QPoint origin, QSize size, QString* error) {
    setWindowTitle(title);
    // Logical pixels: Qt applies the screen's scale factor.
    move(origin);
    resize(size);
    controller_ = engine::ViewController::create(size.width(), size.height(), project_, error);
    if (!controller_ || !controller_->engine() || !controller_->view()) return false;
    auto* eng = controller_->engine();
    plugins::registerPlugins(eng);
    channel_ = std::make_unique<engine::MethodChannel>(eng->messenger(), QString::fromLatin1(kDesktopAudioChannel));
    channel_->setMethodCallHandler([this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
        handleAudioCall(call, std::move(result));
    });
    setCentralWidget(controller_->view());
#ifdef _WIN32
    kelvora::win::applyTitleBarTheme(reinterpret_cast<void*>(winId()));
#endif
    eng->onNextFrame([this] {
        show();
        // After the first frame: reading the icon wakes Qt's image and icon plugins, and the SVG library with
        // them, which nothing on the first screen needs.
        QMetaObject::invokeMethod(this, [this] { setWindowIcon(QIcon(QStringLiteral(":/kelvora/icon.png"))); },
                                  Qt::QueuedConnection);
    });
    controller_->forceRedraw();
    return true;
}

void HostWindow::handleAudioCall(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
    if (!recorder_) {
        QString why;
        recorder_ = loadRecorder(recorderLibraryBeside(project_.appLibraryPath), &why);
        if (!recorder_) {
            qCWarning(lcHost) << "the recorder library did not load:" << why;
            // The application shows a failed start as it shows one of the devices.
            result->error(QStringLiteral("audio"), QStringLiteral("start"));
            return;
        }
    }
    recorder_->handle(call, std::move(result));
}

void HostWindow::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (recorder_) recorder_->stop();
    if (channel_) channel_->setMethodCallHandler({});
    channel_.reset();
    // The view is the central widget: take it back so the controller's engine and the window do not both
    // delete it, then release the controller.
    if (controller_ && centralWidget() == controller_->view()) {
        QWidget* v = takeCentralWidget();
        delete v;
    }
    controller_.reset();
}

void HostWindow::closeEvent(QCloseEvent* event) {
    shutdown();
    event->accept();
}

#ifdef _WIN32
bool HostWindow::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
    const auto* msg = static_cast<MSG*>(message);
    if (msg->message == kelvora::win::colorizationChangedMessage()) kelvora::win::applyTitleBarTheme(msg->hwnd);
    return QMainWindow::nativeEvent(type, message, result);
}
#endif

}  // namespace kelvora
