// The transcript tab: speaker colours, turns and names, taps that seek, the lazy layout that lets a three-hour
// transcript open at once (only exposed turns are laid out and painted, and measuring the rest later moves nothing
// on screen), and a transcript that arrives page by page.
#include "app/result/result_tabs.h"
#include "app/result/transcript_view.h"
#include "kit/style.h"
#include "kit/text.h"
#include "result/long_transcript.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using app::TranscriptView;

namespace {

app::Segment seg(int id, int speaker, qint64 ms, const QString& text) { return {id, speaker, ms, text}; }

app::Recording named(QJsonObject names = {}) {
    app::Recording r;
    r.id = QStringLiteral("r1");
    r.speakerNames = std::move(names);
    return r;
}

// A tab in a shown scroll area of a phone's size, as the result view holds it.
struct Shown {
    explicit Shown(app::TranscriptTab* tab, QSize size = {390, 700}) {
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.setWidget(tab);
        area.resize(size);
        area.show();
        if (!QTest::qWaitForWindowExposed(&area)) qFatal("the window was not shown");
        view = tab->findChild<TranscriptView*>();
    }
    QScrollBar* bar() { return area.verticalScrollBar(); }
    // The view's rect that the viewport shows.
    QRect shown() const { return view->visibleRegion().boundingRect(); }
    QScrollArea area;
    TranscriptView* view = nullptr;
};

// The column is as high as its measured turns ask: the last turn ends just above its bottom padding.
bool settled(TranscriptView* v) {
    const int bottom = v->turnRect(v->turnCount() - 1).bottom();
    return v->height() == v->heightForWidth(v->width()) && bottom < v->height() && v->height() - bottom < 64;
}

}  // namespace

class TranscriptTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kit::motion().scale = 0; }

    void speakerColours_data() {
        QTest::addColumn<int>("speaker");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("speaker 1 takes the first") << 1 << QRgb(0xFF7C6CF2);
        QTest::newRow("speaker 2 the second") << 2 << QRgb(0xFF2EC4B6);
        QTest::newRow("speaker 8 the last") << 8 << QRgb(0xFFC0C0C0);
        QTest::newRow("speaker 9 starts again") << 9 << QRgb(0xFF7C6CF2);
        QTest::newRow("speaker 0 takes the last") << 0 << QRgb(0xFFC0C0C0);
        QTest::newRow("a negative number stays in the table") << -1 << QRgb(0xFFF15BB5);
    }
    void speakerColours() {
        QFETCH(int, speaker);
        QFETCH(QRgb, colour);
        QCOMPARE(app::speakerColor(speaker), colour);
    }

    void turnsAreGroupedAndNamed() {
        auto* tab = new app::TranscriptTab(named({{"1", "Анна"}, {"2", "   "}}),
                                           {seg(1, 1, 0, "Добрый день."), seg(2, 1, 4000, "Начнём?"),
                                            seg(3, 2, 9000, "Да, давайте."), seg(4, 1, 12000, "Хорошо.")},
                                           {});
        Shown s(tab);
        QVERIFY(s.view);
        QCOMPARE(s.view->turnCount(), 3);
        QCOMPARE(s.view->textOf(0), QStringLiteral("Добрый день. Начнём?"));
        QCOMPARE(s.view->nameOf(0), QStringLiteral("Анна"));
        QCOMPARE(s.view->nameOf(1), QStringLiteral("Спикер 2"));  // a blank name is no name
        QCOMPARE(s.view->nameOf(2), QStringLiteral("Анна"));
    }

    void noSpeechShowsItsNote() {
        auto* tab = new app::TranscriptTab(named(), {}, [](qint64) {});
        Shown s(tab);
        QVERIFY(!s.view);
        auto* note = tab->findChild<kit::TextLabel*>();
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Речь не найдена"));
    }

    void renamingKeepsTheScroll() {
        auto* tab = new app::TranscriptTab(named(), testing::longTranscript(), {});
        Shown s(tab);
        s.bar()->setValue(s.bar()->maximum() / 2);
        QTRY_VERIFY(s.view->lastPainted().first > 0);
        const int at = s.bar()->value();
        const int turn = s.view->lastPainted().first;
        const QRect before = s.view->turnRect(turn);
        tab->setRecording(named({{"1", "Анна Петрова"}, {"3", "Олег"}}));
        QCOMPARE(s.view->nameOf(0), QStringLiteral("Анна Петрова"));
        QTest::qWait(20);
        QCOMPARE(s.bar()->value(), at);
        QCOMPARE(s.view->turnRect(turn), before);
    }

    void tapSeeksToTheTurn() {
        QList<qint64> seeks;
        const QList<app::Segment> segments = {seg(1, 1, 1500, "Первая реплика."), seg(2, 2, 61000, "Вторая реплика."),
                                              seg(3, 3, 3723000, "Третья.")};
        auto* tab = new app::TranscriptTab(named(), segments, [&](qint64 ms) { seeks << ms; });
        Shown s(tab);
        const QRect second = s.view->turnRect(1);
        QTest::mouseClick(s.view, Qt::LeftButton, {}, second.center());
        QCOMPARE(seeks, QList<qint64>{61000});
        // The gap between turns belongs to none; a press on one turn released on another is no tap.
        QTest::mouseClick(s.view, Qt::LeftButton, {}, QPoint(second.center().x(), second.bottom() + 4));
        QTest::mousePress(s.view, Qt::LeftButton, {}, s.view->turnRect(0).center());
        QTest::mouseRelease(s.view, Qt::LeftButton, {}, s.view->turnRect(2).center());
        QCOMPARE(seeks, QList<qint64>{61000});
        QTest::mouseClick(s.view, Qt::LeftButton, {}, s.view->turnRect(2).topLeft() + QPoint(30, 2));
        QCOMPARE(seeks, (QList<qint64>{61000, 3723000}));
    }

    void tapWithoutAudioDoesNothing() {
        auto* tab = new app::TranscriptTab(named(), {seg(1, 1, 1500, "Реплика.")}, {});
        Shown s(tab);
        QTest::mouseClick(s.view, Qt::LeftButton, {}, s.view->turnRect(0).center());
        QCOMPARE(s.view->cursor().shape(), Qt::ArrowCursor);
    }

    void onlyExposedTurnsAreLaidOut() {
        auto* tab = new app::TranscriptTab(named(), testing::longTranscript(), {});
        Shown s(tab);
        const int turns = s.view->turnCount();
        QVERIFY(turns > 500);
        // The first frame lays out and paints only the turns in the viewport.
        QTRY_VERIFY(s.view->lastPainted().first >= 0);
        const auto [first, last] = s.view->lastPainted();
        QCOMPARE(first, 0);
        QVERIFY(s.view->turnRect(last).top() < s.shown().bottom());
        QVERIFY(s.view->turnRect(last).bottom() + 18 >= s.shown().bottom());
        QVERIFY2(s.view->paintLayouts() <= last + 2, qPrintable(QString::number(s.view->paintLayouts())));

        // A short scroll lays out only the turn it brings in: with the viewport ending where a turn starts, 40 more
        // pixels show that turn; the paint covers no more than the viewport.
        const int next = last + 3;
        s.bar()->setValue(s.view->turnRect(next).top() - s.area.viewport()->height());
        QTRY_COMPARE(s.view->lastPainted().second, next - 1);
        const int laidOut = s.view->paintLayouts();
        s.bar()->setValue(s.bar()->value() + 40);
        QTRY_COMPARE(s.view->lastPainted().second, next);
        QCOMPARE(s.view->paintLayouts() - laidOut, 1);
        QVERIFY(s.view->turnRect(s.view->lastPainted().first).bottom() >= s.shown().top());
    }

    void measuringTheRestMovesNothingShown() {
        auto* tab = new app::TranscriptTab(named(), testing::longTranscript(), {});
        Shown s(tab);
        QTRY_VERIFY(s.view->lastPainted().first >= 0);
        const int turns = s.view->turnCount();
        const QRect shownTurn = s.view->turnRect(s.view->lastPainted().second);
        const int at = s.bar()->value();
        // In idle time the rest is measured exactly; the column's height then matches its last turn.
        QTRY_COMPARE(s.view->measured(), turns);
        QCOMPARE(s.view->turnRect(s.view->lastPainted().second), shownTurn);
        QCOMPARE(s.bar()->value(), at);
        QTRY_VERIFY(settled(s.view));

        // A jump to the end shows the last turn, laid out at the bottom of the scroll range.
        s.bar()->setValue(s.bar()->maximum());
        QTRY_COMPARE(s.view->lastPainted().second, turns - 1);
        QVERIFY(s.shown().contains(s.view->turnRect(turns - 1)));
    }

    // A transcript that arrives in pages ends as the whole one would: a page that begins with the speaker the last
    // one ended with goes on with that turn, and the column's height follows its last turn after each page.
    void pagesMakeTheSameTurnsAsTheWhole_data() {
        QTest::addColumn<QList<int>>("speakers");  // of one segment each, in order
        QTest::addColumn<QList<int>>("pageEnds");  // after how many segments a page ends
        QTest::newRow("a turn goes on across a page's end") << QList<int>{1, 1, 2, 2, 2, 1} << QList<int>{3};
        QTest::newRow("a page ends with its turn") << QList<int>{1, 1, 2, 2, 3} << QList<int>{2, 4};
        QTest::newRow("one speaker over three pages") << QList<int>{1, 1, 1, 1, 1} << QList<int>{1, 3};
        QTest::newRow("a page of one segment between two turns") << QList<int>{1, 2, 1} << QList<int>{1, 2};
    }
    void pagesMakeTheSameTurnsAsTheWhole() {
        QFETCH(QList<int>, speakers);
        QFETCH(QList<int>, pageEnds);
        QList<app::Segment> all;
        for (int i = 0; i < speakers.size(); ++i)
            all << seg(i + 1, speakers[i], i * 1000, QStringLiteral("Реплика номер %1, сказанная подробно и длинно, "
                                                                     "чтобы занять не одну строку.").arg(i));
        pageEnds << int(all.size());
        auto* tab = new app::TranscriptTab(named({{"3", "Олег"}}), all.mid(0, pageEnds[0]), {}, nullptr,
                                           app::TranscriptTab::Pages::MoreToCome);
        // Lower than the column, so the column's own height shows.
        Shown s(tab, {390, 120});
        QVERIFY(s.view);
        QTRY_VERIFY(s.view->lastPainted().first >= 0);
        const QRect firstTurn = s.view->turnRect(0);
        for (int p = 1; p < pageEnds.size(); ++p) {
            tab->append(all.mid(pageEnds[p - 1], pageEnds[p] - pageEnds[p - 1]));
            QTRY_VERIFY(settled(s.view));
        }
        QVERIFY(!tab->complete());
        tab->finish();
        QVERIFY(tab->complete());
        const QList<app::Turn> turns = app::groupTurns(all);
        QCOMPARE(s.view->turnCount(), turns.size());
        for (int i = 0; i < turns.size(); ++i) {
            QCOMPARE(s.view->textOf(i), turns[i].texts.join(QLatin1Char(' ')));
            QCOMPARE(s.view->nameOf(i), named({{"3", "Олег"}}).speakerName(turns[i].speaker));
        }
        QTRY_VERIFY(settled(s.view));
        // The first turn stood where it was through every page, unless the pages went on with it.
        if (turns.size() > 1 && turns[0].texts.size() <= pageEnds[0]) QCOMPARE(s.view->turnRect(0), firstTurn);
    }

    // Until its first turn a transcript still on its way shows that it waits, never that no speech was found; the
    // pages then grow it below what is on screen, which stays where it is.
    void aTranscriptOnItsWayWaitsThenGrowsBelowWhatIsShown() {
        auto* tab = new app::TranscriptTab(named(), {}, {}, nullptr, app::TranscriptTab::Pages::MoreToCome);
        Shown s(tab);
        QVERIFY(!s.view);
        auto* waiting = tab->findChild<QWidget*>("transcriptWaiting");
        QVERIFY(waiting && waiting->isVisible());
        QVERIFY(!tab->findChild<kit::TextLabel*>());

        const QList<app::Segment> all = testing::longTranscript();
        tab->append(all.mid(0, 1000));
        auto* view = tab->findChild<TranscriptView*>();
        QVERIFY(view);
        QVERIFY(!tab->findChild<QWidget*>("transcriptWaiting"));
        QTRY_VERIFY(view->isVisible() && view->lastPainted().first >= 0);
        QTRY_VERIFY(s.bar()->maximum() > 10 * s.area.viewport()->height());
        s.bar()->setValue(s.bar()->maximum() / 2);
        QTRY_VERIFY(view->lastPainted().first > 0);
        const int at = s.bar()->value();
        const int turn = view->lastPainted().first;
        const QRect shown = view->turnRect(turn);
        const int before = view->turnCount();
        tab->append(all.mid(1000, 1000));
        tab->append(all.mid(2000));
        tab->finish();
        QVERIFY(view->turnCount() > before);
        QCOMPARE(view->turnCount(), app::groupTurns(all).size());
        QTest::qWait(20);
        QCOMPARE(s.bar()->value(), at);
        QCOMPARE(view->turnRect(turn), shown);
        QTRY_COMPARE(view->measured(), view->turnCount());
        QTRY_VERIFY(settled(view));

        // A transcript that ends without a segment says so once it has ended.
        auto* none = new app::TranscriptTab(named(), {}, {}, nullptr, app::TranscriptTab::Pages::MoreToCome);
        Shown n(none);
        none->finish();
        auto* note = none->findChild<kit::TextLabel*>();
        QVERIFY(note);
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Речь не найдена"));
        QVERIFY(!none->findChild<QWidget*>("transcriptWaiting"));
    }

    void aNewWidthIsMeasuredAgain() {
        auto* tab = new app::TranscriptTab(named(), testing::longTranscript(200), {});
        Shown s(tab);
        QTRY_COMPARE(s.view->measured(), s.view->turnCount());
        const int wide = s.view->height();
        s.area.resize(320, 700);
        QTRY_COMPARE(s.view->measured(), s.view->turnCount());
        QTRY_VERIFY(s.view->height() > wide);
        const int last = s.view->turnCount() - 1;
        QVERIFY(last > 0);
        QTRY_VERIFY(settled(s.view));
        QCOMPARE(s.view->turnRect(last).width(), s.area.viewport()->width());
    }
};

QTEST_MAIN(TranscriptTest)
#include "test_transcript.moc"
