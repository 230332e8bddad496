// The length of a recording file read from its boxes: files of the host's own writer, one cut short in its last
// fragment as a full disk leaves it, and files that are not MPEG-4 at all.
#include "app/data/delivery/audio_length.h"
#include "data/delivery/m4a_file.h"
#include "support/coro_test.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class AudioLengthTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString file(const QString& name) const { return dir_.filePath(name); }

private slots:
    void theWritersFilesGiveTheirLength_data() {
        QTest::addColumn<double>("seconds");
        QTest::newRow("a moment") << 0.3;
        QTest::newRow("on a fragment's edge") << 2.0;
        QTest::newRow("between edges") << 7.45;
        QTest::newRow("a minute") << 61.2;
    }
    void theWritersFilesGiveTheirLength() {
        QFETCH(double, seconds);
        const QString path = testing::writeM4a(file(QStringLiteral("rec.m4a")), seconds);
        const auto length = app::audioSeconds(path);
        QVERIFY(length);
        // Within the encoder's priming and its last frame, padded to 1024 samples (ffprobe says the same).
        QVERIFY2(std::abs(*length - seconds) < 0.05, qPrintable(QString::number(*length)));
        QCOMPARE(testing::run(app::audioWholeSeconds(path)), std::optional<qint64>(qint64(std::floor(*length))));
    }

    void aFileCutInItsLastFragmentKeepsTheFragmentsBefore() {
        const QString path = testing::writeM4a(file(QStringLiteral("cut.m4a")), 5.5);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() * 9 / 10));
        f.close();
        const auto length = app::audioSeconds(path);
        QVERIFY(length);
        QVERIFY2(*length >= 3.9 && *length <= 5.1, qPrintable(QString::number(*length)));
    }

    void otherFilesHaveNoLength_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a recording at all, just some words");
        QTest::newRow("a box that claims more than there is") << QByteArray::fromHex("7fffffff66747970");
        QTest::newRow("a file type and nothing else") << QByteArray::fromHex("0000001066747970697336360000020000");
    }
    void otherFilesHaveNoLength() {
        QFETCH(QByteArray, bytes);
        const QString path = file(QStringLiteral("other.m4a"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QVERIFY(!app::audioSeconds(path));
        QVERIFY(!testing::run(app::audioWholeSeconds(path)));
        QVERIFY(!app::audioSeconds(file(QStringLiteral("missing.m4a"))));
    }
};

QTEST_GUILESS_MAIN(AudioLengthTest)
#include "test_audio_length.moc"
