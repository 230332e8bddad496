#include "app/assistant/orvi_panel.h"

#include "app/assistant/assistant_style.h"
#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "kit/kit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <optional>

namespace app {

using namespace assistant_style;

namespace {

bool studyMode(const QString& mode) {
    return mode == QLatin1String("lesson") || mode == QLatin1String("lecture") || mode == QLatin1String("seminar") ||
           mode == QLatin1String("tutor");
}

QStringList starters(const DeskRecording& r) {
    if (r && studyMode(r->mode))
        return {QStringLiteral("Объясни главное простыми словами"), QStringLiteral("Сделай 5 вопросов для самопроверки"),
                QStringLiteral("Что будет на контрольной?"), QStringLiteral("Какое домашнее задание?")};
    if (r)
        return {QStringLiteral("Какие задачи на мне?"), QStringLiteral("Какие решения приняли?"),
                QStringLiteral("Составь письмо участникам по итогам"), QStringLiteral("О чём договорились по срокам?")};
    return {QStringLiteral("Что мне нужно сделать на этой неделе?"), QStringLiteral("Какие контрольные и встречи впереди?"),
            QStringLiteral("Сделай тест по последним урокам"), QStringLiteral("Что обещали клиентам?")};
}

std::optional<Folder> findFolder(const QList<Folder>& folders, const QString& id) {
    for (const Folder& f : folders)
        if (f.id == id) return f;
    return std::nullopt;
}

}  // namespace

OrviPanel::OrviPanel(QWidget* parent) : QWidget(parent), box_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("orviPanel"));
    box_->setContentsMargins(0, 0, 0, 0);
    Desk::recording().subscribe(this, [this](const DeskRecording&) { follow(); });
    Desk::shelf().subscribe(this, [this](const QString&) { follow(); });
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { follow(); });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
    follow();
}

QString OrviPanel::scopeFor(const DeskRecording& open, const QString& shelf, const QList<Folder>& folders) {
    if (open) return open->id;
    if (shelf != QLatin1String("all") && shelf != QLatin1String("inbox") && shelf != QLatin1String("fav") &&
        findFolder(folders, shelf))
        return QStringLiteral("f:") + shelf;
    return QStringLiteral("library");
}

void OrviPanel::follow() {
    const QString key = scopeFor(Desk::recording().value(), Desk::shelf().value(), Repo::folders().value());
    if (key == key_ && view_) return;
    key_ = key;
    build();
}

void OrviPanel::build() {
    // A change of scope replaces the view by a fresh one on that scope.
    if (view_) view_->deleteLater();
    const DeskRecording open = Desk::recording().value();
    std::optional<Folder> folder;
    if (key_.startsWith(QLatin1String("f:"))) folder = findFolder(Repo::folders().value(), key_.mid(2));

    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("orviPanelView"));
    auto* v = new QVBoxLayout(view);
    v->setContentsMargins(kPanelMargins);
    v->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(kTitleSpacing);
    bar->addWidget(new OrviOrb(kTitleOrb));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(new kit::TextLabel(QStringLiteral("Орви"), kit::display(kNamePx)));
    const QString subtitle = open ? open->title
                             : folder ? QStringLiteral("Полка «") + folder->name + QStringLiteral("»")
                                      : QStringLiteral("Все записи");
    auto* sub = new kit::TextLabel(subtitle, kit::text(kScopePx, kScopeWeight, kit::Role::Muted));
    sub->setObjectName(QStringLiteral("orviPanelSubtitle"));
    sub->setMaxLines(1);
    titles->addWidget(sub);
    bar->addLayout(titles, 1);
    v->addLayout(bar);
    v->addStretch(1);

    auto* orb = new OrviOrb(kHeroOrb, std::nullopt, true);
    v->addWidget(orb, 0, Qt::AlignHCenter);
    v->addSpacing(kHeroGap);
    auto* heading = new kit::TextLabel(QStringLiteral("Спросите что угодно"), kit::display(kHeadingPx));
    heading->setAlignment(Qt::AlignHCenter);
    v->addWidget(heading);
    v->addSpacing(kHeroGap);
    const QString text = open ? QStringLiteral("Я отвечу по этой записи и покажу, где это прозвучало.")
                              : QStringLiteral("Я найду ответ во всех ваших записях") +
                                    (folder ? QStringLiteral(" на этой полке") : QString()) +
                                    QStringLiteral(" и скажу, откуда он.");
    auto* body = new kit::TextLabel(text, kit::text(kHintPx, kHintWeight, kit::Role::Muted, kHintLineHeight));
    body->setAlignment(Qt::AlignHCenter);
    v->addWidget(body);
    v->addSpacing(kStartersGap);
    for (const QString& q : starters(open)) {
        auto* b = new kit::Button(q, kit::Button::Kind::Outlined);
        b->setHeight(kStarterHeight);
        // The conversation itself comes with the chat; its starters are shown but do not send yet.
        b->setEnabled(false);
        v->addWidget(b);
        v->addSpacing(kStarterGap);
    }
    v->addSpacing(kStarterGap);
    auto* note = new kit::TextLabel(QStringLiteral("Чат с Орви появится в следующей версии"),
                                    kit::text(kit::metrics::captionPx, kNoteWeight, kit::Role::Muted));
    note->setObjectName(QStringLiteral("orviPanelPlaceholder"));
    note->setAlignment(Qt::AlignHCenter);
    v->addWidget(note);
    v->addStretch(1);

    box_->addWidget(view);
    view_ = view;
}

void OrviPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kv(this).card);
}

}  // namespace app
