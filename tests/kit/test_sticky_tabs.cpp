// The scroll with a header that scrolls away and a tab bar that stays: where the bar stands, what each tab keeps
// when the user switches, and what a header or tab that changes its height does to the place being read.
#include "kit/choice.h"
#include "kit/sticky_tabs.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A column of a given height that says so through heightForWidth, as the result tabs do.
class Column : public QWidget {
public:
    explicit Column(int h) : h_(h) {}
    void setColumnHeight(int h) {
        h_ = h;
        updateGeometry();
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int) const override { return h_; }
    [[nodiscard]] QSize sizeHint() const override { return {100, h_}; }

private:
    int h_;
};

constexpr int kHeader = 200;
constexpr int kViewH = 500;

struct Rig {
    Rig() {
        scroll.resize(360, kViewH);
        header = new Column(kHeader);
        scroll.setHeader(header);
        longTab = new Column(5000);
        shortTab = new Column(100);
        third = new Column(3000);
        scroll.addTab(QStringLiteral("Итог"), longTab);
        scroll.addTab(QStringLiteral("Текст"), shortTab);
        scroll.addTab(QStringLiteral("Задачи"), third);
        scroll.show();
        if (!QTest::qWaitForWindowExposed(&scroll)) qWarning("not exposed");
    }
    // Where the tab bar stands in the view.
    [[nodiscard]] int barTop() const { return scroll.tabBar()->mapTo(scroll.viewport(), QPoint(0, 0)).y(); }
    // Where the current tab's top stands in the view.
    [[nodiscard]] int pageTopInView() const {
        QWidget* page = scroll.madePage(scroll.current());
        return page->mapTo(scroll.viewport(), QPoint(0, 0)).y();
    }
    kit::StickyTabsScroll scroll;
    Column* header;
    Column* longTab;
    Column* shortTab;
    Column* third;
};

}  // namespace

class StickyTabs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kit::motion().scale = 0; }

    void barFollowsTheHeaderThenStays() {
        Rig r;
        QCOMPARE(r.scroll.current(), 0);
        QVERIFY(r.longTab->isVisible());
        QVERIFY(!r.shortTab->isVisible());
        QCOMPARE(r.barTop(), kHeader);
        QCOMPARE(r.pageTopInView(), r.scroll.pageTop());

        r.scroll.setOffset(120);  // the header is half gone: the bar moves with it
        QCOMPARE(r.barTop(), kHeader - 120);
        QVERIFY(!r.scroll.pinned());

        r.scroll.setOffset(1500);  // deep in the tab: the bar stays at the top, the tab scrolls under it
        QCOMPARE(r.barTop(), 0);
        QVERIFY(r.scroll.pinned());
        QCOMPARE(r.pageTopInView(), r.scroll.pageTop() - 1500);
        QCOMPARE(r.scroll.verticalScrollBar()->maximum(), r.scroll.pageTop() + 5000 - kViewH);
    }

    void eachTabKeepsItsPlace() {
        Rig r;
        QSignalSpy changed(&r.scroll, &kit::StickyTabsScroll::currentChanged);
        r.scroll.setOffset(1500);

        // A short tab, never scrolled into: the header stays collapsed and the bar in place.
        r.scroll.setCurrent(1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(r.shortTab->isVisible());
        QVERIFY(!r.longTab->isVisible());
        QCOMPARE(r.scroll.offset(), kHeader);
        QCOMPARE(r.barTop(), 0);

        // Back: the long tab is where it was left.
        r.scroll.setCurrent(0);
        QCOMPARE(r.scroll.offset(), 1500);

        // With the header in full view a tab never scrolled into opens at the top with the header as it is.
        r.scroll.setOffset(60);
        r.scroll.setCurrent(2);
        QCOMPARE(r.scroll.offset(), 60);
        r.scroll.setOffset(900);
        // Clicking the bar switches just like setCurrent.
        QTest::mouseClick(r.scroll.tabBar(), Qt::LeftButton, {}, QPoint(r.scroll.tabBar()->width() / 6, 10));
        QCOMPARE(r.scroll.current(), 0);
        // The long tab was scrolled back to its top before it was left: it opens there, under the pinned bar.
        QCOMPARE(r.scroll.offset(), kHeader);
        r.scroll.setCurrent(2);
        QCOMPARE(r.scroll.offset(), 900);
    }

    void headerChangesKeepWhatIsRead() {
        Rig r;
        // Pinned: the header grows by 40 above the tab; the tab's content stays where it stood in the view.
        r.scroll.setOffset(1500);
        const int topBefore = r.pageTopInView();
        r.header->setColumnHeight(kHeader + 40);
        QTRY_COMPARE(r.scroll.pageTop(), r.scroll.tabBar()->height() + kHeader + 40);
        QCOMPARE(r.pageTopInView(), topBefore);
        QCOMPARE(r.scroll.offset(), 1540);
        QCOMPARE(r.barTop(), 0);

        // Not pinned: the offset stays and the bar moves with the header's new bottom.
        r.scroll.setOffset(50);
        r.header->setColumnHeight(kHeader);
        QTRY_COMPARE(r.barTop(), kHeader - 50);
        QCOMPARE(r.scroll.offset(), 50);
    }

    void switchedBeforeShownShowsOnlyThatTab() {
        kit::StickyTabsScroll scroll;
        scroll.resize(360, kViewH);
        auto* first = new Column(300);
        auto* second = new Column(400);
        scroll.addTab(QStringLiteral("Итог"), first);
        scroll.addTab(QStringLiteral("Текст"), second);
        scroll.setCurrent(1);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QVERIFY(!first->isVisible());
        QVERIFY(second->isVisible());
        QCOMPARE(second->y(), scroll.pageTop());
    }

    // Tabs made on demand: none before the scroll is shown, the current one once it is, any other at its first
    // selection (laid out under the bar like any tab) or when asked for; each is made once.
    void pagesMadeOnDemandAreMadeOnce() {
        kit::StickyTabsScroll scroll;
        scroll.resize(360, kViewH);
        scroll.setHeader(new Column(kHeader));
        QList<int> made;
        const auto tab = [&](int index, int height) {
            return [&made, index, height]() -> QWidget* {
                made.append(index);
                return new Column(height);
            };
        };
        scroll.addTab(QStringLiteral("Итог"), tab(0, 5000));
        scroll.addTab(QStringLiteral("Текст"), tab(1, 3000));
        scroll.addTab(QStringLiteral("Задачи"), tab(2, 100));
        QVERIFY(made.isEmpty());
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QCOMPARE(made, QList<int>{0});
        QVERIFY(scroll.madePage(0)->isVisible());
        QCOMPARE(scroll.verticalScrollBar()->maximum(), scroll.pageTop() + 5000 - kViewH);
        QVERIFY(!scroll.madePage(1));

        // Scrolled into, then another tab: made at its selection, under the pinned bar, the first one's place kept.
        scroll.setOffset(kHeader + 700);
        scroll.setCurrent(1);
        QCOMPARE(made, (QList<int>{0, 1}));
        QWidget* second = scroll.madePage(1);
        QVERIFY(second->isVisible());
        QVERIFY(!scroll.madePage(0)->isVisible());
        QCOMPARE(second->y(), scroll.pageTop());
        QCOMPARE(scroll.verticalScrollBar()->maximum(), scroll.pageTop() + 3000 - kViewH);
        scroll.setCurrent(0);
        QCOMPARE(scroll.offset(), kHeader + 700);

        // Asked for, it is made hidden; asking again or selecting it makes nothing more.
        QWidget* third = scroll.page(2);
        QVERIFY(third && third->isHidden());
        scroll.setCurrent(2);
        QCOMPARE(scroll.page(2), third);
        QVERIFY(third->isVisible());
        QCOMPARE(made, (QList<int>{0, 1, 2}));
    }

    void tabThatGrowsIsScrolledFurther() {
        Rig r;
        r.scroll.setCurrent(1);
        const int shortMax = r.scroll.verticalScrollBar()->maximum();
        // Short as it is, the header can still be scrolled away.
        QCOMPARE(shortMax, kHeader);
        r.shortTab->setColumnHeight(4000);
        QTRY_COMPARE(r.scroll.verticalScrollBar()->maximum(), r.scroll.pageTop() + 4000 - kViewH);
        QCOMPARE(r.shortTab->height(), 4000);
    }
};

QTEST_MAIN(StickyTabs)
#include "test_sticky_tabs.moc"
