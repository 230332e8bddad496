// Where the shell's routes put a page outside a home screen: on the nearest navigator, over the whole window on the
// outermost one, and nowhere (the page is dropped, not left as a window of its own) without a navigator.
#include "app/recording/record_screen.h"
#include "app/result/recording_screen.h"
#include "app/routes/routes.h"
#include "kit/kit.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

class TestRoutes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::motion().scale = 0; }

    void pagesStandOnTheNearestOrTheOutermostNavigator() {
        auto* inner = new kit::Navigator(new QWidget);
        auto* holder = new kit::Page;
        auto* box = new QVBoxLayout(holder);
        box->addWidget(inner);
        kit::Navigator outer(holder);
        outer.resize(400, 600);
        outer.show();
        QWidget* from = inner->top();

        app::routes::openRecording(from, QStringLiteral("rec-1"));
        QCOMPARE(inner->depth(), 2);
        auto* screen = qobject_cast<app::RecordingScreen*>(inner->top());
        QVERIFY(screen);
        QCOMPARE(screen->recordingId(), QStringLiteral("rec-1"));

        app::routes::openRecordPage(from, QStringLiteral("lesson"), QStringLiteral("f1"));
        QCOMPARE(outer.depth(), 2);
        QCOMPARE(inner->depth(), 2);
        auto* page = qobject_cast<app::RecordScreen*>(outer.top());
        QVERIFY(page);
        QCOMPARE(page->mode, QStringLiteral("lesson"));
        QCOMPARE(page->folderId, std::optional<QString>(QStringLiteral("f1")));
    }

    void withoutANavigatorThePageIsDropped() {
        QWidget lone;
        QPointer<QWidget> page = new kit::Page(QStringLiteral("Орви"));
        app::routes::show(&lone, page);
        QVERIFY(!page);
        page = new kit::Page(QStringLiteral("Орви"));
        app::routes::showOverWindow(&lone, page);
        QVERIFY(!page);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestRoutes t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_routes.moc"
