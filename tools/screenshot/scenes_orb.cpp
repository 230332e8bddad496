// The assistant orb: the sizes the screens use, with and without glow, with a centre icon, at fixed levels.
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "kit/kit.h"
#include "tools/screenshot/scene_registry.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

using namespace kit;

// An orb with its caption under it, both centred in a column four pixels apart.
QWidget* cell(QWidget* orb, const QString& caption) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setSpacing(4);
    v->addWidget(orb, 0, Qt::AlignHCenter);
    auto* t = new TextLabel(caption, kit::text(metrics::captionPx, 600, Role::Muted));
    t->setAlignment(Qt::AlignHCenter);
    v->addWidget(t);
    return w;
}

// A two-by-three grid of orbs, the sizes in the first row and a size of 64 in the second with an
// icon, then level 0 and level 1; a large orb at level 0.5 with its caption follows under the
// grid, each option set through designated initialisers.
QWidget* orbs() {
    auto* page = new Page;
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new AppBar(QStringLiteral("Орви"), AppBar::Back::Never));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(metrics::pagePadding, 0, metrics::pagePadding, 0);
    grid->addWidget(cell(new app::OrviOrb(18), QStringLiteral("18")), 0, 0);
    grid->addWidget(cell(new app::OrviOrb(34), QStringLiteral("34")), 0, 1);
    grid->addWidget(cell(new app::OrviOrb(56, {.glow = true}), QStringLiteral("56, свечение")), 0, 2);
    grid->addWidget(cell(new app::OrviOrb(64, {.icon = QStringLiteral("mic_rounded")}), QStringLiteral("кнопка")), 1, 0);
    grid->addWidget(cell(new app::OrviOrb(64, {.level = 0.0, .glow = true}), QStringLiteral("уровень 0")), 1, 1);
    grid->addWidget(cell(new app::OrviOrb(64, {.level = 1.0, .glow = true}), QStringLiteral("уровень 1")), 1, 2);
    box->addLayout(grid);
    auto* big = new app::OrviOrb(160, {.level = 0.5, .glow = true, .icon = QStringLiteral("mic_rounded")});
    // The stretch after the last label keeps everything at the top of the page.
    box->addWidget(cell(big, QStringLiteral("разговор, 160")), 0, Qt::AlignHCenter);
    box->addWidget(new TextLabel(QStringLiteral("Нажмите и говорите"), kit::display(17)), 0, Qt::AlignHCenter);
    box->addStretch();
    return page;
}

SHOT_SCENE(orb, {.build = orbs});

}  // namespace
