#pragma once
// The result feature's logging categories: the result view and its pictures, and the actions on a ready recording
// with the PDF export. Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own,
// but a failure the feature absorbs must still be findable.
#include <QLoggingCategory>

namespace app {

Q_DECLARE_LOGGING_CATEGORY(lcReady)    // kelvora.result
Q_DECLARE_LOGGING_CATEGORY(lcActions)  // kelvora.result.actions

}  // namespace app
