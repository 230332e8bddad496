// The routes into learning: the English-practice tab, and the same screen opened as a page.
#include "app/learning/english_home.h"
#include "app/routes/routes.h"
#include "kit/app_bar.h"
#include "kit/navigator.h"

#include <QBoxLayout>

namespace app::routes {

QWidget* englishPage() { return new EnglishScreen; }

void openEnglish(QWidget* from) {
    // As a tab the English screen needs no way back; opened as a page it gets a back bar.
    auto* page = new kit::Page(QStringLiteral("English"));
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(new kit::AppBar(QString(), kit::AppBar::Back::Always));
    box->addWidget(englishPage(), 1);
    show(from, page);
}

}  // namespace app::routes
