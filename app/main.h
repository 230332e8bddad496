#pragma once
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace engine { class Engine; }

namespace app {

// The application view: theme, Russian locale and title; its content is the root gate inside the desktop frame.
class KelvoraApp : public QWidget {
    Q_OBJECT
public:
    explicit KelvoraApp(QWidget* parent = nullptr);
};

// Applies the toolkit-wide settings of the application view: title, Russian locale and the toolkit's own
// Russian texts. Idempotent.
void applyLocaleAndTitle();

// The start-up steps in their order, each awaited; ends by installing KelvoraApp as the engine's root view.
QCoro::Task<> main(engine::Engine* engine);

}  // namespace app

// The one exported entry of the application library: queues start-up on the event loop and returns 0.
extern "C" __attribute__((visibility("default"))) int kelvora_app_entry(engine::Engine* engine);
