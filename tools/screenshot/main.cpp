// Renders the registered scenes to PNG: light and dark, at phone width (390 × 844) and desktop width
// (1280 × 820). Runs without a display (offscreen) and without animations. With --show it instead keeps one scene
// on screen, animations running, until it is ended (the idle benchmark measures the screens so).
#include "app/theme/desktop_frame.h"
#include "app/theme/theme.h"
#include "kit/style.h"
#include "tools/screenshot/scene_registry.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPointer>
#include <cstdio>

namespace {

struct Size {
    const char* name;
    QSize px;
};
constexpr Size kSizes[] = {{"phone", {390, 844}}, {"desktop", {1280, 820}}};

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool render(const shot::Scene& scene, const QString& theme, const Size& size, const QString& out) {
    app::ThemeController::mode().set(theme);
    app::DesktopFrame::wide().set(scene.wide && size.px.width() >= app::DesktopFrame::kFrameFrom);
    auto* view = scene.build();
    auto* root = new app::DesktopFrame(view);
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->resize(size.px);
    root->show();
    // An active window, so a focused field shows its focus as it does on screen.
    root->activateWindow();
    QApplication::setActiveWindow(root);
    settle();
    if (scene.after) scene.after(view);
    settle();
    const QString path = QDir(out).filePath(QStringLiteral("%1-%2-%3.png").arg(scene.name, theme, size.name));
    const bool ok = root->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    delete root;
    settle();
    return ok;
}

// One scene shown in a window of its own, as the application shows its screens, until the process is ended.
int show(const shot::Scene& scene, const QString& theme, const Size& size) {
    app::ThemeController::mode().set(theme);
    app::DesktopFrame::wide().set(scene.wide && size.px.width() >= app::DesktopFrame::kFrameFrom);
    auto* view = scene.build();
    auto* root = new app::DesktopFrame(view);
    root->resize(size.px);
    root->show();
    if (scene.after) scene.after(view);
    // The scene is set up (after() may wait for its data, spinning the event loop): a frame from now on shows the
    // screen at rest, and the idle benchmark measures from the first one with this name.
    root->setObjectName(QStringLiteral("sceneReady"));
    root->update();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Renders the application's views to PNG."));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("out"), QStringLiteral("Folder for the pictures."), QStringLiteral("dir"),
                   QStringLiteral("screenshots")});
    cli.addOption({QStringLiteral("scene"), QStringLiteral("A scene to render (all when none is named)."),
                   QStringLiteral("name")});
    cli.addOption({QStringLiteral("theme"), QStringLiteral("light, dark or both."), QStringLiteral("theme"),
                   QStringLiteral("both")});
    cli.addOption({QStringLiteral("size"), QStringLiteral("phone, desktop or both."), QStringLiteral("size"),
                   QStringLiteral("both")});
    cli.addOption({QStringLiteral("list"), QStringLiteral("Lists the scenes.")});
    cli.addOption({QStringLiteral("show"), QStringLiteral("Keeps the scene on screen, animated, until ended."),
                   QStringLiteral("name")});
    cli.process(qapp);

    if (cli.isSet(QStringLiteral("list"))) {
        for (const auto& s : shot::scenes()) std::printf("%s\n", qPrintable(s.name));
        return 0;
    }
    app::ThemeController::install();
    if (cli.isSet(QStringLiteral("show"))) {
        const QString name = cli.value(QStringLiteral("show"));
        const bool phone = cli.value(QStringLiteral("size")) == QLatin1String("phone");
        const QString theme = cli.value(QStringLiteral("theme")) == QLatin1String("light") ? QStringLiteral("light")
                                                                                           : QStringLiteral("dark");
        for (const auto& scene : shot::scenes())
            if (scene.name == name) return show(scene, theme, kSizes[phone ? 0 : 1]);
        std::fprintf(stderr, "no scene %s\n", qPrintable(name));
        return 2;
    }
    kit::motion().scale = 0;
    const QString out = cli.value(QStringLiteral("out"));
    QDir().mkpath(out);
    const QStringList wanted = cli.values(QStringLiteral("scene"));
    const QString theme = cli.value(QStringLiteral("theme"));
    const QString size = cli.value(QStringLiteral("size"));
    int failures = 0, rendered = 0;
    for (const auto& scene : shot::scenes()) {
        if (!wanted.isEmpty() && !wanted.contains(scene.name)) continue;
        for (const QString& t : {QStringLiteral("light"), QStringLiteral("dark")}) {
            if (theme != QLatin1String("both") && theme != t) continue;
            for (const Size& s : kSizes) {
                if (size != QLatin1String("both") && size != QLatin1String(s.name)) continue;
                ++rendered;
                if (!render(scene, t, s, out)) ++failures;
            }
        }
    }
    if (rendered == 0) {
        std::fprintf(stderr, "no scene matched\n");
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
