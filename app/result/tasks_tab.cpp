// The tasks tab: the user's tasks taken from this recording, followed live, each with its done toggle and its
// removal, and a button that adds a task of the user's own to the recording. The cards change only when the live
// list brings a change; a write that fails says so in a snack bar and the list stays as the backend has it.
#include "app/data/repo/repo.h"
#include "app/result/ready_style.h"
#include "app/result/result_tabs.h"
#include "app/ui/task_prompt.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "kit/layouts.h"

#include <QBoxLayout>
#include <QPointer>

namespace app {

using namespace ready_style::tasks_tab;

namespace {

// The line under a task's text: whose it is and when it is due, as far as either is known.
QString metaLine(const TaskItem& t) {
    QStringList parts;
    if (t.forMe) parts << QStringLiteral("Вам");
    else if (t.assignee && !t.assignee->trimmed().isEmpty()) parts << *t.assignee;
    if (t.dueText && !t.dueText->trimmed().isEmpty()) parts << QStringLiteral("срок: ") + *t.dueText;
    return parts.join(QStringLiteral(" · "));
}

// A failed write is told in a bar over the tab for the usual time.
std::function<void(const QString&)> tell(QWidget* tab, QString what) {
    return [tab, what = std::move(what)](const QString& error) { kit::showSnack(tab, what + error); };
}

}  // namespace

struct TasksTab::Impl {
    QString recordingId;
    QVBoxLayout* cards = nullptr;
    kit::TextLabel* empty = nullptr;
};

TasksTab::TasksTab(QString recordingId, QWidget* parent) : QWidget(parent), d(new Impl) {
    d->recordingId = std::move(recordingId);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(kit::metrics::cardMarginH, kit::metrics::spacing, kit::metrics::cardMarginH, kBottom);
    box->setSpacing(kCardSpacing);

    d->empty = new kit::TextLabel(QStringLiteral("В этой записи задач не нашлось"),
                                  kit::text(kit::metrics::bodyPx, 400, kit::Role::Muted), this);
    d->empty->setObjectName(QStringLiteral("tasksEmpty"));
    d->empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    d->empty->setContentsMargins(0, kEmptyTop - kit::metrics::spacing, 0, kit::metrics::spacingLarge);
    box->addWidget(d->empty);

    d->cards = new QVBoxLayout;
    d->cards->setContentsMargins(0, 0, 0, 0);
    d->cards->setSpacing(kCardSpacing);
    box->addLayout(d->cards);

    auto* add = new kit::Button(QStringLiteral("Добавить задачу"), kit::Button::Kind::Text, this);
    add->setObjectName(QStringLiteral("addTask"));
    add->setIconName(QStringLiteral("add"));
    add->setInk(kit::Role::AccentText);
    box->addWidget(add, 0, Qt::AlignLeft);
    // A column shorter than its scroll area keeps its cards at their height and leaves the rest empty below.
    box->addStretch(1);
    connect(add, &QAbstractButton::clicked, this, [this] {
        core::launch(this, askAndAddTask(this, d->recordingId), tell(this, QStringLiteral("Не удалось добавить задачу: ")));
    });

    // Until the first list arrives the recording counts as having no tasks.
    showTasks({});
    Repo::tasks(this, [this](const QList<TaskItem>& all) { showTasks(all); });
}

TasksTab::~TasksTab() { delete d; }

void TasksTab::showTasks(const QList<TaskItem>& all) {
    kit::clearLayout(d->cards);
    int shown = 0;
    for (const TaskItem& t : all) {
        if (t.recordingId != d->recordingId) continue;
        ++shown;
        auto* card = new kit::Card(this, kit::Card::Kind::Outlined, kCardRadius);
        card->setObjectName(QStringLiteral("task:") + t.id);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(kit::metrics::spacing, kit::metrics::spacing, kit::metrics::spacing, kit::metrics::spacing);
        row->setSpacing(kit::metrics::spacing / 2);

        auto* toggle = new kit::IconButton(t.done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                           t.done ? QStringLiteral("Вернуть") : QStringLiteral("Выполнено"), card);
        toggle->setObjectName(QStringLiteral("toggle"));
        toggle->setInk(t.done ? kit::Role::Success : kit::Role::Teal);
        toggle->setDiameter(kToggleSize);
        row->addWidget(toggle, 0, Qt::AlignTop);
        connect(toggle, &QAbstractButton::clicked, this, [this, id = t.id, done = t.done] {
            core::launch(this, Repo::setTaskDone(id, !done), tell(this, QStringLiteral("Не удалось сохранить: ")));
        });

        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, (kToggleSize - qRound(kTextPx * kTextLineHeight)) / 2, 0,
                                  (kToggleSize - qRound(kTextPx * kTextLineHeight)) / 2);
        texts->setSpacing(kTextGap);
        auto* text = new kit::TextLabel(t.text, kit::text(kTextPx, 700, t.done ? kit::Role::Muted : kit::Role::Text,
                                                          kTextLineHeight), card);
        text->setObjectName(QStringLiteral("text"));
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setStrikeOut(t.done);
        texts->addWidget(text);
        const QString meta = metaLine(t);
        if (!meta.isEmpty()) {
            auto* line = new kit::TextLabel(meta, kit::text(kMetaPx, kMetaWeight, t.forMe ? kit::Role::AccentText : kit::Role::Muted), card);
            line->setObjectName(QStringLiteral("meta"));
            line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            texts->addWidget(line);
        }
        texts->addStretch(1);
        row->addLayout(texts, 1);

        auto* remove = new kit::IconButton(QStringLiteral("close"), QStringLiteral("Удалить"), card);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setInk(kit::Role::Muted);
        remove->setDiameter(kToggleSize);
        row->addWidget(remove, 0, Qt::AlignTop);
        connect(remove, &QAbstractButton::clicked, this, [this, id = t.id] {
            core::launch(this, Repo::deleteTask(id), tell(this, QStringLiteral("Не удалось удалить задачу: ")));
        });
        d->cards->addWidget(card);
    }
    d->empty->setVisible(shown == 0);
    updateGeometry();
}

}  // namespace app
