// Showing a file where it lies, as the URL-launching plugin registers it: with no file manager on the session bus
// the folder opener is the last way, and its failure is reported rather than swallowed; with no revealer
// registered nothing is shown.
#include "engine/plugin_registry.h"
#include "plugins/file_revealer.h"
#include "plugins/url_launcher.h"
#include "support/coro_test.h"
#include "support/private_home.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fake xdg-open in a folder of its own that notes its arguments and then runs the given script.
struct FakeOpener {
    explicit FakeOpener(const QString& script) {
        if (script.isEmpty()) return;
        QFile f(bin.filePath(QStringLiteral("xdg-open")));
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the fake opener");
        f.write(("#!/bin/sh\necho \"$@\" > \"" + args() + "\"\n" + script + "\n").toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    [[nodiscard]] QString args() const { return bin.filePath(QStringLiteral("args")); }
    // What it was started with; none when it never ran.
    [[nodiscard]] std::optional<QString> startedWith() const {
        QFile f(args());
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return QString::fromUtf8(f.readAll()).trimmed();
    }
    // The only programs found are its own.
    bool reveal(const QString& file) const {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        const bool shown = testing::run(plugins::revealFile(file));
        qputenv("PATH", path);
        return shown;
    }
    QTemporaryDir bin;
};

}  // namespace

class FileRevealerTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        engine::PluginRegistrar registrar(QString::fromLatin1(plugins::UrlLauncher::kName), nullptr);
        plugins::registerUrlLauncher(&registrar);
        QVERIFY(files_.isValid());
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
    void cleanup() { engine::PluginRegistry::instance().clear(); }

    void withoutAFileManagerTheFolderOpenerDecides_data() {
        QTest::addColumn<QString>("opener");  // the fake xdg-open's script, none for no opener at all
        QTest::addColumn<bool>("shown");
        QTest::newRow("opens") << QStringLiteral("exit 0") << true;
        QTest::newRow("no method available") << QStringLiteral("echo 'xdg-open: no method available' >&2; exit 3") << false;
        QTest::newRow("no opener on the machine") << QString() << false;
    }
    void withoutAFileManagerTheFolderOpenerDecides() {
        QFETCH(QString, opener);
        QFETCH(bool, shown);
        const FakeOpener fake(opener);
        QCOMPARE(fake.reveal(file()), shown);
        if (!opener.isEmpty()) QCOMPARE(fake.startedWith(), std::optional<QString>(files_.path()));
    }

    void nothingIsShownWithoutARevealer() {
        engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::FileRevealer::kName));
        const FakeOpener fake(QStringLiteral("exit 0"));
        QVERIFY(!fake.reveal(file()));
        QCOMPARE(fake.startedWith(), std::nullopt);
    }

private:
    [[nodiscard]] QString file() const { return files_.filePath(QStringLiteral("rec_160.m4a")); }
    QTemporaryDir files_;
};

int main(int argc, char** argv) {
    // No file manager to ask: revealing falls back to the folder opener.
    testing::isolateHome();
    QCoreApplication app(argc, argv);
    FileRevealerTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_file_revealer.moc"
