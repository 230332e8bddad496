#include "tools/screenshot/scene_registry.h"

namespace shot {
namespace {
QList<Scene>& registry() {
    static QList<Scene> list;
    return list;
}
}  // namespace

void add(QString name, Scene scene) {
    scene.name = std::move(name);
    registry().append(std::move(scene));
}

const QList<Scene>& scenes() { return registry(); }

}  // namespace shot
