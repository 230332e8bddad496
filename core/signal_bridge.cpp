/*
 * Forwards the three termination signals to the event loop: the handler writes one byte into a
 * socket pair, and a notifier on the read end emits terminationRequested on the UI thread.
 */
#include "core/signal_bridge.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace core {
namespace {
int pipeFds[2] = {-1, -1};

extern "C" void onSignal(int) {
    const char c = 1;
    // Nothing else is safe inside a signal handler.
    [[maybe_unused]] auto n = ::write(pipeFds[1], &c, 1);
}
}  // namespace

SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
    // If the pair cannot be made, no handler is installed and the signals keep their previous
    // behaviour.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0) return;
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // One read drains up to 16 queued bytes, so signals arriving close together can give a
        // single emission.
        [[maybe_unused]] auto n = ::read(pipeFds[0], buf, sizeof buf);
        emit terminationRequested();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &sa, nullptr);
}

SignalBridge::~SignalBridge() {
    for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace core
