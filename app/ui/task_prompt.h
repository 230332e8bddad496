#pragma once
// The "new task" prompt that the tasks screen and a recording's tasks tab both offer.
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace app {

// Asks for the task's text over anchor and adds it (on the recording, when given); a blank or cancelled prompt
// adds nothing. A failed write is thrown, for the caller to tell.
QCoro::Task<> askAndAddTask(QPointer<QWidget> anchor, std::optional<QString> recordingId = std::nullopt);

}  // namespace app
