#pragma once
// A shown window holding a navigator for the page under test. The window is the overlay root, so the sheets,
// dialogs and snack bars that the page opens appear in it.
#include "kit/navigator.h"
#include "kit/overlay.h"

#include <QSize>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace testing {

class PageWindow {
public:
    explicit PageWindow(QSize size = {420, 900}) {
        window.resize(size);
        kit::markOverlayRoot(&window);
        auto* box = new QVBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        nav = new kit::Navigator(new QWidget);
        box->addWidget(nav);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
    }
    virtual ~PageWindow() { delete nav; }
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    // Deletes the navigator and its pages now, before a rig takes down what they use.
    void closePages() {
        delete nav;
        nav = nullptr;
    }

    QWidget window;
    kit::Navigator* nav = nullptr;
};

}  // namespace testing
