// Qt's own controls under the toolkit style, pixel for pixel as under the kit's sheet set on the whole application
// (as the theme once did): tooltips, menus, scroll areas and their bars, combo and spin boxes, time and date edits
// and text selections, in both themes, also after a change of theme.
#include "app/theme/theme.h"
#include "core/preferences.h"
#include "kit/style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

namespace {

app::Theme themeOf(bool dark) { return app::buildTheme(dark ? app::Brightness::Dark : app::Brightness::Light); }

// The former way: Fusion, the palette, and one sheet for the application with the kit's rules and the labels'
// text colour.
void useApplicationSheet(bool dark) {
    const app::Theme t = themeOf(dark);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(t.palette);
    qApp->setStyleSheet(kit::styleSheet(t.kv.kitStyle(dark)) +
                        QStringLiteral("QLabel { color: %1; }").arg(t.kv.text.name(QColor::HexArgb)));
}

// The theme's own way, from the other theme, so that it applies in full.
void useTheme(bool dark) {
    qApp->setStyleSheet(QString());
    app::ThemeController::install();
    app::ThemeController::set(dark ? QStringLiteral("light") : QStringLiteral("dark"));
    app::ThemeController::set(dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

QImage shot(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(255, 0, 255));  // shows through wherever the control leaves its background unpainted
    w->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return img;
}

// A page of the controls, on the page colour.
struct Page {
    QWidget page;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QLineEdit* line = nullptr;
    QPlainTextEdit* plain = nullptr;

    Page() {
        page.resize(420, 900);
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        auto* area = new QScrollArea;  // a resizable page taller than the area: the vertical bar shows
        area->setFixedHeight(150);
        area->setWidgetResizable(true);
        auto* tall = new QWidget;
        tall->setMinimumHeight(600);
        area->setWidget(tall);
        column->addWidget(area);
        auto* wide = new QScrollArea;  // a fixed page wider and taller than the area: both bars and the corner
        wide->setFixedHeight(100);
        auto* inner = new QWidget;
        inner->resize(900, 300);
        wide->setWidget(inner);
        column->addWidget(wide);
        combo = new QComboBox;
        combo->addItems({QStringLiteral("Один"), QStringLiteral("Два"), QStringLiteral("Три")});
        column->addWidget(combo);
        auto* editable = new QComboBox;
        editable->setEditable(true);
        editable->addItem(QStringLiteral("Своё значение"));
        column->addWidget(editable);
        spin = new QSpinBox;
        spin->setValue(42);
        column->addWidget(spin);
        column->addWidget(new QTimeEdit(QTime(9, 30)));
        column->addWidget(new QDateEdit(QDate(2026, 3, 1)));
        line = new QLineEdit(QStringLiteral("Выделенный текст"));
        column->addWidget(line);
        plain = new QPlainTextEdit(QStringLiteral("Первая строка\nвторая\nтретья\nчетвёртая\nпятая\nшестая\nседьмая"));
        plain->setFixedHeight(80);
        column->addWidget(plain);
        auto* off = new QLineEdit(QStringLiteral("Недоступно"));
        off->setEnabled(false);
        column->addWidget(off);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }

    // The page with the line's text selected, the selected text box, the focused spin and combo boxes, the open
    // combo list, a menu with an item under the pointer, and a tooltip.
    void shoot(QList<QImage>& out) {
        out.clear();
        plain->moveCursor(QTextCursor::Start);  // as a fresh page has it
        page.activateWindow();
        line->setFocus();
        line->selectAll();
        out << shot(&page);
        plain->setFocus();
        plain->selectAll();
        out << shot(plain);
        spin->setFocus();
        out << shot(spin);
        combo->setFocus();
        out << shot(combo);
        combo->showPopup();
        out << shot(combo->view()->window());
        combo->hidePopup();
        QMenu menu;
        menu.addAction(QStringLiteral("Переименовать"));
        QAction* move = menu.addAction(QStringLiteral("Переместить на полку"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Удалить"));
        menu.popup(QPoint(40, 40));
        menu.setActiveAction(move);
        out << shot(&menu);
        menu.hide();
        QToolTip::showText(page.mapToGlobal(QPoint(60, 60)), QStringLiteral("Начать запись"), &page);
        QWidget* tip = nullptr;
        QTRY_VERIFY((tip = visibleTip()) != nullptr);
        out << shot(tip);
        QToolTip::hideText();
    }

    static QWidget* visibleTip() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) return w;
        return nullptr;
    }
};

}  // namespace

class ToolkitLooks : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        core::Preferences::instance().useFolder(dir_.filePath(QStringLiteral("prefs")));
        kit::motion().scale = 0;
        QVERIFY(kit::loadFonts());
        QApplication::setFont(kit::baseFont(kit::metrics::bodyPx, 400));
    }

    void controlsLookAsUnderTheApplicationSheet_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("changed");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("dark after light") << true << true;
    }
    void controlsLookAsUnderTheApplicationSheet() {
        QFETCH(bool, dark);
        QFETCH(bool, changed);
        useApplicationSheet(dark);
        QList<QImage> expected;
        {
            Page before;
            before.shoot(expected);
        }
        // A change of theme reaches the controls already shown.
        useTheme(changed ? !dark : dark);
        Page page;
        QList<QImage> shown;
        if (changed) {
            page.shoot(shown);
            app::ThemeController::set(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        }
        page.shoot(shown);
        QCOMPARE(shown.size(), expected.size());
        const char* names[] = {"page", "text box", "spin box", "combo box", "combo list", "menu", "tooltip"};
        for (qsizetype i = 0; i < shown.size(); ++i) QVERIFY2(shown.at(i) == expected.at(i), names[i]);
    }
};

QTEST_MAIN(ToolkitLooks)
#include "test_toolkit_looks.moc"
