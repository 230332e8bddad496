// The summary tab built from summary rows as the repository reads them: what goes where, how each kind of key
// point reads, that model text stays plain text, the text forms of explanations, and the time marks with and
// without a player. No backend runs here: photo cards get no address and show their icon.
#include "app/data/calendar/calendar.h"
#include "app/result/figure_card.h"
#include "app/result/result_tabs.h"
#include "engine/plugin_registry.h"
#include "kit/button.h"
#include "kit/icon.h"
#include "kit/style.h"
#include "kit/text.h"
#include "plugins/url_launcher.h"
#include "support/isolated_home.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QScrollArea>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

using app::FigureCard;
using app::Summary;
using app::SummaryTab;
using app::TimeMark;

namespace {

// Records every URL it is asked to launch and reports success, so a test can read back what the
// tab opened, such as the exported calendar file.
class RecordingLauncher : public plugins::UrlLauncher {
public:
    bool launch(const QUrl& url) override {
        urls << url;
        return true;
    }
    // Kept in call order and never cleared, because one launcher serves the whole run; the
    // calendar test compares the count before and after its click and reads the last entry.
    QList<QUrl> urls;
};

// Text that does not parse as a JSON object gives an empty object, which reads as a summary row
// with no fields.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// An empty seek callback is how a test says the view has no player; the recording title is fixed,
// so the calendar export can be checked against it.
std::unique_ptr<SummaryTab> tabOf(const QJsonObject& row, app::SeekFn seek = {}) {
    auto tab = std::make_unique<SummaryTab>(Summary::fromMap(row), QStringLiteral("Алгебра, 9 класс"), std::move(seek));
    // Resizing to heightForWidth at 390 gives the tab the height it asks for at a phone width, as
    // the result view's column would.
    tab->resize(390, tab->heightForWidth(390));
    return tab;
}

// The texts a widget shows, in the order its pieces were made: labels and selectable texts alike.
QStringList textsIn(const QWidget* w) {
    // findChildren walks the tree depth first in child order, so the list follows the order the
    // pieces were added, which blocksComeInTheirOrder relies on.
    QStringList out;
    for (QObject* o : w->findChildren<QObject*>()) {
        // Only TextLabel children add a text; a child of any other kind adds nothing.
        if (auto* l = qobject_cast<kit::TextLabel*>(o)) out << l->text();
    }
    return out;
}

// Matches the section's "title" property, not its heading text, and gives null when no section has
// that exact title, which is how the board tests see that a heading is absent.
QWidget* sectionTitled(const QWidget* tab, const QString& title) {
    for (auto* s : tab->findChildren<QWidget*>(QStringLiteral("summarySection")))
        if (s->property("title").toString() == title) return s;
    return nullptr;
}

QStringList figureKeys(const QWidget* w) {
    QStringList keys;
    // A card whose figure has no key adds an empty string, so it would still show in the list
    // rather than drop out.
    for (auto* c : w->findChildren<FigureCard*>()) keys << c->figure().key.value_or(QString());
    return keys;
}

}  // namespace

// One recording launcher is registered for the whole run and the tests share it, so none of them
// may expect its URL list to start empty.
class SummaryTabTest : public QObject {
    Q_OBJECT
    std::shared_ptr<RecordingLauncher> launcher_;

private slots:
    void initTestCase() {
        // With the motion scale at zero, the checks read the widgets' end state with no animation
        // in between.
        kit::motion().scale = 0;
        launcher_ = std::make_shared<RecordingLauncher>();
        // The test keeps its own shared pointer to the registered launcher, so launcher_->urls can
        // be read after the tab has used the plugin.
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(launcher_);
    }

    // With no summary at all there is a single text, the empty note, and a widget named
    // summaryEmpty.
    void noSummaryShowsOnlyTheEmptyText() {
        SummaryTab tab(std::nullopt, QStringLiteral("Урок"), {});
        QCOMPARE(textsIn(&tab), QStringList{QStringLiteral("Итога нет")});
        QVERIFY(tab.findChild<QWidget*>(QStringLiteral("summaryEmpty")));
    }

    // The tab is a column for the result view's one scroll: it never scrolls itself and grows as it narrows.
    void reportsItsHeightForAWidthAndDoesNotScroll() {
        auto tab = tabOf(json(R"({"summary": "Разобрали квадратные уравнения, дискриминант и теорему Виета на примерах из домашнего задания.",
            "decisions": ["Повторить формулы", "Решить номера 112–118"]})"));
        // The tab takes its height from its width; a 300 px width must need more height than 900
        // px, because the texts wrap onto more lines.
        QVERIFY(tab->hasHeightForWidth());
        QVERIFY(tab->heightForWidth(300) > tab->heightForWidth(900));
        // No scroll area anywhere inside: scrolling is left to the view that holds the tab.
        QVERIFY(tab->findChildren<QScrollArea*>().isEmpty());
    }

    // A wheel over a selectable text is left to the outer scroll area: the text does not take it, so the
    // application passes it up (a test's synthesized event is not passed up, so the refusal is what is checked).
    void theWheelOverTextIsLeftToTheOuterArea() {
        auto tab = tabOf(json(R"({"summary": "Итог урока", "decisions": ["Решение"]})"));
        tab->show();
        // The row has a summary and one decision, so exactly two texts are selectable; headings
        // are not, and a different count fails.
        int selectables = 0;
        for (auto* text : tab->findChildren<kit::TextLabel*>()) {
            if (!text->selectable()) continue;
            ++selectables;
            const QPointF at(5, 5);
            // An angle delta of −360 is three standard 120-unit wheel steps downward.
            QWheelEvent wheel(at, text->mapToGlobal(at), {}, {0, -360}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(text, &wheel);
            // An accepted event would mean the text kept the scroll for itself.
            QVERIFY(!wheel.isAccepted());
        }
        QCOMPARE(selectables, 2);
    }

    // The summary's texts are selected with the mouse and copied: a drag across, a double click on a word, all of
    // it with the keyboard; a label that is not selectable leaves the mouse to what holds it.
    void textsAreSelectedAndCopied() {
        auto tab = tabOf(json(R"({"summary": "Корни уравнения ищут через дискриминант",
            "key_points": [{"text": "Пункт"}]})"));
        tab->show();
        // Waiting for the window to be exposed gives the text its real size before the drag points
        // are worked out from its width and height.
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        auto* text = tab->findChild<kit::TextLabel*>(QStringLiteral("summaryText"));
        QVERIFY(text && text->selectable());
        // The press at x = 1 and the release at width − 1, both at mid height, span the label's
        // whole width, so a text on one line is selected whole, as the next compare demands.
        const int mid = text->height() / 2;
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(1, mid));
        QTest::mouseMove(text, QPoint(text->width() - 1, mid));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 1, mid));
        QCOMPARE(text->selectedText(), text->text());
        // Ctrl+C must put exactly the selected text on the system clipboard.
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text->text());

        // A double click at x = 3 falls inside the first word, so only "Корни" is selected.
        QTest::mouseDClick(text, Qt::LeftButton, {}, QPoint(3, mid));
        QCOMPARE(text->selectedText(), QStringLiteral("Корни"));
        // Ctrl+A must widen the one-word selection back to the whole text.
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(text->selectedText(), text->text());

        // The key point's label is found by its text; a later match would replace an earlier one,
        // but this row has only one "Пункт".
        kit::TextLabel* plain = nullptr;
        for (auto* l : tab->findChildren<kit::TextLabel*>())
            if (l->text() == QStringLiteral("Пункт")) plain = l;
        QVERIFY(plain && !plain->selectable());
        // The press is sent straight to the label rather than through QTest, so its acceptance can
        // be read afterwards; a refused press leaves the mouse to the label's parent.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), plain->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plain, &press);
        QVERIFY(!press.isAccepted());
        QVERIFY(plain->selectedText().isEmpty());
    }

    // The blocks keep a fixed order whatever order the row's fields come in: the JSON lists
    // decisions first, yet they come after the key points, explanations and sections.
    void blocksComeInTheirOrder() {
        auto tab = tabOf(json(R"({"summary": "Итог урока", "decisions": ["Решение"], "open_questions": ["Вопрос"],
            "responsibilities": [{"person": "Анна", "area": "протокол"}, {"person": "Олег"}],
            "key_points": [{"text": "Пункт"}], "explanations": [{"topic": "Тема", "answer": "Ответ"}],
            "sections": [{"title": "Раздел", "items": ["Строка"]}]})"));
        // A responsibility with no area still gets the dash and its trailing space ("Олег — "), so
        // the separator does not depend on the area.
        QCOMPARE(textsIn(tab.get()),
                 (QStringList{"Итог урока", "Главное", "Пункт", "Орви объясняет", "Тема", "Ответ", "Раздел", "Строка",
                              "Решения", "Решение", "Кто за что отвечает", "Анна — протокол", "Олег — ",
                              "Открытые вопросы", "Вопрос"}));
        // Each line of a section is a bullet line.
        QCOMPARE(tab->findChildren<kit::TextLabel*>(QStringLiteral("summaryBullet")).size(), 5);
    }

    // A photo goes under the section whose title it names exactly; a photo of no section, or of a title that no
    // section has, goes under "С доски", in the summary's order.
    void figuresGoUnderTheirSectionOrUnderTheBoard() {
        // The third figure names its section with a lower-case letter, so the exact match fails
        // and it goes under the board; the fourth has no key and gets no card at all.
        auto tab = tabOf(json(R"({"sections": [{"title": "Дискриминант", "items": ["D = b² − 4ac"]},
                                              {"title": "Теорема Виета", "items": ["x₁ + x₂ = −b/a"]}],
            "figures": [{"key": "u/r/1.jpg", "section": "Дискриминант", "caption": "Вывод формулы"},
                        {"key": "u/r/2.jpg"},
                        {"key": "u/r/3.jpg", "section": "дискриминант"},
                        {"caption": "без ключа"}]})"));
        QCOMPARE(figureKeys(sectionTitled(tab.get(), QStringLiteral("Дискриминант"))), QStringList{"u/r/1.jpg"});
        // A section whose title no figure names has no cards.
        QCOMPARE(figureKeys(sectionTitled(tab.get(), QStringLiteral("Теорема Виета"))), QStringList{});
        QWidget* board = sectionTitled(tab.get(), QStringLiteral("С доски"));
        QVERIFY(board);
        // The board keeps the summary's order: figure 2 before figure 3.
        QCOMPARE(figureKeys(board), (QStringList{"u/r/2.jpg", "u/r/3.jpg"}));
        // Four figures but three cards, because the keyless one makes none.
        QCOMPARE(tab->findChildren<FigureCard*>().size(), 3);
        // Without an address the card shows its caption, or the default one, over the unavailable picture.
        const auto cards = tab->findChildren<FigureCard*>();
        // QTRY waits because a card's picture may reach its final state after construction; with
        // no backend no card gets an address, so each must end as Unavailable.
        QTRY_VERIFY(std::all_of(cards.begin(), cards.end(), [](FigureCard* c) {
            return c->imageState() == app::FigureImage::State::Unavailable;
        }));
        // Figures 2 and 3 have no caption, so the board shows the default caption.
        QVERIFY(textsIn(board).contains(QStringLiteral("Фото доски")));
    }

    // The board heading is made only when at least one figure falls outside every section; here
    // the one figure matches its section.
    void noBoardHeadingWhenEveryFigureHasItsSection() {
        auto tab = tabOf(json(R"({"sections": [{"title": "Дискриминант", "items": ["D"]}],
            "figures": [{"key": "u/r/1.jpg", "section": "Дискриминант"}]})"));
        QVERIFY(!sectionTitled(tab.get(), QStringLiteral("С доски")));
    }

    // One row per kind gives the shown text, the font weight (700 bold, 600 semi-bold, 400
    // normal), italic, ink role, whether a star icon is present and whether the text can be
    // selected.
    void keyPointKinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("star");
        QTest::addColumn<bool>("selectable");
        const QString t = QStringLiteral("Дискриминант отрицателен — корней нет");
        QTest::newRow("definition: bold, info") << "definition" << t << 700 << false << int(kit::Role::Info) << false << false;
        QTest::newRow("formula: bold, boxed, selectable") << "formula" << t << 700 << false << int(kit::Role::Text) << false << true;
        QTest::newRow("example: italic, muted") << "example" << t << 400 << true << int(kit::Role::Muted) << false << false;
        QTest::newRow("important: bold, danger, star") << "important" << t << 700 << false << int(kit::Role::Danger) << true << false;
        // The mistake kind puts its label in front of the point's text, so the shown string is
        // longer than the one in the row.
        QTest::newRow("mistake: labelled, success")
            << "mistake" << QStringLiteral("Частая ошибка: ") + t << 600 << false << int(kit::Role::Success) << false << false;
        QTest::newRow("note: plain") << "note" << t << 400 << false << int(kit::Role::Text) << false << false;
        // An unknown kind gets the note's style, while the row's kind property keeps the raw
        // value, as the test compares it with the input.
        QTest::newRow("unknown kind reads as a note") << "warning" << t << 400 << false << int(kit::Role::Text) << false << false;
    }
    void keyPointKinds() {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        QFETCH(int, role);
        QFETCH(bool, star);
        QFETCH(bool, selectable);
        // Every row uses the same text, so only the kind changes from case to case.
        QJsonObject point{{"text", "Дискриминант отрицателен — корней нет"}, {"kind", kind}};
        auto tab = tabOf(QJsonObject{{"key_points", QJsonArray{point}}});
        auto* row = tab->findChild<QWidget*>(QStringLiteral("keyPoint"));
        QVERIFY(row);
        QCOMPARE(row->property("kind").toString(), kind);
        // The row holds exactly one text label; the star is an icon and adds no text.
        QCOMPARE(textsIn(row), QStringList{shown});
        bool hasStar = false;
        // The |= makes any star icon in the row count, wherever it sits.
        for (auto* icon : row->findChildren<kit::Icon*>()) hasStar |= icon->name() == QLatin1String("star");
        QCOMPARE(hasStar, star);
        kit::TextLabel* label = nullptr;
        for (auto* l : row->findChildren<kit::TextLabel*>())
            if (l->text() == shown) label = l;
        QVERIFY(label);
        QCOMPARE(label->selectable(), selectable);
        // The weight is compared as a plain int against the columns' 700, 600 and 400.
        QCOMPARE(label->textStyle().font.weight(), weight);
        QCOMPARE(label->textStyle().font.italic(), italic);
        QCOMPARE(int(label->textStyle().ink.role), role);
    }

    // Markup-like model text is shown as it stands, wherever it appears.
    void modelTextIsPlainText() {
        // The string mixes raw angle brackets, ampersands, a bold tag, an entity and an image tag;
        // rendered as rich text, any of them would change what is shown.
        const QString raw = QStringLiteral("a < b & c <b>жирный</b> &amp; <img src=x>");
        QJsonObject row{{"summary", raw},
                        {"key_points", QJsonArray{QJsonObject{{"text", raw}}, QJsonObject{{"text", raw}, {"kind", "formula"}}}},
                        {"sections", QJsonArray{QJsonObject{{"title", raw}, {"items", QJsonArray{raw}}}}},
                        {"explanations", QJsonArray{QJsonObject{{"topic", raw}, {"answer", raw}}}},
                        {"events", QJsonArray{QJsonObject{{"title", raw}, {"date", "2025-03-07"}}}},
                        {"figures", QJsonArray{QJsonObject{{"key", "u/r/1.jpg"}, {"caption", raw}, {"section", raw}}}},
                        {"decisions", QJsonArray{raw}}};
        auto tab = tabOf(row);
        // Only texts that hold the bold word are counted, and each of them must equal the raw
        // string exactly.
        int seen = 0;
        for (const QString& t : textsIn(tab.get()))
            if (t.contains(QStringLiteral("жирный"))) {
                QCOMPARE(t, raw);
                ++seen;
            }
        // summary, two key points, section title and item, topic, answer, event, caption, decision
        QCOMPARE(seen, 10);
    }

    // Each row is one explanation as raw JSON with its expected topic, answer and time-mark text;
    // an empty mark means there is no TimeMark at all.
    void explanationValueForms_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("mark");
        // 65 s reads as minutes and seconds, both with two digits: "01:05".
        QTest::newRow("texts and whole seconds") << R"({"topic": "Виета", "answer": "Сумма корней", "t_sec": 65})"
                                                 << "Виета" << "Сумма корней" << "01:05";
        // 3600.9 s is cut to 3600 s, and a time of an hour or more gains an hour field with no
        // leading zero: "1:00:00".
        QTest::newRow("fractional seconds are cut") << R"({"topic": "", "answer": "", "t_sec": 3600.9})" << "" << ""
                                                    << "1:00:00";
        // The number 2.0 is shown as "2", and 42 as "42".
        QTest::newRow("an integer is written without .0") << R"({"topic": 42, "answer": 2.0})" << "42" << "2" << "";
        QTest::newRow("a fraction, a boolean") << R"({"topic": 1.5, "answer": true})" << "1.5" << "true" << "";
        QTest::newRow("a list and a map as compact JSON") << R"({"topic": [1, "два"], "answer": {"a": 1}})"
                                                          << R"([1,"два"])" << R"({"a":1})" << "";
        QTest::newRow("missing and null are empty") << R"({"answer": null})" << "" << "" << "";
        // A time given as a string, even one holding digits, makes no mark.
        QTest::newRow("a time as text gives no mark") << R"({"topic": "Т", "answer": "О", "t_sec": "65"})" << "Т" << "О" << "";
        QTest::newRow("a null time gives no mark") << R"({"topic": "Т", "answer": "О", "t_sec": null})" << "Т" << "О" << "";
    }
    void explanationValueForms() {
        QFETCH(QString, entry);
        QFETCH(QString, topic);
        QFETCH(QString, answer);
        QFETCH(QString, mark);
        const QJsonObject x = QJsonDocument::fromJson(entry.toUtf8()).object();
        auto tab = tabOf(QJsonObject{{"explanations", QJsonArray{x}}});
        auto* e = tab->findChild<QWidget*>(QStringLiteral("explanation"));
        QVERIFY(e);
        QCOMPARE(e->findChild<kit::TextLabel*>(QStringLiteral("explanationTopic"))->text(), topic);
        QCOMPARE(e->findChild<kit::TextLabel*>(QStringLiteral("explanationAnswer"))->text(), answer);
        // A missing mark compares as an empty string, which the rows without a time expect.
        auto* m = e->findChild<TimeMark*>();
        QCOMPARE(m ? m->text() : QString(), mark);
    }

    // Key points, explanations and photos each carry a time mark; it seeks only when the view has a player.
    void timeMarksSeekOnlyWithACallback() {
        // The second key point has no time, so there are three marks: the timed key point, the
        // explanation and the figure.
        const QJsonObject row = json(R"({"key_points": [{"text": "Пункт", "t_sec": 65}, {"text": "Без времени"}],
            "explanations": [{"topic": "Т", "answer": "О", "t_sec": 65.4}],
            "figures": [{"key": "u/r/1.jpg", "t_sec": 65}]})");
        {
            // The tab in this block has no callback; its marks are clicked both through click()
            // and with the mouse, and the tab is destroyed at the block's end, before the second
            // one is built.
            auto tab = tabOf(row);
            const auto marks = tab->findChildren<TimeMark*>();
            QCOMPARE(marks.size(), 3);
            for (auto* m : marks) {
                // 65.4 s reads the same as 65 s, because the fraction is dropped.
                QCOMPARE(m->text(), QStringLiteral("01:05"));
                m->click();
                QTest::mouseClick(m, Qt::LeftButton);
            }
        }
        // seeks is declared before tab, so it outlives the tab and the callback that captures it
        // by reference.
        QList<qint64> seeks;
        auto tab = tabOf(row, [&](qint64 ms) { seeks << ms; });
        for (auto* m : tab->findChildren<TimeMark*>()) QTest::mouseClick(m, Qt::LeftButton);
        // Each mark seeks in milliseconds: 65 s and 65.4 s both give 65000, so the fraction is
        // dropped before the time is converted.
        QCOMPARE(seeks, (QList<qint64>{65000, 65000, 65000}));
    }

    // "В календарь" exports the event with the recording's title as its source.
    void calendarButtonExportsTheEventWithTheRecordingTitle() {
        // The second event's date is not a date, so it gets no card, which leaves one.
        auto tab = tabOf(json(R"({"events": [{"title": "Контрольная по алгебре", "date": "2025-03-07", "time": "9:30", "kind": "test"},
                                            {"title": "Нет даты", "date": "скоро"}]})"));
        const auto cards = tab->findChildren<QWidget*>(QStringLiteral("eventCard"));
        QCOMPARE(cards.size(), 1);
        QVERIFY(textsIn(cards[0]).contains(QStringLiteral("Контрольная по алгебре")));
        // The count is taken first because the launcher is shared by every test in the run.
        const int before = int(launcher_->urls.size());
        cards[0]->findChild<kit::Button*>(QStringLiteral("calendarButton"))->click();
        // QTRY waits because the export may reach the launcher only after the click returns.
        QTRY_COMPARE(int(launcher_->urls.size()), before + 1);
        // The launched URL is a local file; reading it back gives the calendar text.
        QFile f(launcher_->urls.last().toLocalFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString ics = QString::fromUtf8(f.readAll());
        // Lines end with CRLF, as iCalendar requires.
        QVERIFY(ics.contains(QStringLiteral("SUMMARY:Контрольная по алгебре\r\n")));
        // The comma in the recording title comes out as "\," because iCalendar text escapes
        // commas; the title is set once, in tabOf.
        QVERIFY(ics.contains(QStringLiteral("DESCRIPTION:Из записи «Алгебра\\, 9 класс» — Келвора\r\n")));
    }
};

// The isolated home is declared first, so it outlives the application and the test object;
// usePreferences is called only once the application exists.
int main(int argc, char** argv) {
    testing::IsolatedHome home;
    QApplication app(argc, argv);
    home.usePreferences();
    SummaryTabTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_summary_tab.moc"
