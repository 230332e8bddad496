#pragma once
// The question before a running recording is thrown away, the same wherever the recording is stopped from.
#include "kit/overlay.h"

namespace app {

inline kit::ConfirmArgs discardRecordingQuestion() {
    kit::ConfirmArgs a;
    a.title = QStringLiteral("Удалить запись?");
    a.text = QStringLiteral("Запись будет остановлена и не сохранится.");
    a.confirmText = QStringLiteral("Удалить");
    a.cancelText = QStringLiteral("Продолжить запись");
    a.danger = true;
    return a;
}

}  // namespace app
