#pragma once
// Self-update from the product site: once per run the update feed is read; a newer version is offered, its
// installer downloaded, its SHA-256 digest checked, the installer started detached with silent switches, and the
// program ends so the installer can replace it.
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace app {

class Updater {
public:
    // The installer's silent switches, in this order.
    static const QStringList kInstallerArgs;

    // Reads the feed and offers a newer version; at most once per process. Returns when the user declined, when
    // nothing is offered or when installing failed; after a successful install the process is ending.
    static QCoro::Task<> check(QWidget* context);
    // Above 0 when version is newer than the program's own, 0 when equal, below 0 when older; the first three
    // dotted numbers count, a part that is not a number counts 0.
    static int cmp(const QString& version);
    // Downloads, checks and starts the installer, then ends the process. Failures are shown as a message.
    static QCoro::Task<> install(QWidget* context, QString url, QString sha256);

    // Whether a recording is running: the installer is not started, and the program does not end, until it has
    // stopped and its file is complete. Any running recorder counts.
    static std::function<bool()> recordingActive;
    // Ends the process with exit code 0 once the installer runs; tests replace it to stay alive.
    static std::function<void()> exitProcess;
    // Tests: the next check() runs again.
    static void forgetCheck();

private:
    static bool _checked;
};

}  // namespace app
