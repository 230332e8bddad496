#include "app/ui/task_prompt.h"

#include "app/data/repo/repo.h"
#include "kit/overlay.h"

namespace app {

// Shows a one-field prompt and, for text that is not blank after trimming, adds it as a task, tied
// to the recording when an id is given.
QCoro::Task<> askAndAddTask(QPointer<QWidget> anchor, std::optional<QString> recordingId) {
    kit::PromptArgs a;
    a.title = QStringLiteral("Новая задача");
    a.hint = QStringLiteral("Что сделать");
    a.okText = QStringLiteral("Добавить");
    a.singleAction = true;
    a.allowEmpty = true;
    const std::optional<QString> text = co_await kit::prompt(anchor, std::move(a));
    const QString trimmed = text ? text->trimmed() : QString();
    if (trimmed.isEmpty()) co_return;
    co_await Repo::addTask(trimmed, recordingId);
}

}  // namespace app
