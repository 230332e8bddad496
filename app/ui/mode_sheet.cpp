#include "app/ui/mode_sheet.h"

namespace app {

void showModeSheet(QWidget*, std::function<void(const QString&)>, std::optional<QString>, QString) {}

}  // namespace app
