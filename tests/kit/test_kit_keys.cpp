// The keyboard under the kit's style: Enter presses the focused button (the kit's and a screen's own) and a
// dialog's main action, but leaves a text field's Enter to the field; Esc leaves a pushed page the way its back
// button does; every kind of control shows a mark while it has the keyboard; a text field repaints a new hint.
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/choice.h"
#include "kit/field.h"
#include "kit/list_row.h"
#include "kit/navigator.h"
#include "kit/app_bar.h"
#include "kit/overlay.h"
#include "kit/style.h"
#include "support/focus_marks.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A screen's own button, as the application draws many: it knows Space only from QAbstractButton.
class PlainButton : public QAbstractButton {
public:
    PlainButton() { setFixedSize(120, 44); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

QWidget* shownWindow(QWidget* content, QSize size = {420, 600}) {
    auto* win = new QWidget;
    auto* box = new QVBoxLayout(win);
    box->addWidget(content);
    win->resize(size);
    win->show();
    win->activateWindow();
    return win;
}

}  // namespace

class KitKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        kit::motion().scale = 0;
        kit::applyToolkitStyle(kit::style());
    }

    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("kit button") << 0;
        QTest::newRow("icon button") << 1;
        QTest::newRow("chip") << 2;
        QTest::newRow("a screen's own button") << 3;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(int, kind);
        QAbstractButton* b = nullptr;
        switch (kind) {
        case 0: b = new kit::Button(QStringLiteral("Выйти")); break;
        case 1: b = new kit::IconButton(QStringLiteral("close"), QStringLiteral("Закрыть")); break;
        case 2: b = new kit::Chip(QStringLiteral("Без рук")); break;
        default: b = new PlainButton; break;
        }
        std::unique_ptr<QWidget> win(shownWindow(b));
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        QSignalSpy clicks(b, &QAbstractButton::clicked);
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Return);
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicks.count(), 2);
        // A disabled button takes nothing, and an Enter with Ctrl is not a press.
        QTest::keyClick(b, Qt::Key_Return, Qt::ControlModifier);
        b->setEnabled(false);
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(clicks.count(), 2);
    }

    void enterConfirmsADialogUnlessAButtonOrAFieldHasTheKeyboard() {
        QWidget root;
        root.resize(420, 700);
        root.show();
        root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&root));

        // Nothing chosen: Enter is the main action, however the actions are ordered.
        kit::Dialog* d = kit::openConfirm(&root, {.title = QStringLiteral("Выйти из аккаунта?"),
                                                  .confirmText = QStringLiteral("Выйти"),
                                                  .danger = true});
        QCOMPARE(d->mainAction()->text(), QStringLiteral("Выйти"));
        QSignalSpy first(d, &kit::Overlay::finished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(first.count(), 1);
        QCOMPARE(first.first().first(), QVariant(true));

        // With «Отмена» focused, Enter presses «Отмена».
        d = kit::openConfirm(&root, {.title = QStringLiteral("Удалить запись?"), .confirmText = QStringLiteral("Удалить")});
        QSignalSpy second(d, &kit::Overlay::finished);
        d->actions().first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(second.count(), 1);
        QCOMPARE(second.first().first(), QVariant(false));

        // A prompt that does not submit on Enter keeps it for its field.
        d = kit::openPrompt(&root, {.title = QStringLiteral("Название"), .initial = QStringLiteral("Лекция"),
                                    .enterSubmits = false});
        QSignalSpy third(d, &kit::Overlay::finished);
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(third.count(), 0);
        d->close();
    }

    void escLeavesAPushedPageByItsWayBack() {
        kit::Navigator nav(new QWidget);
        nav.resize(420, 600);
        nav.show();
        nav.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&nav));
        QTest::keyClick(&nav, Qt::Key_Escape);
        QCOMPARE(nav.depth(), 1);

        // A page with a bar: Esc is its back button.
        auto* page = new kit::Page;
        auto* bar = new kit::AppBar(QStringLiteral("Запись"), kit::AppBar::Back::Auto, page);
        QSignalSpy back(bar, &kit::AppBar::backRequested);
        nav.open(page);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(back.count(), 1);
        QCOMPARE(nav.depth(), 1);

        // A page whose way back is its own: Esc goes that way, and the page decides.
        auto* guarded = new kit::Page;
        auto* guardedBar = new kit::AppBar(QStringLiteral("Подготовка"), kit::AppBar::Back::Auto, guarded);
        auto* own = new kit::IconButton(QStringLiteral("arrow_back"), QStringLiteral("К выбору"));
        guardedBar->setLeading(own);
        QSignalSpy ownBack(own, &QAbstractButton::clicked);
        nav.open(guarded);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(ownBack.count(), 1);
        QCOMPARE(nav.depth(), 2);

        // A page without a bar is simply left.
        nav.open(new kit::Page);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(nav.depth(), 2);
    }

    void everyKindOfControlShowsThatItHasTheKeyboard() {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(12);
        column->addWidget(new kit::Button(QStringLiteral("Получить код")));
        column->addWidget(new kit::Button(QStringLiteral("Удалить"), kit::Button::Kind::Danger));
        column->addWidget(new kit::Button(QStringLiteral("Отмена"), kit::Button::Kind::Outlined));
        column->addWidget(new kit::Button(QStringLiteral("Изменить email"), kit::Button::Kind::Text));
        auto* round = new kit::IconButton(QStringLiteral("close"), QStringLiteral("Закрыть"));
        column->addWidget(round);
        auto* filled = new kit::IconButton(QStringLiteral("play_arrow"), QStringLiteral("Слушать"));
        filled->setKind(kit::IconButton::Kind::Filled);
        column->addWidget(filled);
        auto* chip = new kit::Chip(QStringLiteral("Без рук"));
        chip->setCheckable(true);
        chip->setChecked(true);
        column->addWidget(chip, 0, Qt::AlignLeft);
        column->addWidget(new kit::ListRow(QStringLiteral("Входящие")));
        column->addWidget(new kit::Switch);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(new QWidget);
        scroll->setMinimumHeight(80);
        column->addWidget(scroll);
        auto* outer = new QScrollArea;
        outer->setWidgetResizable(true);
        outer->setWidget(content);
        std::unique_ptr<QWidget> win(shownWindow(outer, {420, 900}));
        QVERIFY(QTest::qWaitForWindowActive(win.get()));

        const QList<QWidget*> stops = testing::tabStops(win.get());
        QVERIFY(stops.size() >= 11);
        for (QWidget* w : stops) {
            if (w == outer) continue;  // as large as the window: its ring is checked on the inner one
            QVERIFY2(testing::showsFocusMark(w), qPrintable(testing::describe(w)));
        }
        // The mouse gives the focus without the mark: the pressed control shows itself.
        auto* b = content->findChild<kit::Button*>();
        win->setFocus();
        const QImage rest = win->grab(QRect(b->mapTo(win.get(), QPoint()), b->size())).toImage();
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->hasFocus());
        QCOMPARE(win->grab(QRect(b->mapTo(win.get(), QPoint()), b->size())).toImage(), rest);
    }

    void aNewHintShowsAtOnce() {
        auto* field = new kit::TextField({.hint = QStringLiteral("Спросить Орви…"), .multiLine = true, .minLines = 1});
        std::unique_ptr<QWidget> win(shownWindow(field, {420, 200}));
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        QCoreApplication::processEvents();
        // What the window shows, not a fresh drawing of the field: a hint nobody repaints stays the old one there.
        const auto shown = [&] {
            QCoreApplication::processEvents();
            const QRect place(field->plainEdit()->viewport()->mapTo(win.get(), QPoint()), field->plainEdit()->viewport()->size());
            return win->screen()->grabWindow(win->winId(), place.x(), place.y(), place.width(), place.height()).toImage();
        };
        const QImage before = shown();
        field->setHint(QStringLiteral("Слушаю…"));
        QVERIFY(shown() != before);
    }
};

QTEST_MAIN(KitKeys)
#include "test_kit_keys.moc"
