// The page navigator hands each pushed page's result back to whoever pushed it.
#include "kit/navigator.h"
#include "support/coro_test.h"

#include <QPointer>
#include <QtTest>

class KitNavigation : public QObject {
    Q_OBJECT

private slots:
    void pushedPageYieldsThePopResult() {
        // The navigator takes its root page at construction, and depth counts the root, so one
        // push gives a depth of 2.
        kit::Navigator nav(new kit::Page);
        auto* page = new kit::Page(QStringLiteral("Полка"));
        QVariant closedWith;
        // The page's closed signal carries the same value given to pop as the push result does.
        connect(page, &kit::Page::closed, this, [&](const QVariant& r) { closedWith = r; });
        auto result = nav.push(page);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top(), page);
        QVERIFY(nav.pop(QStringLiteral("f1")));
        QCOMPARE(closedWith, QVariant(QStringLiteral("f1")));
        // testing::run drives the awaitable returned by push to its end and yields the value
        // passed to pop.
        QCOMPARE(testing::run(std::move(result)), QVariant(QStringLiteral("f1")));
        QCOMPARE(nav.depth(), 1);
    }

    void rootIsNeverPopped() {
        auto* root = new kit::Page;
        kit::Navigator nav(root);
        // With only the root present, pop and popPage on the root both return false and leave the
        // root on top.
        QVERIFY(!nav.pop(1));
        QVERIFY(!nav.popPage(root, 1));
        QCOMPARE(nav.top(), root);
    }

    void popPageClosesThePagesAboveItWithoutAResult() {
        kit::Navigator nav(new kit::Page);
        auto* middle = new kit::Page;
        auto first = nav.push(middle);
        auto second = nav.push(new kit::Page);
        // Popping down to middle closes the page above it with an empty result, and middle itself
        // with 7.
        QVERIFY(nav.popPage(middle, 7));
        QCOMPARE(testing::run(std::move(second)), QVariant());
        QCOMPARE(testing::run(std::move(first)), QVariant(7));
        QCOMPARE(nav.depth(), 1);
    }

    void replaceHandsBackTheNewPagesResult() {
        kit::Navigator nav(new kit::Page);
        auto old = nav.push(new kit::Page);
        auto* fresh = new kit::Page;
        // replace swaps the top page. The old page's waiter gets an empty result, and the new
        // page's waiter gets whatever the later pop passes.
        auto replaced = nav.replace(fresh);
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.top(), fresh);
        QCOMPARE(testing::run(std::move(old)), QVariant());
        nav.pop(true);
        QCOMPARE(testing::run(std::move(replaced)), QVariant(true));
    }

    void popToFirstAndLostNavigatorResolveEmpty() {
        auto nav = std::make_unique<kit::Navigator>(new kit::Page);
        auto a = nav->push(new kit::Page);
        auto b = nav->push(new kit::Page);
        // Every page above the root closes, and each one's waiter gets an empty result.
        nav->popToFirst();
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(testing::run(std::move(a)), QVariant());
        QCOMPARE(testing::run(std::move(b)), QVariant());
        // A navigator destroyed under a waiting page still lets the waiter go on.
        auto c = nav->push(new kit::Page);
        nav.reset();
        QCOMPARE(testing::run(std::move(c)), QVariant());
    }

    void ofFindsTheNearestNavigator() {
        kit::Navigator outer(new kit::Page);
        auto* inner = new kit::Navigator(new kit::Page);
        auto* page = new kit::Page;
        auto* button = new QWidget(page);
        // open pushes a page without keeping a result to await. Here the inner navigator is itself
        // a page of the outer one.
        outer.open(inner);
        inner->open(page);
        QCOMPARE(kit::Navigator::of(button), inner);
        // popFrom finds the nearest navigator among the button's ancestors, so only the inner
        // navigator loses a page and the outer keeps its depth of 2.
        QVERIFY(kit::popFrom(button, 3));
        QCOMPARE(inner->depth(), 1);
        QCOMPARE(outer.depth(), 2);
    }

    void poppedPageIsDeleted() {
        kit::Navigator nav(new kit::Page);
        QPointer<kit::Page> page = new kit::Page;
        nav.open(page);
        nav.pop();
        QTRY_VERIFY(page.isNull());  // the wait runs deferred deletes
    }
};

QTEST_MAIN(KitNavigation)
#include "test_kit_navigation.moc"
