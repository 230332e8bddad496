// Snack bars, sheets and dialogs live inside the root view and report their outcome.
#include "core/clock.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "support/coro_test.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

class KitOverlays : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    QWidget* column_ = nullptr;  // the root view: overlays must stay inside it
    QWidget* deep_ = nullptr;    // a control somewhere in a screen
    // Installed as the core clock in init so that snack timers record their waits in waits, which
    // the tests compare. cleanup removes it again.
    core::ManualClock clock_;

private slots:
    // A motion scale of zero lets opening and closing overlays finish without waiting for
    // animation.
    void initTestCase() { kit::motion().scale = 0; }

    // Each test gets a fresh 1000 by 800 window with a 640 px root view set 180 px from the left,
    // so column coordinates differ from window coordinates.
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 800);
        column_ = new QWidget(window_.get());
        column_->setGeometry(180, 0, 640, 800);
        kit::markOverlayRoot(column_);
        auto* screen = new QWidget(column_);
        deep_ = new QWidget(screen);
        window_->show();
        // A fresh ManualClock for each test keeps waits recorded in one test out of the next.
        clock_ = core::ManualClock();
        core::setClock(&clock_);
    }

    // The clock is detached first; destroying the window then deletes every overlay parented
    // inside it.
    void cleanup() {
        core::setClock(nullptr);
        window_.reset();
    }

    void snackLastsItsDurationThenGoes_data() {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("expected");
        // A duration of -1 leaves durationMs unset, since only positive values are assigned, and
        // the single recorded wait must then be the standard 4000 ms.
        QTest::newRow("standard four seconds") << -1 << 4000;
        QTest::newRow("a duration of its own") << 2500 << 2500;
    }
    void snackLastsItsDurationThenGoes() {
        QFETCH(int, duration);
        QFETCH(int, expected);
        kit::SnackArgs a;
        a.text = QStringLiteral("Полка создана");
        if (duration > 0) a.durationMs = duration;
        kit::showSnack(deep_, a);
        // The host is looked up from the deep control, yet its parent must be the marked root
        // view, not the screen the control sits in.
        auto* host = kit::SnackHost::of(deep_);
        QCOMPARE(host->parentWidget(), column_);
        // QTRY polls with the event loop until the host holds no text. The only wait recorded must
        // be the expected duration.
        QTRY_COMPARE(host->texts(), QStringList());
        QCOMPARE(clock_.waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(expected)});
    }

    void stayingAnnouncementWaitsForItsAction() {
        bool opened = false;
        kit::SnackArgs a;
        a.text = QStringLiteral("Конспект готов");
        a.action = QStringLiteral("Открыть");
        a.persistent = true;
        a.onAction = [&] { opened = true; };
        kit::showSnack(deep_, a);
        auto* host = kit::SnackHost::of(deep_);
        // Several event-loop passes give any timer the chance to start; a persistent snack must
        // still record no wait.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QVERIFY(clock_.waits.empty());
        QCOMPARE(host->texts(), QStringList{QStringLiteral("Конспект готов")});
        // The bar sits inside the root view, 16 from its sides and 104 above its bottom.
        const QRect g = host->geometry();
        // The geometry is in column coordinates, and QRect's right and bottom are inclusive, which
        // is why each expected edge has an extra -1.
        QCOMPARE(g.left(), 16);
        QCOMPARE(g.right(), column_->width() - 16 - 1);
        QCOMPARE(g.bottom(), column_->height() - 104 - 1);
        // triggerAction is matched on the snack's text, not on its action label. An unknown text
        // returns false; the shown text runs onAction and removes the bar.
        QVERIFY(!host->triggerAction(QStringLiteral("Другое")));
        QVERIFY(host->triggerAction(QStringLiteral("Конспект готов")));
        QVERIFY(opened);
        QVERIFY(host->texts().isEmpty());
    }

    void laterMessagesAreNotHiddenByAStayingAnnouncement() {
        kit::SnackArgs staying;
        staying.text = QStringLiteral("Новый ответ поддержки");
        staying.action = QStringLiteral("Открыть");
        staying.persistent = true;
        kit::showSnack(deep_, staying);
        // Three plain messages follow the staying one. The result keeps the staying bar and the
        // last two messages, so the first plain message is the one dropped.
        for (const char* t : {"Раз", "Два", "Три"}) kit::showSnack(deep_, QString::fromUtf8(t));
        const QStringList shown = kit::SnackHost::of(deep_)->texts();
        QCOMPARE(shown, (QStringList{QStringLiteral("Новый ответ поддержки"), QStringLiteral("Два"), QStringLiteral("Три")}));
    }

    void stayingAnnouncementsTakeTurnsAndPushNoMessageOut() {
        auto staying = [](const char* text) {
            kit::SnackArgs a;
            a.text = QString::fromUtf8(text);
            a.action = QStringLiteral("Открыть");
            a.persistent = true;
            return a;
        };
        kit::SnackArgs six;
        six.text = QStringLiteral("Память заканчивается");
        six.durationMs = 6000;
        // Only the first snack's pointer is kept, so that it can be dismissed later.
        kit::SnackBar* first = kit::showSnack(deep_, staying("Итог готов: Лекция 1"));
        kit::showSnack(deep_, staying("Итог готов: Лекция 2"));
        kit::showSnack(deep_, six);
        kit::showSnack(deep_, QStringLiteral("Отметила как важное"));
        auto* host = kit::SnackHost::of(deep_);
        // One staying announcement at a time: the six-second message keeps its place.
        QCOMPARE(host->texts(), (QStringList{QStringLiteral("Итог готов: Лекция 1"), QStringLiteral("Память заканчивается"),
                                             QStringLiteral("Отметила как важное")}));
        // Closing the shown one brings the next.
        first->dismiss();
        // Once the first announcement is dismissed, the queued second one is shown.
        QVERIFY(host->texts().contains(QStringLiteral("Итог готов: Лекция 2")));
        QVERIFY(!host->texts().contains(QStringLiteral("Итог готов: Лекция 1")));
    }

    void snacksLieUnderDialogsAndAboveTheControlsKeptClear() {
        auto* controls = new QWidget(column_);
        controls->setGeometry(0, 600, column_->width(), 200);
        controls->show();
        // Registers the controls so snack bars stand above their top edge; with controls at y 600
        // the bars must end above 600.
        kit::keepClearOfSnacks(controls);
        kit::showSnack(deep_, QStringLiteral("Фото добавлено"));
        auto* host = kit::SnackHost::of(deep_);
        QVERIFY(host->geometry().bottom() < 600);
        // Taller controls move the bars up with them.
        controls->setGeometry(0, 500, column_->width(), 300);
        // Changing the controls' geometry with no further call is enough to place the bars again.
        QVERIFY(host->geometry().bottom() < 500);

        // The confirm opens before the second snack, yet that snack still lies under the dialog.
        auto* dialog = kit::openConfirm(deep_, {.title = QStringLiteral("Мало памяти")});
        kit::showSnack(deep_, QStringLiteral("Освобождено 200 МБ"));
        // The dialog's scrim is over the bars: it dims them and takes a tap on them.
        QWidget* hit = column_->childAt(host->geometry().center());
        QVERIFY(hit == dialog || dialog->isAncestorOf(hit));
    }

    void dialogsCoverTheWholeViewWhileAPaneKeepsItsOwnSheetsAndSnacks() {
        // A pane of the view (the desktop centre pane) with a control in it.
        auto* pane = new QWidget(column_);
        pane->setGeometry(200, 0, 440, 800);
        // Reach::Pane marks a narrower root. Sheets opened with inPane and snacks from inside the
        // pane attach to it, while dialogs still go to the column.
        kit::markOverlayRoot(pane, kit::Reach::Pane);
        auto* inPane = new QWidget(pane);
        pane->show();

        auto* dialog = kit::openConfirm(inPane, {.title = QStringLiteral("Выйти из аккаунта?")});
        QCOMPARE(dialog->parentWidget(), column_);
        // The dialog fills the column's whole rectangle, so the point 10,10, left of the pane,
        // lands on it.
        QCOMPARE(dialog->geometry(), column_->rect());
        // A click beside the pane (on the sidebar) lands on the dialog's scrim.
        QCOMPARE(column_->childAt(QPoint(10, 10)), dialog);
        dialog->close();

        // Without options, a sheet opened from inside the pane goes to the column, just as a
        // dialog does.
        auto* sheet = new kit::BottomSheet(inPane);
        QCOMPARE(sheet->parentWidget(), column_);
        kit::SheetOptions o;
        o.inPane = true;
        auto* paneSheet = new kit::BottomSheet(inPane, o);
        QCOMPARE(paneSheet->parentWidget(), pane);
        QCOMPARE(kit::SnackHost::of(inPane)->parentWidget(), pane);
    }

    void sheetCoversTheRootViewOnly() {
        auto* sheet = new kit::BottomSheet(deep_);
        auto* body = new QWidget;
        body->setMinimumHeight(200);
        sheet->setContent(body);
        sheet->open();
        QCOMPARE(sheet->parentWidget(), column_);
        QCOMPARE(sheet->geometry(), column_->rect());
        // openIn lists the overlays open in a root. After Escape closes the sheet, the list is
        // empty again.
        QCOMPARE(kit::Overlay::openIn(column_), QList<kit::Overlay*>{sheet});
        auto result = sheet->result();
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Escape resolves the sheet's result with an empty value.
        QCOMPARE(testing::run(std::move(result)), QVariant());
        QVERIFY(kit::Overlay::openIn(column_).isEmpty());
    }

    void draggableSheetMovesWithinItsRangeAndClosesWhenPulledDown() {
        kit::BottomSheet::Options o;
        o.draggable = true;
        // The sheet may be dragged between 40 and 95 percent of the column's height, starting at
        // 75.
        o.minFraction = 0.4;
        o.maxFraction = 0.95;
        o.initialFraction = 0.75;
        auto* sheet = new kit::BottomSheet(deep_, o);
        sheet->setContent(new QWidget);
        sheet->open();
        // A drag presses at the handle's centre, sends one move dy px away and releases there. The
        // move is a raw QMouseEvent so that it carries the held left button.
        auto drag = [&](int dy) {
            QWidget* h = sheet->handle();
            const QPoint at = h->rect().center();
            QTest::mousePress(h, Qt::LeftButton, {}, at);
            QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, dy)), h->mapToGlobal(QPointF(at + QPoint(0, dy))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(h, &move);
            QTest::mouseRelease(h, Qt::LeftButton, {}, at + QPoint(0, dy));
        };
        auto result = sheet->result();
        drag(-400);  // far up: stops at the top of its range
        QCOMPARE(sheet->fraction(), 0.95);
        // The distance from the first child's top to the sheet's bottom is the shown panel height:
        // 95 percent of 800, which is 760.
        QCOMPARE(sheet->geometry().height() - sheet->findChildren<QWidget*>().first()->geometry().top(),
                 int(column_->height() * 0.95));
        drag(80 * 8);  // 640 px down from 95 %: below the bottom of the range by far more than a quarter
        // Pulled that far below the minimum, the sheet closes and its result resolves empty.
        QCOMPARE(testing::run(std::move(result)), QVariant());
    }

    void confirmYieldsTheChosenAction_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirmed") << QStringLiteral("Удалить") << true;
        QTest::newRow("cancelled") << QStringLiteral("Отмена") << false;
    }
    void confirmYieldsTheChosenAction() {
        QFETCH(QString, press);
        QFETCH(bool, expected);
        kit::ConfirmArgs a;
        a.title = QStringLiteral("Удалить запись?");
        a.confirmText = QStringLiteral("Удалить");
        a.danger = true;
        auto answer = kit::confirm(deep_, a);
        // Exactly one overlay is open, and the dialog is found through openIn rather than through
        // a pointer returned by confirm.
        const auto open = kit::Overlay::openIn(column_);
        QCOMPARE(open.size(), 1);
        auto* dialog = qobject_cast<kit::Dialog*>(open.first());
        QVERIFY(dialog);
        // trigger presses a button by its text. The confirm text yields true and the cancel text
        // yields false.
        QVERIFY(dialog->trigger(press));
        QCOMPARE(testing::run(std::move(answer)), expected);
    }

    void promptKeepsABlankTextAndYieldsTheEnteredOne() {
        kit::PromptArgs a;
        a.title = QStringLiteral("Новая полка");
        a.okText = QStringLiteral("Создать");
        // A maximum of 10 characters, which the insert below must respect.
        a.maxLength = 10;
        auto answer = kit::prompt(deep_, a);
        auto* dialog = qobject_cast<kit::Dialog*>(kit::Overlay::openIn(column_).value(0));
        QVERIFY(dialog);
        auto* field = dialog->findChild<kit::TextField*>(QStringLiteral("promptField"));
        QVERIFY(field);
        field->setText(QStringLiteral("   "));
        // A text of spaces only is refused, and the dialog stays open instead of closing.
        QVERIFY(dialog->trigger(QStringLiteral("Создать")));
        QVERIFY(!dialog->isClosing());
        // The cursor moves to the end, so the insert lands after the three spaces. The
        // 20-character insert is cut to 7, giving 3 + 7 = 10.
        field->lineEdit()->end(false);
        field->lineEdit()->insert(QStringLiteral("Лекции по матанализу"));
        QCOMPARE(field->text(), QStringLiteral("   Лекции "));  // cut at ten characters
        field->setText(QStringLiteral("Лекции"));
        // Return in the field accepts just as the OK button does, and the result carries the text.
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QCOMPARE(testing::run(std::move(answer)), std::optional<QString>(QStringLiteral("Лекции")));
    }

    void cancelledPromptYieldsNothing() {
        kit::PromptArgs a;
        a.title = QStringLiteral("Имя");
        auto answer = kit::prompt(deep_, a);
        auto* dialog = qobject_cast<kit::Dialog*>(kit::Overlay::openIn(column_).value(0));
        // Cancel resolves with an empty optional, which is distinct from an empty string.
        QVERIFY(dialog && dialog->trigger(QStringLiteral("Отмена")));
        QCOMPARE(testing::run(std::move(answer)), std::optional<QString>());
    }

    void multiLineFieldKeepsItsMaximumLength() {
        kit::TextField::Options o;
        o.multiLine = true;
        o.maxLength = 5;
        o.counter = true;
        kit::TextField f(o);
        // Seven characters set through setText are cut to the first five, so the limit holds for
        // set text as well as typed text.
        f.setText(QStringLiteral("1234567"));
        QCOMPARE(f.text(), QStringLiteral("12345"));
    }

    // A full field takes no more, wherever the cursor is, and never gives up what it holds to make room; a paste
    // keeps as much of its own start as fits.
    void fullFieldRefusesInputAndKeepsItsText_data() {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("expected");
        for (const bool multi : {true, false}) {
            const char* kind = multi ? "lines: " : "one line: ";
            // Full at 8 characters: both typed characters at the start are refused and nothing is
            // displaced.
            QTest::newRow(QByteArray(kind).append("typed at the start of a full field").constData())
                << multi << QStringLiteral("abcdefgh") << 0 << QStringLiteral("QQ") << false << QStringLiteral("abcdefgh");
            // Seven of eight: the first Q fits at position 3 and the second is refused.
            QTest::newRow(QByteArray(kind).append("typed in the middle, one place left").constData())
                << multi << QStringLiteral("abcdefg") << 3 << QStringLiteral("QQ") << false << QStringLiteral("abcQdefg");
            // Six of eight: the paste XYZW keeps only its first two characters, XY, inserted at
            // position 0.
            QTest::newRow(QByteArray(kind).append("pasted at the start, two places left").constData())
                << multi << QStringLiteral("abcdef") << 0 << QStringLiteral("XYZW") << true << QStringLiteral("XYabcdef");
        }
    }
    void fullFieldRefusesInputAndKeepsItsText() {
        QFETCH(bool, multiLine);
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, expected);
        kit::TextField::Options o;
        o.multiLine = multiLine;
        // Every row uses a limit of 8 characters.
        o.maxLength = 8;
        kit::TextField f(o);
        f.setText(start);
        // input() is whichever editor the field holds, so key clicks reach the line edit or the
        // plain edit alike.
        QWidget* input = f.input();
        // The cursor is placed through each editor's own API: a QTextCursor for the plain edit,
        // setCursorPosition for the line edit.
        if (multiLine) {
            QTextCursor c = f.plainEdit()->textCursor();
            c.setPosition(cursor);
            f.plainEdit()->setTextCursor(c);
        } else {
            f.lineEdit()->setCursorPosition(cursor);
        }
        if (paste) {
            // The paste goes through the system clipboard, so the editor's own paste path is
            // exercised rather than insert.
            QGuiApplication::clipboard()->setText(typed);
            if (multiLine) f.plainEdit()->paste();
            else f.lineEdit()->paste();
        } else {
            QTest::keyClicks(input, typed);
        }
        QCOMPARE(f.text(), expected);
        if (multiLine) {
            // The history holds what was let in, so undoing it all gives back the text as it was.
            for (int i = 0; i < 10 && f.plainEdit()->document()->isUndoAvailable(); ++i) f.plainEdit()->undo();
            // The undo loop stops after ten steps or when no undo is left, and it must end on the
            // starting text.
            QCOMPARE(f.text(), start);
        }
    }
};

QTEST_MAIN(KitOverlays)
#include "test_kit_overlays.moc"
