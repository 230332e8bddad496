#include "host/host_window.h"

#include "host/recorder/desktop_audio_channel.h"
#include "plugins/platform_plugins.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>

#ifdef _WIN32
#include "host/windows/host_platform_win.h"
#include <windows.h>
#else
#include <sys/mman.h>

#include <cstdint>
#endif

namespace kelvora {

namespace {

#ifndef _WIN32
// The first frame writes the window's whole picture (4 MB at 1200 × 820) into memory never touched before, and
// each of its thousand pages then costs a fault of its own, slow on a virtual machine: 12 ms here, as long as all
// the rest of that frame's painting. Made ready before it is painted, the picture takes a few faults of huge pages
// where the memory allows them and one call for the rest of its pages.
void prepareWindowPicture(QWidget* window) {
    window->winId();  // the platform window and its backing store
    QBackingStore* store = window->backingStore();
    if (!store) return;
    if (store->size() != window->size()) store->resize(window->size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    const auto* picture = static_cast<const QImage*>(device);
    const auto begin = reinterpret_cast<std::uintptr_t>(picture->constBits());
    const auto end = begin + static_cast<std::uintptr_t>(picture->sizeInBytes());
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t hugeFrom = (begin + kHugePage - 1) & ~(kHugePage - 1), hugeTo = end & ~(kHugePage - 1);
    if (hugeTo > hugeFrom) ::madvise(reinterpret_cast<void*>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t from = begin & ~(kPage - 1), to = (end + kPage - 1) & ~(kPage - 1);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // an older kernel refuses: no harm
#endif
}
#endif

}  // namespace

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
#ifndef _WIN32
        prepareWindowPicture(this);
#endif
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
