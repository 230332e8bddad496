#pragma once
// The organiser's logging category, for its calendar and tasks. Silent unless switched on with QT_LOGGING_RULES:
// the application writes no log of its own, but a failure a page absorbs must still be findable.
#include <QLoggingCategory>

namespace app {

Q_DECLARE_LOGGING_CATEGORY(lcOrganiser)  // kelvora.organiser

}  // namespace app
