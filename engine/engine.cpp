/*
 * Hosts an application library inside a widget. ViewController loads the library, resolves its
 * entry symbol and calls it with a fresh Engine, whose view is a margin-free layout that the entry
 * fills through setRootView. Frames are queued calls: scheduleFrame merges requests into one call
 * that lays out the view, runs the callbacks from onNextFrame and emits frameRendered. The newest
 * Engine becomes current and installs its messenger as the main one.
 */
#include "engine/engine.h"

#include <QDir>
#include <QEvent>
#include <QLayout>
#include <QMetaObject>
#include <QVBoxLayout>

namespace engine {
namespace {
Engine* currentEngine = nullptr;
}

Project Project::beside(const QString& programDir, QStringList arguments) {
    // All paths sit under a data folder beside the program, e.g. /opt/app gives
    // /opt/app/data/app.so.
    const QString root = QDir(programDir).filePath(QStringLiteral("data"));
    Project p;
    p.assetsPath = root + QStringLiteral("/assets");
    p.icuDataPath = root + QStringLiteral("/icudtl.dat");
    p.appLibraryPath = root + QStringLiteral("/app.so");
    p.entryArguments = std::move(arguments);
    return p;
}

Engine::Engine(Project project, QObject* parent) : QObject(parent), project_(std::move(project)) {
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("engineView"));
    layout_ = new QVBoxLayout(view_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The newest engine becomes current; the destructor clears the pointer only while it still
    // points at this one.
    currentEngine = this;
    Messenger::setMain(&messenger_);
}

Engine::~Engine() {
    if (currentEngine == this) currentEngine = nullptr;
    if (Messenger::main() == &messenger_) Messenger::setMain(nullptr);
    // The view belongs to the window that embeds it; one that was never embedded goes with the engine.
    if (view_ && !view_->parent()) delete view_;
}

Engine* Engine::current() { return currentEngine; }

Messenger* PluginRegistrar::messenger() const { return engine_ ? engine_->messenger() : nullptr; }

PluginRegistrar* Engine::registrarForPlugin(const QString& name) {
    registrars_.push_back(std::make_unique<PluginRegistrar>(name, this));
    return registrars_.back().get();
}

void Engine::setRootView(QWidget* root) {
    if (!view_) return;
    // A different earlier root is deleted on a later event-loop turn; the new root is added to the
    // layout either way.
    if (root_ && root_ != root) root_->deleteLater();
    root_ = root;
    layout_->addWidget(root);
    scheduleFrame();
}

void Engine::onNextFrame(std::function<void()> fn) {
    frameCallbacks_.push_back(std::move(fn));
    // Before any root is set, callbacks wait until setRootView schedules the first frame.
    if (root_) scheduleFrame();
}

void Engine::forceRedraw() {
    if (root_) scheduleFrame();
}

void Engine::scheduleFrame() {
    // Requests made before the queued call runs all share one frame.
    if (framePending_) return;
    framePending_ = true;
    // Qt paints nothing in a hidden window, so our frame is the moment the installed view has been laid out.
    QMetaObject::invokeMethod(this, [this] {
        framePending_ = false;
        if (!root_ || !view_) return;
        layout_->activate();
        // Callbacks are moved out before running, so one that calls onNextFrame is queued for the
        // next frame, not this one.
        auto callbacks = std::move(frameCallbacks_);
        frameCallbacks_.clear();
        for (auto& cb : callbacks) cb();
        emit frameRendered();
    }, Qt::QueuedConnection);
}

std::unique_ptr<ViewController> ViewController::createWith(int width, int height, const Project& project, AppEntry entry,
                                                           QString* error) {
    std::unique_ptr<ViewController> c(new ViewController);
    c->engine_ = std::make_unique<Engine>(project);
    c->engine_->view()->resize(width, height);
    // A nonzero return from the entry fails creation; the engine goes with the discarded
    // controller.
    if (entry(c->engine_.get()) != 0) {
        if (error) *error = QStringLiteral("the application entry failed");
        return nullptr;
    }
    return c;
}

std::unique_ptr<ViewController> ViewController::create(int width, int height, const Project& project, QString* error) {
    auto* lib = new QLibrary(project.appLibraryPath);  // never unloaded
    if (!lib->load()) {
        if (error) *error = lib->errorString();
        delete lib;
        return nullptr;
    }
    auto entry = reinterpret_cast<AppEntry>(lib->resolve(kAppEntrySymbol));
    if (!entry) {
        if (error) *error = lib->errorString();
        return nullptr;
    }
    return createWith(width, height, project, entry, error);
}

ViewController::~ViewController() = default;

}  // namespace engine
