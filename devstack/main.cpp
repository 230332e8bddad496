#include "fakes/fake_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// The local dev stack: the fake backend and the fake API server on fixed loopback ports.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Loopback port"), QStringLiteral("port"),
                               QStringLiteral("54321"));
    QCommandLineOption stateOpt(QStringLiteral("state"), QStringLiteral("State folder"), QStringLiteral("dir"));
    parser.addOptions({portOpt, stateOpt});
    parser.process(app);

    fakes::FakeServer server;
    const quint16 port = server.listen(parser.value(portOpt).toUShort());
    QTextStream out(stdout);
    if (!port) {
        QTextStream(stderr) << "kelvora-devstack: cannot listen on port " << parser.value(portOpt) << '\n';
        return 1;
    }
    out << "backend http://127.0.0.1:" << port << Qt::endl;
    return app.exec();
}
