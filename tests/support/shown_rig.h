#pragma once
// The real Repo and API client against the fakes, with a shown window to put widgets in and to open sheets over
// (the window is the overlay root), and a log of its snack bars. The widgets in the window go before the rig
// takes down the services they use.
#include "data/repo/repo_rig.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "support/snack_log.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

namespace testing {

class ShownRig : public RepoRig {
public:
    ShownRig() {
        window.resize(420, 900);
        kit::markOverlayRoot(&window);
        new QVBoxLayout(&window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
        snacks.reset(new SnackLog(kit::SnackHost::of(&window)));
    }
    ~ShownRig() override {
        qDeleteAll(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget window;
    std::unique_ptr<SnackLog> snacks;
};

}  // namespace testing
