// The start sheet over a root view, with the real Repo against the fake backend: which modes and shelves it
// offers, how a mode change treats the picked shelf, a new shelf, and what its start button and a dismissal hand
// over.
#include "app/data/modes/modes.h"
#include "app/theme/theme.h"
#include "app/ui/start_sheet.h"
#include "core/launch.h"
#include "data/delivery/delivery_rig.h"
#include "app/ui/orvi_orb.h"
#include "kit/chip.h"
#include "kit/overlay.h"
#include "kit/text.h"
#include "support/pixels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using testing::DeliveryRig;

namespace {

// What the sheet's run got back: calls counts the choices received, and mode and folder hold the
// last one. After a dismissal calls stays 0 and the other two keep the values init() gave them.
struct Started {
    int calls = 0;
    QString mode;
    std::optional<QString> folder;
};

// Turns folders into their names, in list order, so the shelf order can be compared as a plain
// string list. An empty list gives an empty result.
QStringList ids(const QList<app::Folder>& list) {
    QStringList out;
    for (const auto& f : list) out << f.name;
    return out;
}

}  // namespace

// Each test gets a fresh backend rig and a shown 600×800 root from init(). It puts shelves into
// the backend as rows, opens the sheet with open(), acts on the view's named children, and reads
// what the run handed over from started_ and closed_.
class StartSheetTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> root_;
    // Holds the fake backend and the user id that addShelf writes rows for.
    std::unique_ptr<DeliveryRig> rig_;
    // Both are written by the coroutine that open() launches, through pointers, so tests wait on
    // closed_ with QTRY rather than reading it straight away.
    Started started_;
    bool closed_ = false;

    // Writes the shelf straight into the backend's folders table for the rig's user, with a fixed
    // colour. An empty kind makes a shelf with no kind, which the lesson tests below see listed
    // among the fitting ones.
    void addShelf(const QString& name, const QString& kind) {
        rig_->backend->insertRow(QStringLiteral("folders"),
                                 QJsonObject{{"user_id", rig_->uid}, {"name", name}, {"color", "#FF8A65"}, {"kind", kind}});
    }

    // Opens the sheet and gives its view; the sheet's run ends into closed_.
    app::StartSheetView* open(const QString& mode, bool importCall = false) {
        // Cleared here so that a later QTRY on closed_ only sees this run end, not an earlier one.
        closed_ = false;
        // Everything the coroutine needs comes in as a by-value argument, and the outputs as
        // pointers into the test object. Its frame therefore holds nothing of open()'s locals,
        // which are gone while the sheet is still awaited.
        auto run = [](QWidget* root, QString mode, bool importCall, Started* out, bool* closed) -> QCoro::Task<> {
            const std::optional<app::StartChoice> choice = co_await app::showStartSheet(
                root, mode, importCall ? app::StartPurpose::ImportCall : app::StartPurpose::Record);
            // A dismissal yields an empty optional: then only closed_ is set and started_ is left
            // as it was.
            if (choice) {
                ++out->calls;
                out->mode = choice->mode;
                out->folder = choice->folderId;
            }
            *closed = true;
        };
        // core::launch starts the task without awaiting it, so open() goes on while the sheet is
        // still up.
        core::launch(run(root_.get(), mode, importCall, &started_, &closed_));
        app::StartSheetView* view = nullptr;
        // Polls until the view appears under root_; the assignment inside the lambda keeps the
        // pointer it found. On a timeout view stays null, so the test's QVERIFY(v) or its first
        // use fails.
        if (!testing::waitUntil([&] { return (view = root_->findChild<app::StartSheetView*>()) != nullptr; }))
            qWarning("the start sheet did not open");
        return view;
    }
    // Looks up a named child of the view, as a button unless T names another type such as a label,
    // a scroll area or a chip row.
    template <typename T = QAbstractButton>
    T* find(app::StartSheetView* v, const QString& name) {
        return v->findChild<T*>(name);
    }

private slots:
    // Every test starts from a new rig, with the Repo's folder list emptied and no current user,
    // so neither shelves nor a user from an earlier test reach the sheet.
    void init() {
        rig_ = std::make_unique<DeliveryRig>();
        app::Repo::folders().set({});
        app::Repo::me().set(std::nullopt);
        root_ = std::make_unique<QWidget>();
        // Marks root_ as the overlay root, where the tests later find the sheet, its view and its
        // dialogs as children.
        kit::markOverlayRoot(root_.get());
        root_->resize(600, 800);
        root_->show();
        // Clears any choice recorded by the previous test.
        started_ = {};
    }
    // root_ goes first, so the sheet and its view are destroyed while the backend rig still
    // exists.
    void cleanup() {
        root_.reset();
        rig_.reset();
    }

    // With an empty backend, only the no-shelf and new-shelf tiles appear and there is no "show
    // all" button. Start hands over the opened mode with no folder.
    void withoutShelvesOnlyTheNoShelfTileAndTheStartHandsOverNone() {
        auto* v = open(QStringLiteral("meeting"));
        QVERIFY(v);
        QVERIFY(v->shownShelves().isEmpty());
        QVERIFY(find(v, QStringLiteral("noShelf")));
        QVERIFY(find(v, QStringLiteral("newShelf")));
        QVERIFY(!find(v, QStringLiteral("allShelves")));
        QCOMPARE(find<kit::TextLabel>(v, QStringLiteral("question"))->text(), QStringLiteral("Куда положить запись?"));
        // In the record purpose the button text is the fixed prefix followed by the mode's title
        // from the mode table.
        QCOMPARE(find(v, QStringLiteral("start"))->text(), QStringLiteral("Начать запись · ") + app::modeById(QStringLiteral("meeting")).title);
        QCOMPARE(started_.calls, 0);
        find(v, QStringLiteral("start"))->click();
        QTRY_VERIFY(closed_);
        QCOMPARE(started_.calls, 1);
        QCOMPARE(started_.mode, QStringLiteral("meeting"));
        QVERIFY(!started_.folder);
    }

    void withoutRolesTheDefaultFourInTableOrderThenAllAfterMore() {
        auto* v = open(QStringLiteral("tutor"));
        // The expected ids are taken by filtering recModes(), so the comparison checks the table's
        // order and not the order of the literal list. Here that is five ids, including tutor, the
        // mode the sheet was opened with.
        QStringList expected;
        for (const auto& m : app::recModes())
            if (QStringList{"lesson", "lecture", "meeting", "call", "tutor"}.contains(m.id)) expected << m.id;
        QCOMPARE(v->shownModes(), expected);
        QVERIFY(find(v, QStringLiteral("more")));
        find(v, QStringLiteral("more"))->click();
        // After "more", the row holds eight modes.
        QCOMPARE(v->shownModes().size(), 8);
        // The chips of the row before go once the click has returned.
        QTRY_VERIFY(!find(v, QStringLiteral("more")));
        // A mode picked after "Ещё" stays chosen and drives the heading and the button.
        find(v, QStringLiteral("mode:interview"))->click();
        // Retried because the chip found right after the click may not be the one that ends up
        // checked.
        QTRY_VERIFY(find(v, QStringLiteral("mode:interview"))->isChecked());
        QCOMPARE(find<kit::TextLabel>(v, QStringLiteral("question"))->text(), QStringLiteral("На какую вакансию?"));
    }

    // For lesson, the subject shelf and the shelf with no kind are shown and the hr shelf is held
    // back. The button still counts all three shelves.
    void shelvesThatFitComeFirstAndAModeChangeDropsAShelfThatNoLongerFits() {
        addShelf(QStringLiteral("Физика"), QStringLiteral("subject"));
        addShelf(QStringLiteral("Найм"), QStringLiteral("hr"));
        addShelf(QStringLiteral("Разное"), QString());
        auto* v = open(QStringLiteral("lesson"));
        QCOMPARE(ids(v->shownShelves()), (QStringList{"Физика", "Разное"}));
        QVERIFY(find(v, QStringLiteral("allShelves")));
        QCOMPARE(find(v, QStringLiteral("allShelves"))->text(), QStringLiteral("Показать все полки (3)"));
        find(v, QStringLiteral("allShelves"))->click();
        // "Show all" adds the shelf that does not fit after the fitting ones, so their order is
        // kept.
        QCOMPARE(ids(v->shownShelves()), (QStringList{"Физика", "Разное", "Найм"}));

        const QString physics = v->shownShelves()[0].id;
        const QString hiring = v->shownShelves()[2].id;
        find(v, QStringLiteral("shelf:") + physics)->click();
        QCOMPARE(v->pickedFolder(), std::optional<QString>(physics));
        // Switching to interview drops the picked physics shelf, since it no longer fits.
        v->pickMode(QStringLiteral("interview"));
        QVERIFY(!v->pickedFolder());
        v->pickFolder(hiring);
        // Picking the same mode again keeps the hr shelf that was picked under interview.
        v->pickMode(QStringLiteral("interview"));
        QCOMPARE(v->pickedFolder(), std::optional<QString>(hiring));
        find(v, QStringLiteral("start"))->click();
        QTRY_VERIFY(closed_);
        QCOMPARE(started_.mode, QStringLiteral("interview"));
        QCOMPARE(started_.folder, std::optional<QString>(hiring));
    }

    // With only the hr shelf and the lesson mode, nothing fits. The one shelf is still listed, and
    // there is no "show all" button.
    void whenNoShelfFitsAllAreListedWithoutTheButton() {
        addShelf(QStringLiteral("Найм"), QStringLiteral("hr"));
        auto* v = open(QStringLiteral("lesson"));
        QCOMPARE(ids(v->shownShelves()), QStringList{"Найм"});
        QVERIFY(!find(v, QStringLiteral("allShelves")));
    }

    void aCallImportAsksWhereTheCallGoesAndDismissingCallsNothing() {
        // The true argument makes the purpose ImportCall, which changes both the question and the
        // start button's text.
        auto* v = open(QStringLiteral("call"), true);
        QCOMPARE(find<kit::TextLabel>(v, QStringLiteral("question"))->text(), QStringLiteral("Куда положить звонок?"));
        QCOMPARE(find(v, QStringLiteral("start"))->text(), QStringLiteral("Выбрать запись звонка"));
        auto* sheet = root_->findChild<kit::BottomSheet*>();
        QVERIFY(sheet);
        // Closing the bottom sheet directly ends the run with no choice, so calls stays 0.
        sheet->close();
        QTRY_VERIFY(closed_);
        QCOMPARE(started_.calls, 0);
    }

    void modeChipsDrawTheirIconsInTheModeColourAt16() {
        auto* v = open(QStringLiteral("meeting"));
        // The icon drawn alone at 16 px gives the size that the chip's mode-coloured pixels must
        // match, within 1 px each way.
        const QRect alone = testing::glyphBox(QStringLiteral("call"), 16);
        const QColor callColour = app::modeById(QStringLiteral("call")).color;
        auto* call = find(v, QStringLiteral("mode:call"));
        QVERIFY(!call->isChecked());
        const QRect icon = testing::boxOf(testing::paintOf(call), callColour, 40);
        QVERIFY2(qAbs(icon.width() - alone.width()) <= 1 && qAbs(icon.height() - alone.height()) <= 1,
                 qPrintable(QStringLiteral("%1×%2, alone %3×%4").arg(icon.width()).arg(icon.height())
                                .arg(alone.width()).arg(alone.height())));
        // The picked chip draws it on the accent in the colour for text on it.
        auto* meeting = find(v, QStringLiteral("mode:meeting"));
        QVERIFY(meeting->isChecked());
        const QImage on = testing::paintOf(meeting);
        // The checked meeting chip paints none of the meeting colour. Its icon is instead found in
        // OnAccent within the head strip, which is the horizontal padding plus 16 px wide.
        QVERIFY(testing::boxOf(on, app::modeById(QStringLiteral("meeting")).color, 40).isEmpty());
        const QRect head(0, 0, kit::metrics::chipPaddingH + 16, meeting->height());
        const QRect onIcon = testing::boxOf(on, kit::color(kit::Role::OnAccent), 40, head);
        // Only the height is compared: within the head strip, the OnAccent pixels span the same
        // height as the groups glyph at 16 px.
        QCOMPARE(onIcon.height(), testing::glyphBox(QStringLiteral("groups"), 16).height());
    }

    void theStartOrbCarriesAFourteenPixelMicrophone() {
        auto* v = open(QStringLiteral("meeting"));
        auto* orb = find<QWidget>(v, QStringLiteral("start"))->findChild<app::OrviOrb*>();
        QVERIFY(orb);
        orb->setPhase(0.25);  // the breath at its widest, 1.02
        // A bare orb of the same size and phase has no mic, so the box where the two paintings
        // differ is the microphone.
        app::OrviOrb bare(orb->size());
        bare.setPhase(0.25);
        const QRect mic = testing::boxOfChange(testing::paintOf(orb), testing::paintOf(&bare), 40);
        const QRect alone = testing::glyphBox(QStringLiteral("mic"), 14);
        // The mic's height must match the 14 px glyph scaled by the breath factor, within 1.5 px.
        QVERIFY2(qAbs(mic.height() - alone.height() * 1.02) <= 1.5,
                 qPrintable(QStringLiteral("%1 high, alone %2").arg(mic.height()).arg(alone.height())));
    }

    void aTapKeepsTheListWhereItWas() {
        // Thirty shelves with no kind all show for meeting and overflow the list, so it can
        // scroll.
        for (int i = 0; i < 30; ++i) addShelf(QStringLiteral("Полка %1").arg(i + 1), QString());
        auto* v = open(QStringLiteral("meeting"));
        auto* scroll = find<QScrollArea>(v, QStringLiteral("startSheetScroll"));
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        const QString last = v->shownShelves().last().id;
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const int at = scroll->verticalScrollBar()->value();
        find(v, QStringLiteral("shelf:") + last)->click();
        QCOMPARE(v->pickedFolder(), std::optional<QString>(last));
        QTRY_VERIFY(find(v, QStringLiteral("shelf:") + last)->isVisible());
        // The tap must not move the scroll value that was set to the maximum.
        QCOMPARE(scroll->verticalScrollBar()->value(), at);
        auto* tile = find<QWidget>(v, QStringLiteral("shelf:") + last);
        // Maps the tile's top-left corner into the viewport, to check that the whole tile stays
        // within view.
        const QRect inView(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size());
        QVERIFY(scroll->viewport()->rect().contains(inView));

        // The same holds sideways for the mode chips once all of them are shown.
        find(v, QStringLiteral("more"))->click();
        QTRY_VERIFY(!find(v, QStringLiteral("more")));
        auto* chips = find<kit::ChipRow>(v, QStringLiteral("modes"));
        QTRY_VERIFY(chips->horizontalScrollBar()->maximum() > 0);
        chips->horizontalScrollBar()->setValue(chips->horizontalScrollBar()->maximum());
        const int chipsAt = chips->horizontalScrollBar()->value();
        const QString lastMode = v->shownModes().last();
        find(v, QStringLiteral("mode:") + lastMode)->click();
        QTRY_VERIFY(find(v, QStringLiteral("mode:") + lastMode)->isChecked());
        // Looked up again because the row may be replaced after the click; the new row must keep
        // the horizontal offset.
        chips = find<kit::ChipRow>(v, QStringLiteral("modes"));
        QCOMPARE(chips->horizontalScrollBar()->value(), chipsAt);
    }

    void aNewShelfNamedLikeAnotherSelectsTheLaterOne() {
        addShelf(QStringLiteral("Физика"), QStringLiteral("subject"));
        auto* v = open(QStringLiteral("lesson"));
        find(v, QStringLiteral("newShelf"))->click();
        kit::Dialog* dialog = nullptr;
        QTRY_VERIFY((dialog = root_->findChild<kit::Dialog*>()) != nullptr);
        auto* field = dialog->findChild<QLineEdit*>();
        QVERIFY(field);
        // The padded name differs from the existing "Физика" only by its spaces.
        field->setText(QStringLiteral("  Физика "));
        QAbstractButton* create = nullptr;
        for (auto* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Создать")) create = b;
        QVERIFY(create);
        create->click();
        // The folder count reaching two shows that a second shelf was created despite the like
        // name. The picked folder is the newer entry, at index 1.
        QTRY_COMPARE(app::Repo::folders().value().size(), qsizetype(2));
        QTRY_VERIFY(v->pickedFolder().has_value());
        QCOMPARE(v->pickedFolder(), std::optional<QString>(app::Repo::folders().value()[1].id));
        const auto made = rig_->backend->rows(QStringLiteral("folders")).last().toObject();
        // The new row gets the subject kind and the palette's second colour.
        QCOMPARE(made.value("kind").toString(), QStringLiteral("subject"));
        QCOMPARE(made.value("color").toString(), app::shelfPalette().at(1));
    }
};

int main(int argc, char** argv) {
    // The home folder is isolated before the application object exists; then every slot of one
    // StartSheetTest runs.
    testing::isolateHome();
    QApplication a(argc, argv);
    StartSheetTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_start_sheet.moc"
