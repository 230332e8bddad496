/*
 * Builds the dev stack from command-line options and restores the fake backend from the state
 * file. A restarting single-shot timer then saves the state 200 ms after the last change. A
 * termination signal flushes a pending save before quitting. Reviewer and admin accounts are added
 * and the admin check, staff replies and processing are wired before the server listens.
 * Processing resumes only once the port is bound.
 */
#include "core/signal_bridge.h"
#include "fakes/fake_server.h"
#include "processing.h"
#include "staff.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>

// The local dev stack: the fake backend, the fake API server (/api) and the product site (/site) on one fixed
// loopback port, with their state kept in a folder across restarts.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvora-devstack"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Loopback port"), QStringLiteral("port"), QStringLiteral("54321"));
    QCommandLineOption stateOpt(QStringLiteral("state"), QStringLiteral("State folder"), QStringLiteral("dir"));
    QCommandLineOption keyOpt(QStringLiteral("anon-key"), QStringLiteral("Anonymous key the backend expects"), QStringLiteral("key"),
                              QStringLiteral("devstack-anon-key"));
    QCommandLineOption reviewerOpt(QStringLiteral("reviewer"), QStringLiteral("Reviewer address that signs in with a password"),
                                   QStringLiteral("email"));
    QCommandLineOption adminOpt(QStringLiteral("admin"),
                                QStringLiteral("Gives this address the admin right: its profile flag and the admin API "
                                               "(repeatable; the account is made when it does not exist yet)"),
                                QStringLiteral("email"));
    QCommandLineOption stepOpt(QStringLiteral("step-ms"), QStringLiteral("Length of each processing step"), QStringLiteral("ms"),
                               QStringLiteral("3000"));
    parser.addOptions({portOpt, stateOpt, keyOpt, reviewerOpt, adminOpt, stepOpt});
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // backend refers to the server's own backend, so it lives exactly as long as server does.
    fakes::FakeServer server(parser.value(keyOpt));
    auto& backend = server.backend();

    // State folder: one JSON file, rewritten whole a moment after each change.
    QString statePath;
    if (parser.isSet(stateOpt)) {
        // mkpath creates the folder and any missing parents, so a new state path works on the
        // first run.
        QDir().mkpath(parser.value(stateOpt));
        statePath = QDir(parser.value(stateOpt)).filePath(QStringLiteral("state.json"));
        QFile f(statePath);
        if (f.open(QIODevice::ReadOnly)) {
            QJsonParseError error{};
            const auto doc = QJsonDocument::fromJson(f.readAll(), &error);
            // The next change writes the state anew: say so before an unreadable one is lost.
            if (!doc.isObject())
                err << "kelvora-devstack: " << statePath << " is unreadable (" << error.errorString()
                    << "); starting empty, it is replaced at the next change" << Qt::endl;
            // An unreadable file gives an empty object here, so the backend starts empty, as the
            // warning says.
            backend.loadState(doc.object());
        } else if (f.exists()) {
            err << "kelvora-devstack: cannot read " << statePath << ": " << f.errorString() << Qt::endl;
        }
    }
    QTimer saver;
    saver.setSingleShot(true);
    // Each change restarts the timer, so a burst of changes 50 ms apart yields one write 200 ms
    // after the last of them.
    saver.setInterval(200);
    auto save = [&] {
        // Without a state folder nothing is ever written.
        if (statePath.isEmpty()) return;
        QSaveFile f(statePath);
        if (f.open(QIODevice::WriteOnly)) {
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            f.write(QJsonDocument(backend.saveState()).toJson(QJsonDocument::Compact));
        }
        // A failed open also ends in a failed commit, so either failure prints the file's error
        // text.
        if (!f.commit()) err << "kelvora-devstack: cannot write " << statePath << ": " << f.errorString() << Qt::endl;
    };
    QObject::connect(&saver, &QTimer::timeout, save);
    // A change made just before the stack is stopped is written too.
    core::SignalBridge signals_;
    QObject::connect(&signals_, &core::SignalBridge::terminationRequested, &app, [&] {
        // Only a pending save is flushed, because an idle timer means the file already holds the
        // latest state.
        if (saver.isActive()) {
            saver.stop();
            save();
        }
        QCoreApplication::quit();
    });
    QObject::connect(&backend, &fakes::FakeBackend::changed, &saver, [&saver] { saver.start(); });
    QObject::connect(&backend, &fakes::FakeBackend::codeSent, [&out](const QString& email, const QString& code) {
        out << "one-time code for " << email << ": " << code << Qt::endl;
    });

    // The reviewer's password comes from the environment, never from the code.
    if (parser.isSet(reviewerOpt)) {
        const QString password = qEnvironmentVariable("KELVORA_DEVSTACK_REVIEWER_PASSWORD");
        // Without the password the reviewer is skipped and the stack still starts.
        if (password.isEmpty()) err << "kelvora-devstack: --reviewer needs KELVORA_DEVSTACK_REVIEWER_PASSWORD" << Qt::endl;
        else backend.addUser(parser.value(reviewerOpt), password);
    }
    // The right is the profile's flag, which the program reads, and the API server checks the same flag.
    for (const QString& email : parser.values(adminOpt))
        backend.updateRow(QStringLiteral("profiles"), backend.addUser(email), QJsonObject{{QStringLiteral("is_admin"), true}});
    server.api().adminChecker = [&backend](const QString& uid) {
        const auto profile = backend.row(QStringLiteral("profiles"), uid);
        // A user with no profile row, or with a flag that is not true, is not an admin.
        return profile && profile->value(QStringLiteral("is_admin")).toBool();
    };
    mountStaffReplies(server);

    Processing processing(&backend, parser.value(stepOpt).toInt());
    QObject::connect(&server.api(), &fakes::FakeApi::resummarizeRequested, &processing, &Processing::resummarize);
    const quint16 port = server.listen(parser.value(portOpt).toUShort());
    // A zero port means listening failed, and the process exits with 1 before any processing
    // resumes.
    if (!port) {
        err << "kelvora-devstack: cannot listen on port " << parser.value(portOpt) << Qt::endl;
        return 1;
    }
    // Runs after the state was loaded and the port bound, so rows that the last run left queued or
    // processing start again here.
    processing.resume();
    out << "backend  " << server.url() << Qt::endl;
    out << "api      " << server.apiUrl() << Qt::endl;
    out << "site     " << server.siteUrl() << Qt::endl;
    out << "anon key " << backend.anonKey() << Qt::endl;
    out << "staff    POST " << server.url() << "/dev/support/reply {\"email\", \"text\"} answers as the support team" << Qt::endl;
    if (!statePath.isEmpty()) out << "state    " << statePath << Qt::endl;
    return app.exec();
}
