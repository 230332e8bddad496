// The home screen in both layouts (the width of the window decides): the Today tab for a plain user, the
// recordings tab of an admin with a shelf selected and a finished summary announced, and the page that the
// announcement's "Открыть" opens through its route.
#include "app/data/repo/repo.h"
#include "app/shell/home_duties.h"
#include "app/shell/home_screen.h"
#include "app/ui/desk.h"
#include "core/preferences.h"
#include "kit/kit.h"
#include "tools/screenshot/scene_registry.h"

#include <QTemporaryDir>

namespace {

// The home screen's start-up reads and writes preferences (pane widths, the outbox): keep them out of the
// user's own.
void privatePrefs() {
    static QTemporaryDir dir;
    core::Preferences::instance().useFolder(dir.path());
}

app::Profile profile(bool admin) {
    app::Profile p;
    p.displayName = QStringLiteral("Анна");
    p.onboarded = true;
    p.isAdmin = admin;
    return p;
}

QList<app::Folder> shelves() {
    QList<app::Folder> out;
    const char* names[] = {"Работа", "Английский", "Еженедельные планёрки отдела продаж и маркетинга"};
    const char* colors[] = {"#8B7CFF", "#3DD6C6", "#FFB547"};
    for (int i = 0; i < 3; ++i) {
        app::Folder f;
        f.id = QStringLiteral("f%1").arg(i + 1);
        f.name = QString::fromUtf8(names[i]);
        f.color = QString::fromLatin1(colors[i]);
        out.append(f);
    }
    return out;
}

QWidget* home() {
    privatePrefs();
    app::Desk::reset();
    app::Repo::me().set(profile(false));
    app::Repo::folders().set({});
    return new app::HomeScreen;
}

QWidget* homeAdmin() {
    privatePrefs();
    app::Desk::reset();
    app::Repo::me().set(profile(true));
    app::Repo::folders().set(shelves());
    app::Desk::shelf().set(QStringLiteral("f1"));
    return new app::HomeScreen;
}

void announce(QWidget* view) {
    auto* home = static_cast<app::HomeScreen*>(view);
    home->selectTab(1);
    app::Recording r;
    r.id = QStringLiteral("r1");
    r.title = QStringLiteral("Планёрка отдела продаж");
    r.status = QStringLiteral("ready");
    home->duties()->onReady(r);
}

// A long title, as a three-hour strategy session is named: the announcement cuts it, the opened page does not
// show it.
void openAnnounced(QWidget* view) {
    auto* home = static_cast<app::HomeScreen*>(view);
    app::Desk::shelf().set(QStringLiteral("f3"));
    home->selectTab(1);
    app::Recording r;
    r.id = QStringLiteral("r2");
    r.title = QStringLiteral("Стратегическая сессия: бюджет на следующий год, найм в отдел продаж и запуск в регионах");
    r.status = QStringLiteral("ready");
    home->duties()->onReady(r);
    kit::SnackHost::of(home)->triggerAction(QStringLiteral("Итог готов: ") + r.title);
}

SHOT_SCENE(home, {.build = home, .wide = true});
SHOT_SCENE(home_admin_ready, {.build = homeAdmin, .after = announce, .wide = true});
SHOT_SCENE(home_recording_opened, {.build = homeAdmin, .after = openAnnounced, .wide = true});

}  // namespace
