#pragma once
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/recorder_library.h"

#include <QMainWindow>
#include <memory>

namespace kelvora {

// The one main window: it embeds the engine's view, registers the platform plugins, opens the desktop audio
// channel and owns the recorder, loaded from its library at the channel's first call. Teardown order matters: the
// recorder stops (its file is finished) before the channel goes, and the channel before the application's
// controller.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(engine::Project project);
    ~HostWindow() override;

    // Creates the controller, registers the plugins and opens the channel; false when the application cannot
    // be created. The window shows itself at the engine's first frame.
    bool create(const QString& title, QPoint origin, QSize size, QString* error = nullptr);
    // The close path shared by the window's close button, signals and the end of the desktop session.
    void shutdown();

    [[nodiscard]] engine::ViewController* controller() const { return controller_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
#ifdef _WIN32
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
#endif

private:
    void handleAudioCall(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result);

    engine::Project project_;
    std::unique_ptr<engine::ViewController> controller_;
    std::unique_ptr<RecorderModule> recorder_;
    std::unique_ptr<engine::MethodChannel> channel_;
    bool shutDown_ = false;
};

}  // namespace kelvora
