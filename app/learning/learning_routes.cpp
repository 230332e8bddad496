// The routes into learning: the English-practice tab.
#include "app/learning/english_home.h"
#include "app/shell/routes.h"

namespace app::routes {

QWidget* englishPage() { return new EnglishScreen; }

}  // namespace app::routes
