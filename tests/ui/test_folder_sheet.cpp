// The shelf pieces on the kit's prompt and sheet, with the real Repo against the fake backend.
#include "app/theme/theme.h"
#include "app/ui/folder_sheet.h"
#include "core/launch.h"
#include "data/repo/repo_rig.h"
#include "kit/field.h"
#include "kit/icon.h"
#include "kit/list_row.h"
#include "kit/overlay.h"
#include "kit/style.h"
#include "support/isolated_home.h"
#include "support/pixels.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using app::Repo;

namespace {

// Whether a row shows its check mark.
bool checked(kit::ListRow* row) {
    // Scans every kit::Icon under the row and counts it only when it is named "check" and not
    // itself hidden, so a row with no icons, or with the check present but hidden, reads as
    // unchecked.
    for (auto* icon : row->findChildren<kit::Icon*>())
        if (icon->name() == QLatin1String("check") && !icon->isHidden()) return true;
    return false;
}

}  // namespace

// Each test gets a fresh rig, a fresh shared folder list and a fresh root from init(), so rows and
// overlays from one test never reach the next.
class FolderSheetTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    // Owns the overlay root and, through parentage, page_ and every overlay opened in it;
    // cleanup() resets it before the rig so those widgets go before the backend.
    std::unique_ptr<QWidget> root_;
    QWidget* page_ = nullptr;

    // Writes a folder row straight into the fake backend under the rig's user; keys in extra
    // replace the base ones, since insert overwrites. The Repo sees the row only after
    // Repo::loadFolders(), and tests read the backend-assigned "id" from the returned row.
    QJsonObject shelf(const QString& name, int sort, QJsonObject extra = {}) {
        QJsonObject row{{"user_id", rig_->uid}, {"name", name}, {"sort", sort}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        return rig_->backend->insertRow("folders", row);
    }
    // Builds a recording through the rig, adding folder_id only when one is given, so the default
    // recording starts with no shelf.
    app::Recording recording(std::optional<QString> folderId = std::nullopt) {
        QJsonObject extra;
        if (folderId) extra.insert("folder_id", *folderId);
        return app::Recording::fromMap(rig_->recording(extra));
    }
    // Takes the last overlay opened in the root as the top one and reports null when it is
    // closing, so a sheet on its way out is never mistaken for the next overlay.
    kit::Overlay* topOverlay() const {
        const auto open = kit::Overlay::openIn(root_.get());
        return open.isEmpty() || open.last()->isClosing() ? nullptr : open.last();
    }
    template <typename T>
    T* waitFor() {
        T* found = nullptr;
        if (!testing::waitUntil([&] { return (found = qobject_cast<T*>(topOverlay())) != nullptr; }))
            qWarning("no %s on top", T::staticMetaObject.className());
        return found;
    }
    // Rows are found by object name: "inbox", "new", or "shelf:" followed by the folder id.
    kit::ListRow* row(kit::Overlay* sheet, const QString& name) const {
        return sheet->findChild<kit::ListRow*>(name);
    }
    // Starts the sheet; done turns true when it completes.
    void startSheet(app::Recording r, bool* done) {
        // The coroutine lambda captures nothing and takes page, recording and flag as parameters,
        // which the coroutine frame keeps, so nothing refers to the lambda object once the
        // temporary is gone.
        auto run = [](QWidget* page, app::Recording rec, bool* flag) -> QCoro::Task<> {
            co_await app::showMoveSheet(page, rec);
            *flag = true;
        };
        // Any error from the sheet aborts the whole run through qFatal instead of leaving done
        // false until a timeout.
        core::launch(run(page_, std::move(r), done), [](const QString& e) { qFatal("the sheet failed: %s", qPrintable(e)); });
    }
    // Returns null when the dialog has no text field named promptField.
    QLineEdit* promptField(kit::Overlay* dialog) const {
        auto* field = dialog->findChild<kit::TextField*>(QStringLiteral("promptField"));
        return field ? field->lineEdit() : nullptr;
    }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    // Repo::folders() is reached through the class rather than the rig, so it is cleared by hand
    // here; marking root_ as the overlay root makes overlays opened from page_ appear in it.
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        Repo::folders().set({});
        root_ = std::make_unique<QWidget>();
        root_->resize(640, 800);
        kit::markOverlayRoot(root_.get());
        page_ = new QWidget(root_.get());
        page_->resize(640, 800);
        root_->show();
    }
    void cleanup() {
        root_.reset();
        rig_.reset();
    }

    // The second load comes after the backend row is deleted, so only shelves present at the last
    // load are found; "all", "inbox" and no id are not shelves.
    void folderByIdFindsOnlyLoadedShelves() {
        const QString physics = shelf("Физика", 0).value("id").toString();
        const QString gone = shelf("Старая", 1).value("id").toString();
        testing::run(Repo::loadFolders());
        rig_->backend->deleteRow("folders", gone);
        testing::run(Repo::loadFolders());
        QCOMPARE(app::folderById(physics)->name, QStringLiteral("Физика"));
        QVERIFY(!app::folderById(std::nullopt));
        QVERIFY(!app::folderById(QStringLiteral("all")));
        QVERIFY(!app::folderById(QStringLiteral("inbox")));
        QVERIFY(!app::folderById(gone));
    }

    // The outer optional is empty until the dialog answers; an inner nullopt means no name, which
    // blank input and closing both give.
    void nameDialogTrimsAndIgnoresEnter() {
        std::optional<std::optional<QString>> answer;
        auto ask = [&]() -> QCoro::Task<> { answer = co_await app::askFolderName(page_); };
        core::launch(ask());
        auto* dialog = waitFor<kit::Dialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->actions().size(), 1);
        QLineEdit* field = promptField(dialog);
        QVERIFY(field && field->placeholderText() == QStringLiteral("Например: Физика или ООО Ромашка"));
        field->insert(QStringLiteral("  Физика "));
        QTest::keyClick(field, Qt::Key_Return);
        // A short pause gives Enter the chance to answer before the check that it did not.
        QTest::qWait(20);
        QVERIFY(!answer);  // Enter does nothing
        QVERIFY(dialog->trigger(QStringLiteral("Создать")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<QString>("Физика"));

        answer.reset();
        core::launch(ask());
        dialog = waitFor<kit::Dialog>();
        promptField(dialog)->insert(QStringLiteral("   "));
        QVERIFY(dialog->trigger(QStringLiteral("Создать")));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt);

        answer.reset();
        core::launch(ask());
        dialog = waitFor<kit::Dialog>();
        dialog->close();  // closed any other way
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt);
    }

    // The log is cleared after setup so the single GET counts only the sheet's own load of the
    // shelves, none having been loaded before.
    void sheetLoadsShelvesFirstAndMovesToTheChosenOne() {
        const QString physics = shelf("Физика", 0, {{"color", "#3DD6C6"}}).value("id").toString();
        shelf("Химия", 1);
        const app::Recording r = recording();
        rig_->backend->clearLog();
        bool done = false;
        startSheet(r, &done);
        auto* sheet = waitFor<kit::BottomSheet>();
        QVERIFY(sheet);
        QCOMPARE(rig_->backend->count("GET", "/rest/v1/folders"), 1);
        QList<kit::ListRow*> rows = sheet->findChildren<kit::ListRow*>();
        QStringList titles;
        for (auto* row : rows) titles << row->title();
        // Inbox comes first, shelves follow by their sort value, and "Новая полка" closes the
        // list.
        QCOMPARE(titles, (QStringList{"Входящие", "Физика", "Химия", "Новая полка"}));
        QVERIFY(checked(row(sheet, "inbox")));
        QVERIFY(!checked(row(sheet, "shelf:" + physics)));
        // Each shelf is marked by a dot of its colour, radius 8.
        const QRect dot = testing::boxOf(testing::paintOf(row(sheet, "shelf:" + physics)), QColor(0x3D, 0xD6, 0xC6), 40);
        // The dot's bounding box is taken over pixels within 40 of the shelf colour; radius 8
        // gives 16 across, with one pixel of slack for edge smoothing.
        QVERIFY2(qAbs(dot.width() - 16) <= 1 && qAbs(dot.height() - 16) <= 1,
                 qPrintable(QStringLiteral("%1×%2").arg(dot.width()).arg(dot.height())));
        row(sheet, "shelf:" + physics)->click();
        QTRY_VERIFY(done);
        // The move is checked on the backend row, not the local recording, which still holds its
        // old value.
        QCOMPARE(rig_->backend->row("recordings", r.id)->value("folder_id").toString(), physics);
    }

    // Here the recording already sits on Физика, so the check moves to that row, and choosing
    // inbox writes a null folder_id.
    void checkMarkFollowsTheShelfAndInboxMovesToNone() {
        const QString physics = shelf("Физика", 0).value("id").toString();
        testing::run(Repo::loadFolders());
        const app::Recording r = recording(physics);
        bool done = false;
        startSheet(r, &done);
        auto* sheet = waitFor<kit::BottomSheet>();
        QVERIFY(!checked(row(sheet, "inbox")));
        QVERIFY(checked(row(sheet, "shelf:" + physics)));
        row(sheet, "inbox")->click();
        QTRY_VERIFY(done);
        QVERIFY(rig_->backend->row("recordings", r.id)->value("folder_id").isNull());
    }

    // With 12 shelves the new one takes colour 12 mod 10 = 2; of two shelves with the name, the last one wins.
    void newShelfTakesTheNextColourAndReceivesTheRecording() {
        // Shelves get sort 0 to 11 and the fourth is named Физика, so the trimmed " Физика"
        // repeats an existing name.
        for (int i = 0; i < 12; ++i) shelf(i == 3 ? QStringLiteral("Физика") : QStringLiteral("Полка %1").arg(i), i);
        testing::run(Repo::loadFolders());
        const app::Recording r = recording();
        bool done = false;
        startSheet(r, &done);
        auto* sheet = waitFor<kit::BottomSheet>();
        row(sheet, "new")->click();
        auto* dialog = waitFor<kit::Dialog>();
        QVERIFY(dialog);
        promptField(dialog)->insert(QStringLiteral(" Физика"));
        dialog->trigger(QStringLiteral("Создать"));
        QTRY_VERIFY(done);
        // With 12 shelves loaded the new one takes palette index 12 mod 10 = 2, sent in the POST
        // body.
        QCOMPARE(rig_->lastBody("POST", "/rest/v1/folders").toObject().value("color").toString(), QStringLiteral("#2FA36B"));
        // 13 is the 12 loaded shelves plus the new one, which is the last in the list.
        QCOMPARE(Repo::folders().value().size(), 13);
        const app::Folder made = Repo::folders().value().last();
        QCOMPARE(made.name, QStringLiteral("Физика"));
        QCOMPARE(rig_->backend->row("recordings", r.id)->value("folder_id").toString(), made.id);
    }

    // A blank name still lets the sheet complete, since done turns true, yet no POST for folders
    // is sent.
    void blankNameMakesNoShelfAndFailuresStaySilent() {
        shelf("Физика", 0);
        testing::run(Repo::loadFolders());
        const app::Recording r = recording();
        bool done = false;
        startSheet(r, &done);
        row(waitFor<kit::BottomSheet>(), "new")->click();
        auto* dialog = waitFor<kit::Dialog>();
        promptField(dialog)->insert(QStringLiteral("   "));
        dialog->trigger(QStringLiteral("Создать"));
        QTRY_VERIFY(done);
        QCOMPARE(rig_->backend->count("POST", "/rest/v1/folders"), 0);

        // The move fails on the server: no message, the sheet is gone, the recording stays.
        rig_->backend->failNext("/rest/v1/recordings", 1, 500);
        // The same recording is reused, its folder_id still null from the first half.
        done = false;
        startSheet(r, &done);
        auto* sheet = waitFor<kit::BottomSheet>();
        // The first loaded shelf is Физика, the only one created in this test.
        row(sheet, "shelf:" + Repo::folders().value().first().id)->click();
        QTRY_VERIFY(done);
        QVERIFY(rig_->backend->row("recordings", r.id)->value("folder_id").isNull());
        // After the failed move no overlay is left on top, so no error message was shown.
        QVERIFY(!topOverlay());
    }
};

// A hand-written main creates the isolated home before QApplication, so it exists for the
// application's whole life and is destroyed after it.
int main(int argc, char** argv) {
    testing::IsolatedHome home;
    QApplication app(argc, argv);
    FolderSheetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_folder_sheet.moc"
