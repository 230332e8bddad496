#pragma once
// The update prompt: the view over the self-update service. Offers a newer version in a dialog, shows the download
// and, when installing fails, why.
#include <qcoro/qcorotask.h>

class QWidget;

namespace app {

// Checks for an update once per run and, when one is offered, asks on the context's view; completes when the
// user declined, when nothing is offered or when installing failed. After a successful install the process is
// ending.
QCoro::Task<> offerUpdate(QWidget* context);

}  // namespace app
