#pragma once
// Self-update from the product site: once per run the update feed is read and a newer version is offered; once the
// user accepts, its installer is downloaded, its SHA-256 digest checked, the installer started detached with silent
// switches, and the program ends so the installer can replace it. Asking the user is the update prompt's part.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// A newer version that the feed offers.
struct UpdateOffer {
    QString version;
    QString url;     // on the product site
    QString sha256;  // as the feed wrote it (either case)
    QString notes;
};

class Updater {
public:
    // The installer's silent switches, in this order.
    static const QStringList kInstallerArgs;

    // Reads the feed, at most once per process; an offer only for a newer version whose installer lies on the
    // product site and has a digest. A missing or broken feed offers nothing.
    static QCoro::Task<std::optional<UpdateOffer>> check();
    // Above 0 when version is newer than the program's own, 0 when equal, below 0 when older; the first three
    // dotted numbers count, a part that is not a number counts 0.
    static int cmp(const QString& version);
    // Downloads, checks and starts the installer, then ends the process. A failure is thrown as core::Error with
    // the reason in words ("файл повреждён при скачивании", "сайт ответил 404", …).
    static QCoro::Task<> install(UpdateOffer offer);

    // Whether a recording is running: the installer is not started, and the program does not end, until it has
    // stopped, its file is complete and the session has handed it over. Any running recorder counts.
    static std::function<bool()> recordingActive;
    // Ends the process with exit code 0 once the installer runs; tests replace it to stay alive.
    static std::function<void()> exitProcess;
    // Tests: the next check() runs again.
    static void forgetCheck();

private:
    static bool checked_;
};

}  // namespace app
