#pragma once
// Scenes of the screenshot tool: a named view built with fixture data. A screen's issue registers its own in a
// file scenes_<area>.cpp of this folder:
//
//     SHOT_SCENE(today_empty, {.build = [] { return new TodayPage(fixtures...); }});
//
// build() makes the view (it becomes the child of the desktop frame, as the application's root view does);
// after(view) runs once it is shown at its size, to open a sheet or a dialog or to show snack bars; wide scenes
// fill a desktop-width window instead of the centred column.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace shot {

struct Scene {
    std::function<QWidget*()> build;
    std::function<void(QWidget* view)> after = {};
    bool wide = false;
    QString name = {};
};

void add(QString name, Scene scene);
const QList<Scene>& scenes();

struct Registrar {
    Registrar(const char* name, Scene scene) { add(QString::fromLatin1(name), std::move(scene)); }
};

}  // namespace shot

#define SHOT_SCENE(id, ...) static const shot::Registrar shotScene_##id(#id, shot::Scene __VA_ARGS__)
