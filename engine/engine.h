#pragma once
#include "engine/messenger.h"
#include "engine/plugin_registry.h"

#include <QLibrary>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace engine {

// Where the application library and its data are: the folder "data" beside the program.
struct Project {
    QString assetsPath;
    QString icuDataPath;
    QString appLibraryPath;
    QStringList entryArguments;  // UTF-8 arguments after the program path
    // The default project of a program: <program folder>/data/{assets, icudtl.dat, app.so}.
    static Project beside(const QString& programDir, QStringList arguments);
};

// The name of the application library's one exported entry. Its signature is AppEntry: it only queues the
// application's start-up on the event loop and returns 0, or non-zero when it cannot.
inline constexpr const char* kAppEntrySymbol = "kelvora_app_entry";
class Engine;
using AppEntry = int (*)(Engine* engine);

// Our embedding layer in place of the UI engine: the view into which the application installs its root view,
// the messenger for named channels, the plugin registrars and the next-frame callback.
class Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(Project project, QObject* parent = nullptr);
    ~Engine() override;

    [[nodiscard]] const Project& project() const { return project_; }
    [[nodiscard]] QStringList arguments() const { return project_.entryArguments; }
    [[nodiscard]] Messenger* messenger() { return &messenger_; }
    // The engine's view: a plain container, owned by whoever embeds it (the host window).
    [[nodiscard]] QWidget* view() const { return view_; }
    [[nodiscard]] QWidget* rootView() const { return root_; }
    PluginRegistrar* registrarForPlugin(const QString& name);

    // Called by the application when its start-up is done. The next-frame callbacks fire after the view's
    // pending layout has run.
    void setRootView(QWidget* root);
    // Runs fn once, at the next frame after a root view is installed.
    void onNextFrame(std::function<void()> fn);
    // Makes a frame pending even when the first one was already rendered.
    void forceRedraw();

    // The engine of this process (there is one view controller at a time).
    static Engine* current();

signals:
    void frameRendered();

private:
    void scheduleFrame();
    Project project_;
    Messenger messenger_;
    QPointer<QWidget> view_;
    QPointer<QWidget> root_;
    QVBoxLayout* layout_ = nullptr;
    std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
    std::vector<std::function<void()>> frameCallbacks_;
    bool framePending_ = false;
};

// Loads the application library of a project and runs its entry with a new engine. The library is never
// unloaded: its statics and widgets outlive any safe point for that.
class ViewController {
public:
    // None, with the reason in *error, when the library or its entry cannot be loaded or the entry fails.
    static std::unique_ptr<ViewController> create(int width, int height, const Project& project, QString* error);
    // For tests and programs that link the application directly: the entry is called as given.
    static std::unique_ptr<ViewController> createWith(int width, int height, const Project& project, AppEntry entry,
                                                      QString* error);
    ~ViewController();
    [[nodiscard]] Engine* engine() const { return engine_.get(); }
    [[nodiscard]] QWidget* view() const { return engine_ ? engine_->view() : nullptr; }
    void forceRedraw() { if (engine_) engine_->forceRedraw(); }

private:
    ViewController() = default;
    std::unique_ptr<Engine> engine_;
};

}  // namespace engine
