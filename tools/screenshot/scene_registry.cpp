#include "tools/screenshot/scene_registry.h"

namespace shot {
namespace {
QList<Scene>& registry() {
    static QList<Scene> list;
    return list;
}
}  // namespace

void add(QString name, Scene scene) {
    // Two scenes of one name would write over each other's pictures without a word.
    for (const Scene& s : registry())
        if (s.name == name) qFatal("two screenshot scenes are named %s", qPrintable(name));
    scene.name = std::move(name);
    registry().append(std::move(scene));
}

const QList<Scene>& scenes() { return registry(); }

}  // namespace shot
