#include "app/theme/desktop_frame.h"

#include <QtTest>

class DesktopFrameTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { app::DesktopFrame::wide().set(false); }

    void columnFromSevenSixty_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QRect>("child");
        QTest::newRow("759 fills the window") << 759 << false << QRect(0, 0, 759, 700);
        QTest::newRow("760 shows the centred 640 column") << 760 << false << QRect(60, 0, 640, 700);
        QTest::newRow("1200 centred column") << 1200 << false << QRect(280, 0, 640, 700);
        QTest::newRow("wide unframed at 1200") << 1200 << true << QRect(0, 0, 1200, 700);
        QTest::newRow("wide unframed at 760") << 760 << true << QRect(0, 0, 760, 700);
    }
    void columnFromSevenSixty() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(QRect, child);
        auto* content = new QWidget;
        app::DesktopFrame frame(content);
        app::DesktopFrame::wide().set(wide);
        frame.resize(width, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(content->geometry(), child);
        QCOMPARE(frame.framed(), !wide && width >= 760);
    }

    void wideFlagRelayoutsAtOnce() {
        auto* content = new QWidget;
        app::DesktopFrame frame(content);
        frame.resize(1280, 820);
        frame.show();
        QCOMPARE(content->width(), 640);
        app::DesktopFrame::wide().set(true);
        QCOMPARE(content->width(), 1280);
        app::DesktopFrame::wide().set(false);
        QCOMPARE(content->width(), 640);
    }
};

QTEST_MAIN(DesktopFrameTest)
#include "test_desktop_frame.moc"
