// The orb's scale rules and its glow, drawn in the theme in force; its clock, which runs only while it can be
// seen, and its ticks, which repaint nothing but the orb and nothing beneath it.
#include "app/theme/desktop_frame.h"
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "kit/style.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

namespace {

// The paint events a widget receives, and where.
class PaintLog : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) rects.append(static_cast<QPaintEvent*>(e)->rect());
        return false;
    }
    QList<QRect> rects;
};

// A plain colour, changed without telling its children.
class Backdrop : public QWidget {
public:
    QColor colour = Qt::white;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// Animations on for one test.
struct Motion {
    Motion() { kit::motion().scale = 1; }
    ~Motion() { kit::motion().scale = 0; }
};

}  // namespace

class OrbTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kit::motion().scale = 0; }

    void levelIsClamped_data() {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("scale");
        QTest::newRow("above full") << 1.7 << 1.08;
        QTest::newRow("below silence") << -0.2 << 0.94;
        QTest::newRow("half") << 0.5 << 1.01;
    }
    void levelIsClamped() {
        QFETCH(double, level);
        QFETCH(double, scale);
        for (double p : {0.0, 0.3, 0.9}) QVERIFY(qFuzzyCompare(app::orbScale(p, level), scale));
    }

    void breathingStaysInRangeAndRepeats() {
        double lo = 2, hi = 0;
        for (int i = 0; i <= 400; ++i) {
            const double s = app::orbScale(i / 400.0, std::nullopt);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        QVERIFY(lo >= 0.97 - 1e-9 && hi <= 1.02 + 1e-9);
        QVERIFY(hi - lo > 0.049);
        QVERIFY(qFuzzyCompare(app::orbScale(0, std::nullopt), app::orbScale(1, std::nullopt)));
    }

    void leavesRoomForSwellAndGlow() {
        const app::OrviOrb plain(100);
        const app::OrviOrb glowing(100, {.glow = true});
        QVERIFY(plain.sizeHint().width() >= 108);
        QVERIFY(glowing.sizeHint().width() > plain.sizeHint().width());
    }

    void glowFollowsTheTheme() {
        app::ThemeController::install();
        auto glowAlpha = [](const QString& mode) {
            app::ThemeController::mode().set(mode);
            app::OrviOrb orb(60, {.level = 0.0, .glow = true});
            orb.setPhase(0);
            QImage img(orb.sizeHint(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            orb.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
            // Just outside the body's rim (scale 0.94 at silence).
            const int x = img.width() / 2 + int(60 * 0.94 / 2) + 3;
            return qAlpha(img.pixel(x, img.height() / 2));
        };
        const int dark = glowAlpha(QStringLiteral("dark"));
        const int light = glowAlpha(QStringLiteral("light"));
        QVERIFY2(light > 0 && dark > light, qPrintable(QStringLiteral("dark %1 light %2").arg(dark).arg(light)));
        app::OrviOrb noGlow(60, {.level = 0.0});
        QImage img(noGlow.sizeHint(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        noGlow.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(qAlpha(img.pixel(img.width() / 2 + int(60 * 0.94 / 2) + 3, img.height() / 2)), 0);
    }

    void clockStopsWhileTheWindowIsMinimisedOrHidden() {
        Motion motion;
        QWidget window;
        auto* orb = new app::OrviOrb(40, {}, &window);
        window.show();
        QTRY_VERIFY(orb->running());
        window.showMinimized();
        QTRY_VERIFY(!orb->running());
        window.showNormal();
        QTRY_VERIFY(orb->running());
        window.hide();
        QVERIFY(!orb->running());

        // An orb that goes while the clock runs leaves it ticking for the others.
        window.show();
        QTRY_VERIFY(orb->running());
        auto* other = new app::OrviOrb(40, {}, &window);
        other->show();
        QVERIFY(other->running());
        delete other;
        const double before = orb->phase();
        QTRY_VERIFY(orb->phase() != before);
    }

    void ticksRepaintTheOrbAloneOverACopyOfWhatLiesBeneath() {
        app::ThemeController::install();
        Motion motion;
        auto* column = new Backdrop;
        auto* orb = new app::OrviOrb(110, {.glow = true}, column);
        orb->move(200, 300);
        app::DesktopFrame frame(column);
        frame.resize(1200, 820);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTRY_VERIFY(orb->overCopy());
        const int draws = frame.backdropDraws();
        PaintLog beneath, ticks;
        frame.installEventFilter(&beneath);
        column->installEventFilter(&beneath);
        orb->installEventFilter(&ticks);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.rects.size() >= 3, 20000);
        QVERIFY2(beneath.rects.isEmpty(), qPrintable(QString::number(beneath.rects.size())));
        QCOMPARE(frame.backdropDraws(), draws);

        // What the window shows is what painting all of it again gives.
        auto shown = [&] {
            const auto* picture = static_cast<const QImage*>(frame.backingStore()->paintDevice());
            const qreal dpr = picture->devicePixelRatio();
            const QRectF at(QPointF(orb->mapTo(&frame, QPoint())) * dpr, QSizeF(orb->rect().size()) * dpr);
            return picture->copy(at.toRect());
        };
        // The clock stopped, so nothing moves between the two pictures.
        kit::motion().scale = 0;
        orb->hide();
        orb->show();
        QVERIFY(!orb->running());
        QTRY_VERIFY(orb->overCopy());
        orb->setPhase(0.25);
        QTRY_VERIFY(ticks.rects.size() >= 5);
        QVERIFY(orb->overCopy());
        const QImage overCopy = shown();
        // Not the orb's own paint: it lets its copy go, and the window paints beneath it again.
        frame.repaint();
        frame.repaint();
        QCOMPARE(shown(), overCopy);

        // A change beneath that the orb is not told of shows in its margin once the window has painted it.
        column->colour = QColor(10, 200, 30);
        column->update();
        QTRY_COMPARE(shown().pixelColor(1, 1), QColor(10, 200, 30));
        QTRY_VERIFY(orb->overCopy());
    }

    void clockRunsOnlyWhileShown() {
        kit::motion().scale = 1;
        {
            app::OrviOrb orb(40);
            QVERIFY(!orb.running());
            orb.show();
            QVERIFY(orb.running());
            orb.setLevel(0.3);
            QVERIFY(orb.running());
            orb.hide();
            QVERIFY(!orb.running());
        }
        kit::motion().scale = 0;
    }
};

QTEST_MAIN(OrbTest)
#include "test_orb.moc"
