#pragma once
#include <QObject>

class QSocketNotifier;

namespace kelvora {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event loop (a self-pipe), so that they take the
// window's normal close path and a running recording is finished.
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

}  // namespace kelvora
