#pragma once
// Every message a snack host shows, also those gone again before a check could see them (under a clock whose
// waits pass at once a bar lasts no time at all).
#include "kit/snack.h"

#include <QChildEvent>
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace testing {

class SnackLog : public QObject {
public:
    explicit SnackLog(kit::SnackHost* host) { host->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildPolished)
            if (auto* bar = qobject_cast<kit::SnackBar*>(static_cast<QChildEvent*>(e)->child())) seen << bar->text();
        return false;
    }
};

}  // namespace testing
