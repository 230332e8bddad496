// kelvora-pdf on a fixture of its own: the board photo that the fixture names by its storage key is drawn, a figure
// whose photo it does not name is left out, and no backend is asked for anything.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class PdfToolTest : public QObject {
    Q_OBJECT
private slots:
    void photosComeFromTheFilesTheFixtureNames() {
        QTemporaryDir dir;
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QVERIFY(photo.save(dir.filePath(QStringLiteral("board.png"))));
        const QJsonObject fixture{
            {"recording", QJsonObject{{"id", "r"}, {"user_id", "u"}, {"title", "Урок"}, {"mode", "lesson"}, {"status", "ready"},
                                      {"recorded_at", "2026-03-07T06:30:00Z"}}},
            {"summary", QJsonObject{{"id", "s"},
                                    {"recording_id", "r"},
                                    {"summary", "Итог урока."},
                                    {"figures", QJsonArray{QJsonObject{{"n", 1}, {"key", "u/r/1.png"}, {"caption", "Доска"}},
                                                           QJsonObject{{"n", 2}, {"key", "u/r/2.png"}, {"caption", "Нет файла"}}}}}},
            {"photos", QJsonObject{{"u/r/1.png", "board.png"}}}};
        QFile in(dir.filePath(QStringLiteral("rec.json")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(QJsonDocument(fixture).toJson());
        in.close();

        QProcess tool;
        // A backend address that nothing answers: the tool must not need one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVORA_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
        tool.setProcessEnvironment(env);
        const QString out = dir.filePath(QStringLiteral("rec.pdf"));
        tool.start(QStringLiteral(KELVORA_PDF_TOOL),
                   {QStringLiteral("--template"), QStringLiteral("notes"), QStringLiteral("--in"), in.fileName(), QStringLiteral("--out"), out});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QFile pdf(out);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(bytes.count("/Subtype /Image"), 1);
    }
};

QTEST_GUILESS_MAIN(PdfToolTest)
#include "test_pdf_tool.moc"
