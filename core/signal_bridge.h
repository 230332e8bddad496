#pragma once
#include <QObject>

class QSocketNotifier;

namespace core {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event loop (a self-pipe), so that a program ends
// through its normal close path: the host finishes a running recording, the dev stack writes its state.
class SignalBridge : public QObject {
    Q_OBJECT
public:
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;
signals:
    void terminationRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace core
