// The sharing and printing plugins as the host registers them: a shared text lands on the clipboard, a shared
// file goes to the URL launcher; printing loads Qt Print Support only at the first print, opens its dialog
// without blocking and paints A4 pages without margins only when the dialog is accepted. Beside them, the file
// dialogs answer whether they are accepted or cancelled.
#include "engine/engine.h"
#include "plugins/file_selector.h"
#include "plugins/platform_plugins.h"
#include "plugins/printing.h"
#include "plugins/sharing.h"
#include "plugins/url_launcher.h"
#include "core/launch.h"
#include "support/coro_test.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class RecordingLauncher : public plugins::UrlLauncher {
public:
    bool launch(const QUrl& url) override {
        urls.append(url);
        return answer;
    }
    QList<QUrl> urls;
    bool answer = true;
};

bool mapped(const QString& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return QString::fromUtf8(maps.readAll()).contains(name);
}

template <typename T>
std::shared_ptr<T> registered(void (*fn)(engine::PluginRegistrar*)) {
    engine::Project project;
    project.appLibraryPath = qEnvironmentVariable("KELVORA_APP_LIBRARY");
    engine::Engine eng(project);
    fn(eng.registrarForPlugin(QString::fromLatin1(T::kName)));
    return engine::PluginRegistry::instance().get<T>();
}

// The print dialog, seen through QDialog alone: the test itself links no print support.
QDialog* openDialog() {
    QDialog* found = nullptr;
    const bool shown = testing::waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->inherits("QPrintDialog")) found = d;
        return found != nullptr;
    });
    if (!shown) qWarning("no print dialog");
    return found;
}

}  // namespace

class SharingPrintingTest : public QObject {
    Q_OBJECT

private slots:
    void aTextIsCopiedAndAFileOpenedWithItsDefaultApplication() {
        const auto sharing = registered<plugins::Sharing>(plugins::registerSharing);
        QVERIFY(sharing);
        const QString text = QStringLiteral("Планёрка\n\nИтоги недели\n\n— Келвора, example.com");
        QCOMPARE(testing::run(sharing->shareText(text, QStringLiteral("Планёрка"))), plugins::Sharing::Outcome::Copied);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        auto launcher = std::make_shared<RecordingLauncher>();
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(launcher);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("Конспект — Планёрка.pdf"));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("%PDF-1.4") > 0);
        f.close();
        QCOMPARE(testing::run(sharing->shareFile(pdf, QStringLiteral("application/pdf"), {})),
                 plugins::Sharing::Outcome::Opened);
        QCOMPARE(launcher->urls, QList<QUrl>{QUrl::fromLocalFile(pdf)});

        // A launcher that cannot open it, and a file that is not there, are failures with the file's name.
        launcher->answer = false;
        auto refused = testing::failureOf(sharing->shareFile(pdf, QStringLiteral("application/pdf"), {}));
        QVERIFY(refused && refused->contains(QStringLiteral("Конспект — Планёрка.pdf")));
        launcher->answer = true;
        QVERIFY(testing::failureOf(sharing->shareFile(dir.filePath(QStringLiteral("нет.pdf")), {}, {})));
        QCOMPARE(launcher->urls.size(), 2);
        engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::UrlLauncher::kName));
    }

    void printingLoadsPrintSupportAtTheFirstPrintAndPaintsOnlyWhenAccepted() {
        const auto printing = registered<plugins::Printing>(plugins::registerPrinting);
        QVERIFY(printing);
        QVERIFY(!mapped(QStringLiteral("Qt6PrintSupport")));
        QWidget window;
        auto* button = new QWidget(&window);
        window.show();

        int painted = 0;
        QSizeF pageMm;
        QMarginsF margins{-1, -1, -1, -1};
        auto paint = [&](QPagedPaintDevice& device) {
            ++painted;
            pageMm = device.pageLayout().fullRect(QPageLayout::Millimeter).size();
            margins = device.pageLayout().margins();
            QPainter p(&device);
            p.drawText(QPointF(100, 100), QStringLiteral("Конспект"));
        };

        // Cancelled: nothing is painted. The dialog belongs to the caller's window and the event loop kept running.
        std::optional<bool> answer;
        auto run = [&](QString job) -> QCoro::Task<> { answer = co_await printing->print(button, job, paint); };
        core::launch(run(QStringLiteral("Планёрка")));
        QVERIFY(mapped(QStringLiteral("Qt6PrintSupport")));
        QDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QVERIFY(!answer);
        dialog->reject();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, false);
        QCOMPARE(painted, 0);

        // Accepted with the dialog's own printer to a file (no print server here): A4 without margins reaches
        // paint, and the job is written. The file's name is typed as a user would.
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("Лекция.pdf"));
        answer.reset();
        core::launch(run(QStringLiteral("Лекция")));
        dialog = openDialog();
        QVERIFY(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        QVERIFY(name);
        name->setText(out);
        dialog->accept();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, true);
        QCOMPARE(painted, 1);
        QCOMPARE(pageMm.toSize(), QSize(210, 297));
        QCOMPARE(margins, QMarginsF());
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.read(5) == "%PDF-");
    }

    void theFileDialogsAnswerWhenAcceptedOrCancelled() {
        const auto selector = registered<plugins::FileSelector>(plugins::registerFileSelector);
        QTemporaryDir dir;
        const QString picked = dir.filePath(QStringLiteral("Лекция.mp3"));
        QFile f(picked);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("audio") > 0);
        f.close();
        auto dialog = [] {
            QFileDialog* found = nullptr;
            const bool shown = testing::waitUntil([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) found = d;
                return found != nullptr;
            });
            if (!shown) qWarning("no file dialog");
            return found;
        };
        plugins::OpenFileOptions options;
        options.multiple = true;
        options.types = {{QStringLiteral("Аудио"), {QStringLiteral("mp3"), QStringLiteral("MP3")}}};

        std::optional<std::optional<QStringList>> opened;
        auto open = [&]() -> QCoro::Task<> { opened = co_await selector->openFiles(options); };
        core::launch(open());
        QFileDialog* d = dialog();
        QVERIFY(d);
        QCOMPARE(d->nameFilters(), QStringList{QStringLiteral("Аудио (*.mp3 *.MP3)")});
        d->reject();
        QTRY_VERIFY(opened.has_value());
        QVERIFY(!*opened);

        opened.reset();
        core::launch(open());
        d = dialog();
        QVERIFY(d);
        d->setDirectory(dir.path());
        d->selectFile(picked);
        QMetaObject::invokeMethod(d, "accept");  // what its open button does
        QTRY_VERIFY(opened.has_value());
        QCOMPARE(*opened, std::optional<QStringList>(QStringList{picked}));
    }

    // The full set of libraries each loads, not only its own direct needs.
    void neitherTheWindowNorTheApplicationLinksPrintSupport_data() {
        QTest::addColumn<QString>("library");
        QTest::newRow("application") << qEnvironmentVariable("KELVORA_APP_LIBRARY");
        QTest::newRow("window") << qEnvironmentVariable("KELVORA_WINDOW_LIBRARY");
    }
    void neitherTheWindowNorTheApplicationLinksPrintSupport() {
        QFETCH(QString, library);
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {library});
        QVERIFY(ldd.waitForFinished(30000));
        const QString all = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(all.contains(QStringLiteral("libQt6Widgets")), qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("PrintSupport")) && !all.contains(QStringLiteral("libcups")), qPrintable(all));
    }
};

QTEST_MAIN(SharingPrintingTest)
#include "test_sharing_printing.moc"
