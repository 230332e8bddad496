// The result actions on a ready recording, with the real Repo and Api against the fake backend and the fake API
// server and fakes only for the platform's share, save and print: the exact share texts, renaming, deleting and
// which page that closes, a new summary in another mode, and the PDF sheet with saving that never replaces a file
// unasked.
#include "app/result/pdf_export.h"
#include "app/result/pdf_sheet.h"
#include "app/result/ready_header.h"
#include "app/result/ready_view.h"
#include "app/result/recording_screen.h"
#include "app/result/result_actions.h"
#include "app/routes/routes.h"
#include "app/ui/mode_sheet.h"
#include "core/config.h"
#include "data/repo/repo_rig.h"
#include "engine/plugin_registry.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/list_row.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "plugins/fake_file_selector.h"
#include "plugins/fake_printing.h"
#include "plugins/fake_sharing.h"
#include "support/isolated_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using app::ReadyView;
using app::Recording;
using app::Repo;

namespace {

const QString kSite = QStringLiteral("https://kelvora.example.com/ru/app");
const QString kSignOff = QStringLiteral("— Келвора, kelvora.example.com");

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// bytes. Tests use it to compare a file on disk with the bytes the sharing plugin recorded, or
// with the older contents.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stops the whole run with qFatal if the file cannot be opened or is written short. A savePdf row
// that expects an existing file would otherwise check nothing.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

}  // namespace

// Each slot runs between init and cleanup, which give it a fresh RepoRig and fresh sharing,
// file-selector and printing plugins in the PluginRegistry. The helpers drive a ReadyView in three
// ways: menu entries by their data value, header buttons by their label, and overlays found on the
// navigator. Results are read from the backend rows, the request logs, the plugins' records and
// the snack texts.
class ResultActionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    // Made anew by showWindow in each test. cleanup resets it first, so no view outlives the
    // plugins it calls or the rig it reads.
    std::unique_ptr<kit::Navigator> nav_;
    // Kept as shared pointers because the registry holds them too. Tests set their outcomes
    // (textOutcome, failure, saveAnswer, cancel) and read what they recorded (texts, files, saved,
    // calls, jobs).
    std::shared_ptr<plugins::FakeSharing> sharing_;
    std::shared_ptr<plugins::FakeFileSelector> files_;
    std::shared_ptr<plugins::FakePrinting> printing_;

    // The width chooses the layout the delete test exercises: 420 for the phone and 1280 for the
    // desktop. The navigator is marked as overlay root so dialogs, sheets and snacks open inside
    // it, where overlay() and snacks() look. A QVERIFY failing here returns only from this helper.
    void showWindow(int width = 800) {
        nav_ = std::make_unique<kit::Navigator>(new kit::Page);
        nav_->resize(width, 800);
        kit::markOverlayRoot(nav_.get());
        nav_->show();
        QVERIFY(QTest::qWaitForWindowExposed(nav_.get()));
    }
    // A ready recording with its summary row (none: no row) and transcript.
    Recording seed(QJsonObject extra, std::optional<QJsonObject> summary, const QJsonArray& segments = {}) {
        // Defaults every seeded row to ready and to mode lecture; pickMode relies on lecture being
        // the marked mode. Keys in extra are inserted afterwards, so they replace the defaults.
        QJsonObject row{{"status", "ready"}, {"processed_at", "2025-03-01T10:00:00Z"}, {"mode", "lecture"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        // The rig creates the recording row and returns its map; the id read from it ties the
        // summary and segment rows to the recording.
        const Recording r = Recording::fromMap(rig_->recording(row));
        if (summary) {
            QJsonObject s = *summary;
            s.insert("recording_id", r.id);
            rig_->backend->insertRow("summaries", s);
        }
        // Numbers segments from 1 in array order and uses that number for both id and idx, so
        // three segments get ids and idx 1, 2 and 3.
        int i = 0;
        for (const auto& v : segments) {
            QJsonObject seg = v.toObject();
            seg.insert("id", ++i);
            seg.insert("idx", i);
            seg.insert("recording_id", r.id);
            rig_->backend->insertRow("segments", seg);
        }
        return r;
    }
    // The title and summary here are the start of every summaryShareText row: title, a blank line,
    // the summary.
    Recording seedPlain() { return seed({{"title", "Лекция по матанализу"}}, QJsonObject{{"summary", "Пределы и ряды."}}); }
    // The view on a page of its own, once loaded: its tabs shown and, unless told otherwise, its whole transcript in.
    ReadyView* open(const Recording& r, bool whole = true) {
        // The page owns the view through a zero-margin layout, and the navigator takes the page.
        auto* page = new kit::Page;
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(0, 0, 0, 0);
        auto* view = new ReadyView(r);
        box->addWidget(view);
        nav_->open(page);
        // Waits up to 10 s for the tabs and, when whole is set, for transcriptComplete. On timeout
        // it only warns and still returns the view, so the caller's own checks report what is
        // missing.
        if (!QTest::qWaitFor([&] { return view->tabs() != nullptr && (!whole || view->transcriptComplete()); }, 10000))
            qWarning("the view did not load");
        return view;
    }
    // Looks only inside the header's child named "actions" and matches the visible label. It
    // returns null when none matches, and callers click the result directly.
    kit::Button* action(ReadyView* view, const QString& label) const {
        for (auto* b : view->header()->findChild<QWidget*>("actions")->findChildren<kit::Button*>())
            if (b->text() == label) return b;
        return nullptr;
    }
    // Returns the texts shown by the navigator's SnackHost. Tests compare whole lists, so both the
    // order and the count of messages are checked.
    QStringList snacks() const { return kit::SnackHost::of(nav_.get())->texts(); }
    template <typename T>
    T* overlay() const {
        for (kit::Overlay* o : kit::Overlay::openIn(nav_.get()))
            if (auto* d = qobject_cast<T*>(o); d && !d->isClosing()) return d;
        return nullptr;
    }
    kit::Dialog* dialog() const { return overlay<kit::Dialog>(); }
    // Counts PATCH requests to the recordings table. A blank rename and a cancelled delete must
    // leave this count unchanged.
    int patches() const { return rig_->backend->count("PATCH", "/rest/v1/recordings"); }
    // The bool from the path comparison adds 0 or 1, so n is the number of /resummarize calls the
    // API saw.
    int resummaries() const {
        int n = 0;
        for (const auto& r : rig_->api->requests()) n += r.path == QStringLiteral("/resummarize");
        return n;
    }
    // Reads the row straight from the backend. The dereference assumes it exists; deleting only
    // sets deleted_at, so the row stays.
    std::optional<QJsonObject> row(const QString& id) const { return rig_->backend->row("recordings", id); }
    // Presses a button of the PDF sheet, opened from the action row.
    void pdfButton(ReadyView* view, const QString& name) {
        // Opens the sheet from the header button, waits for it, then clicks the icon button whose
        // objectName is template.action, for example "notes.save". QVERIFY2 names a button that is
        // not there.
        action(view, "PDF-конспект")->click();
        QTRY_VERIFY(overlay<kit::BottomSheet>());
        auto* b = overlay<kit::BottomSheet>()->findChild<kit::IconButton*>(name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }

    // Picks a mode on the sheet that the menu opens.
    void pickMode(ReadyView* view, const QString& mode) {
        // The entry is chosen by its data value "mode", not by its label.
        QVERIFY(view->menu()->triggerValue(QStringLiteral("mode")));
        QTRY_VERIFY(overlay<kit::BottomSheet>());
        kit::BottomSheet* sheet = overlay<kit::BottomSheet>();
        QCOMPARE(sheet->objectName(), QStringLiteral("modeSheet"));
        QCOMPARE(sheet->findChild<kit::TextLabel*>("title")->text(), QStringLiteral("Тип записи"));
        // The recording's own mode is the marked one.
        QVERIFY(sheet->findChild<app::ModeChip*>("mode:lecture")->isCurrent());
        auto* chip = sheet->findChild<app::ModeChip*>("mode:" + mode);
        QVERIFY2(chip, qPrintable(mode));
        chip->click();
    }

private slots:
    void initTestCase() {
        // Sets the kit's motion scale to 0 once for the whole run.
        kit::motion().scale = 0;
        // The share texts and exports built during the run read this siteUrl from the config.
        core::mutableConfig().siteUrl = kSite;
    }
    // Clears the Repo's folders, which outlive a single test, and registers new plugins before any
    // view exists to look them up.
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        Repo::folders().set({});
        sharing_ = std::make_shared<plugins::FakeSharing>();
        files_ = std::make_shared<plugins::FakeFileSelector>();
        printing_ = std::make_shared<plugins::FakePrinting>();
        engine::PluginRegistry::instance().set<plugins::Sharing>(sharing_);
        engine::PluginRegistry::instance().set<plugins::FileSelector>(files_);
        engine::PluginRegistry::instance().set<plugins::Printing>(printing_);
    }
    // The order matters: the window and its pages go first, and queued deleteLater calls are
    // flushed. Only then are the plugins unregistered and the rig reset, so no late callback
    // reaches a cleared registry or a dead backend.
    void cleanup() {
        nav_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        engine::PluginRegistry::instance().set<plugins::Sharing>(nullptr);
        engine::PluginRegistry::instance().set<plugins::FileSelector>(nullptr);
        engine::PluginRegistry::instance().set<plugins::Printing>(nullptr);
        rig_.reset();
    }

    // Checks the overflow menu's data values and labels in the same order, that the menu sits
    // among the app bar actions, and the four header buttons in order.
    void theMenuAndTheActionRow() {
        showWindow();
        ReadyView* view = open(seedPlain());
        QStringList labels, values;
        for (QAction* a : view->menu()->entries()->actions()) {
            labels << a->text();
            values << a->data().toString();
        }
        QCOMPARE(values, (QStringList{"share_sum", "share_tr", "move", "mode", "rename", "delete"}));
        QCOMPARE(labels, (QStringList{"Поделиться резюме", "Поделиться транскриптом", "Положить на полку",
                                      "Сменить тип записи", "Переименовать", "Удалить"}));
        QVERIFY(view->appBarActions().contains(view->menu()));
        QStringList row;
        for (auto* b : view->header()->findChild<QWidget*>("actions")->findChildren<kit::Button*>()) row << b->text();
        QCOMPARE(row, (QStringList{"Подготовка", "PDF-конспект", "Спикеры", "Поделиться"}));
    }

    // Expected text: the head, then each non-empty section with its heading, one "• " line per
    // item and a blank line, then the sign-off. Decisions always come before open questions. For
    // example, two decisions give head + "\n" + heading + two bullet lines + "\n\n" + sign-off.
    void summaryShareText_data() {
        QTest::addColumn<QJsonObject>("summary");
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral("Лекция по матанализу\n\nПределы и ряды.\n");
        QTest::newRow("summary alone") << QJsonObject{{"summary", "Пределы и ряды."}} << head + "\n" + kSignOff;
        QTest::newRow("two decisions")
            << QJsonObject{{"summary", "Пределы и ряды."}, {"decisions", QJsonArray{"Сдать ДЗ", "Повторить ряды"}}}
            << head + "\nРешения:\n• Сдать ДЗ\n• Повторить ряды\n\n" + kSignOff;
        QTest::newRow("open questions alone")
            << QJsonObject{{"summary", "Пределы и ряды."}, {"open_questions", QJsonArray{"Когда зачёт?"}}}
            << head + "\nОткрытые вопросы:\n• Когда зачёт?\n\n" + kSignOff;
        QTest::newRow("decisions before questions")
            << QJsonObject{{"summary", "Пределы и ряды."},
                           {"decisions", QJsonArray{"Сдать ДЗ"}},
                           {"open_questions", QJsonArray{"Когда зачёт?", "Какие билеты?"}}}
            << head + "\nРешения:\n• Сдать ДЗ\n\nОткрытые вопросы:\n• Когда зачёт?\n• Какие билеты?\n\n" + kSignOff;
        // No summary row: the share facility gets the empty text.
        QTest::newRow("no summary") << QJsonObject() << QString();
    }
    // An empty summary object in the data means no summary row is seeded.
    void summaryShareText() {
        QFETCH(QJsonObject, summary);
        QFETCH(QString, text);
        showWindow();
        const Recording r = seed({{"title", "Лекция по матанализу"}},
                                 summary.isEmpty() ? std::nullopt : std::optional<QJsonObject>(summary));
        ReadyView* view = open(r);
        QVERIFY(view->menu()->triggerValue(QStringLiteral("share_sum")));
        QTRY_COMPARE(sharing_->texts.size(), 1);
        QCOMPARE(sharing_->texts[0].text, text);
        // The share subject is the recording title in every row, including the one with no
        // summary.
        QCOMPARE(sharing_->texts[0].subject, r.title);
        // Linux has no share sheet: the text is on the clipboard, and the user is told.
        QTRY_COMPARE(snacks(), QStringList{"Скопировано"});
    }

    // With the outcome set to Shared, no snack follows. With a failure string set, the snack is
    // that string after the "Не получилось: " prefix.
    void shareButtonAndOutcomes() {
        showWindow();
        ReadyView* view = open(seedPlain());
        // The action row's "Поделиться" shares the same text; a real share sheet needs no message.
        sharing_->textOutcome = plugins::Sharing::Outcome::Shared;
        action(view, "Поделиться")->click();
        QTRY_COMPARE(sharing_->texts.size(), 1);
        // The header button shares the same text that summaryText() returns, which the menu entry
        // shares too.
        QCOMPARE(sharing_->texts[0].text, view->summaryText());
        // Lets any queued snack appear before checking that there is none.
        QCoreApplication::processEvents();
        QVERIFY(snacks().isEmpty());
        // Nothing could take it: told.
        sharing_->failure = QStringLiteral("Буфер обмена недоступен");
        action(view, "Поделиться")->click();
        QTRY_COMPARE(snacks(), QStringList{"Не получилось: Буфер обмена недоступен"});
    }

    // Consecutive segments of one speaker merge into one line, joined by a space, stamped with the
    // first start. Lines are separated by a blank line. A speaker with no entry in speaker_names
    // is written as "Спикер" and the number. Times under an hour are mm:ss and longer ones
    // h:mm:ss. For example, 65000 ms is 01:05, and 3725400 ms is 3725 s, which is 1:02:05 once the
    // 0.4 s is dropped.
    void transcriptShareText() {
        showWindow();
        const Recording r = seed({{"speaker_names", QJsonObject{{"1", "Анна"}}}}, QJsonObject{{"summary", "s"}},
                                 QJsonArray{QJsonObject{{"speaker", 2}, {"start_ms", 65000}, {"text", "Начнём"}},
                                            QJsonObject{{"speaker", 2}, {"start_ms", 67000}, {"text", "с пределов."}},
                                            QJsonObject{{"speaker", 1}, {"start_ms", 3725400}, {"text", "Вопрос."}}});
        ReadyView* view = open(r);
        QVERIFY(view->menu()->triggerValue(QStringLiteral("share_tr")));
        QTRY_COMPARE(sharing_->texts.size(), 1);
        QCOMPARE(sharing_->texts[0].text, QStringLiteral("[01:05] Спикер 2: Начнём с пределов.\n\n[1:02:05] Анна: Вопрос."));

        // Without a transcript the text is empty.
        QCOMPARE(app::transcriptShareText(r, {}), QString());
    }

    // What reads the transcript waits for its last page, asked once however often it is pressed, and sees all of
    // it: here the third speaker speaks only on the second page.
    void actionsOnTheTranscriptWaitForItsLastPage() {
        // 1199 segments alternate speakers 1 and 2, and the last one, index 1199, is speaker 3. A
        // 400 ms delay on each segments request keeps the view incomplete when the presses happen.
        showWindow();
        QJsonArray segments;
        for (int i = 0; i < 1200; ++i)
            segments.append(QJsonObject{{"speaker", i < 1199 ? 1 + i % 2 : 3}, {"start_ms", i * 1000}, {"text", "Реплика"}});
        const Recording r = seed({}, QJsonObject{{"summary", "s"}}, segments);
        rig_->backend->setDelay("/rest/v1/segments", 400);
        // Opened without waiting for the whole transcript: only the tabs are required.
        ReadyView* view = open(r, false);
        QVERIFY(view->tabs());
        QVERIFY(!view->transcriptComplete());
        // Two share presses and a speakers press arrive before the last page. The 50 ms wait shows
        // that none of them has acted yet.
        QVERIFY(view->menu()->triggerValue(QStringLiteral("share_tr")));
        QVERIFY(view->menu()->triggerValue(QStringLiteral("share_tr")));
        action(view, "Спикеры")->click();
        QTest::qWait(50);
        QVERIFY(sharing_->texts.isEmpty());
        QVERIFY(!dialog());

        QTRY_VERIFY_WITH_TIMEOUT(view->transcriptComplete(), 10000);
        QTRY_COMPARE(sharing_->texts.size(), 1);
        // Once complete, exactly one share has happened for both presses, and it was built from
        // all 1200 segments. It is the same text transcriptShareText gives for the loaded
        // segments.
        QCOMPARE(view->segments().size(), segments.size());
        QCOMPARE(sharing_->texts[0].text, app::transcriptShareText(view->recording(), view->segments()));
        QVERIFY(sharing_->texts[0].text.endsWith(QStringLiteral("Спикер 3: Реплика")));
        QTRY_VERIFY(dialog());
        // The speakers dialog offers a field for speaker 3, who exists only on the later page.
        QVERIFY(dialog()->findChild<kit::TextField*>("speaker3"));
        // A further wait confirms that the second press did not produce a second share.
        QTest::qWait(50);
        QCOMPARE(sharing_->texts.size(), 1);
    }

    // A load that fails drops what waited for its transcript: the retry loads afresh and shares nothing unasked.
    void aFailedLoadDropsWhatWaitedForTheTranscript() {
        // The first segments request fails after a 300 ms delay, so the share press lands while
        // the load is still running.
        showWindow();
        const Recording r = seed({}, QJsonObject{{"summary", "s"}},
                                 QJsonArray{QJsonObject{{"speaker", 1}, {"start_ms", 0}, {"text", "Реплика"}}});
        rig_->backend->setDelay("/rest/v1/segments", 300);
        rig_->backend->failNext("/rest/v1/segments", 1);
        auto* page = new kit::Page;
        auto* box = new QVBoxLayout(page);
        auto* view = new ReadyView(r);
        box->addWidget(view);
        nav_->open(page);
        QVERIFY(view->menu()->triggerValue(QStringLiteral("share_tr")));
        // The view shows a widget named "failure" with a "retry" button when the transcript load
        // fails.
        auto* failure = view->findChild<QWidget*>("failure");
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 10000);
        // Pressed while the failure shows, it has nothing to wait for.
        QVERIFY(view->menu()->triggerValue(QStringLiteral("share_tr")));
        // With the delay removed, the retry completes quickly. Nothing is shared afterwards,
        // because the failure dropped the earlier presses.
        rig_->backend->setDelay("/rest/v1/segments", 0);
        view->findChild<kit::Button*>("retry")->click();
        QTRY_VERIFY(view->transcriptComplete());
        QTest::qWait(50);
        QVERIFY(sharing_->texts.isEmpty());
        // Once the transcript is in, it shares at once.
        QVERIFY(view->menu()->triggerValue(QStringLiteral("share_tr")));
        QTRY_COMPARE(sharing_->texts.size(), 1);
    }

    // The field starts with the current title and takes focus, and the dialog offers only the save
    // button. Saving whitespace closes the dialog with no PATCH and leaves the title as it was. A
    // padded name is saved trimmed, with no snack.
    void renameTrimsAndRefusesBlank() {
        showWindow();
        const Recording r = seedPlain();
        ReadyView* view = open(r);
        const int before = patches();

        QVERIFY(view->menu()->triggerValue(QStringLiteral("rename")));
        QTRY_VERIFY(dialog());
        auto* field = dialog()->findChild<kit::TextField*>();
        QCOMPARE(field->text(), r.title);
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QStringList buttons;
        for (auto* b : dialog()->actions()) buttons << b->text();
        QCOMPARE(buttons, QStringList{"Сохранить"});
        field->setText("   ");
        QVERIFY(dialog()->trigger("Сохранить"));
        QTRY_VERIFY(!dialog());
        QCoreApplication::processEvents();
        QCOMPARE(patches(), before);
        QCOMPARE(row(r.id)->value("title").toString(), r.title);

        QVERIFY(view->menu()->triggerValue(QStringLiteral("rename")));
        QTRY_VERIFY(dialog());
        dialog()->findChild<kit::TextField*>()->setText("  Пределы — конспект  ");
        QVERIFY(dialog()->trigger("Сохранить"));
        QTRY_COMPARE(row(r.id)->value("title").toString(), QStringLiteral("Пределы — конспект"));
        QVERIFY(snacks().isEmpty());
    }

    // The recording screen stands on the phone window's stack, or on the desktop centre pane's stack inside the
    // window's: deleting closes that screen, on its own stack, and nothing else.
    void deleteAsksAndClosesTheScreen_data() {
        // The desktop row puts the recording under an inner Navigator inside a page on the
        // window's stack.
        QTest::addColumn<bool>("desktop");
        QTest::newRow("phone") << false;
        QTest::newRow("desktop centre pane") << true;
    }
    // In the desktop row, tabPage is the root of an inner Navigator placed beside a placeholder
    // sidebar. openRecording pushes onto the stack that holds tabPage, which is why stack->top()
    // is the screen. windowDepth records the outer stack so the test can show that deleting leaves
    // it alone.
    void deleteAsksAndClosesTheScreen() {
        QFETCH(bool, desktop);
        showWindow(desktop ? 1280 : 420);
        kit::Navigator* stack = nav_.get();
        auto* tabPage = new kit::Page;
        if (desktop) {
            auto* home = new kit::Page;
            auto* box = new QHBoxLayout(home);
            box->addWidget(new QWidget);  // the sidebar
            stack = new kit::Navigator(tabPage);
            box->addWidget(stack, 1);
            nav_->open(home);
        } else {
            nav_->open(tabPage);
        }
        const int windowDepth = nav_->depth();
        const Recording r = seedPlain();
        app::routes::openRecording(tabPage, r.id);
        auto* screen = qobject_cast<app::RecordingScreen*>(stack->top());
        QVERIFY(screen);
        QTRY_VERIFY(screen->readyView() && screen->readyView()->tabs());
        const int depth = stack->depth();

        // "Отмена" only closes the dialog.
        QVERIFY(screen->readyView()->menu()->triggerValue(QStringLiteral("delete")));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->findChild<kit::TextLabel*>()->text(), QStringLiteral("Удалить запись?"));
        // Cancelling sends no PATCH and keeps the screen on top.
        QVERIFY(dialog()->trigger("Отмена"));
        QTRY_VERIFY(!dialog());
        QCoreApplication::processEvents();
        QCOMPARE(patches(), 0);
        QCOMPARE(stack->top(), screen);

        // The QPointer becomes null when the screen object is destroyed. That shows the screen is
        // deleted, not only hidden.
        QPointer<app::RecordingScreen> shown(screen);
        QVERIFY(screen->readyView()->menu()->triggerValue(QStringLiteral("delete")));
        QTRY_VERIFY(dialog());
        QVERIFY(dialog()->trigger("Удалить"));
        // Deleting is a PATCH that sets deleted_at on the row. The screen is then popped from its
        // own stack, leaving tabPage on top and the window's depth unchanged.
        QTRY_VERIFY(!row(r.id)->value("deleted_at").isNull());
        QTRY_COMPARE(stack->depth(), depth - 1);
        QCOMPARE(stack->top(), tabPage);
        QCOMPARE(nav_->depth(), windowDepth);
        QTRY_VERIFY(!shown);
    }

    // The next recordings request fails, so the delete PATCH is sent once and fails. The screen
    // stays, and no snack is shown.
    void aFailedDeleteKeepsTheScreen() {
        showWindow();
        ReadyView* view = open(seedPlain());
        const int depth = nav_->depth();
        rig_->backend->failNext("/rest/v1/recordings", 1);
        QVERIFY(view->menu()->triggerValue(QStringLiteral("delete")));
        QTRY_VERIFY(dialog());
        QVERIFY(dialog()->trigger("Удалить"));
        QTRY_COMPARE(rig_->backend->count("PATCH", "/rest/v1/recordings"), 1);
        QTest::qWait(50);
        QCOMPARE(nav_->depth(), depth);
        QVERIFY(snacks().isEmpty());
    }

    // Picking the current mode closes the sheet without a request. Picking another mode shows a
    // waiting text naming that mode. It posts the mode and the recording id to /resummarize and
    // emits loaded once the request is done. A failed request is told as "Не получилось: "
    // followed by the reply's detail, and the view still reloads.
    void aNewSummaryInAnotherMode() {
        showWindow();
        const Recording r = seedPlain();  // a lecture
        ReadyView* view = open(r);
        // Counts loaded across both the successful request and the failed one: 1, then 2.
        QSignalSpy loaded(view, &ReadyView::loaded);

        // The current mode: nothing is asked for.
        pickMode(view, "lecture");
        QTRY_VERIFY(!overlay<kit::BottomSheet>());
        QTest::qWait(50);
        QVERIFY(!view->loading());
        QCOMPARE(resummaries(), 0);

        // The 200 ms delay keeps the view in its loading state long enough to read the waiting
        // text.
        rig_->api->setDelay("/resummarize", 200);
        pickMode(view, "seminar");
        QTRY_VERIFY(view->loading());
        QCOMPARE(view->findChild<QWidget*>("waiting")->findChild<kit::TextLabel*>()->text(),
                 QStringLiteral("Орви пересобирает итог\nкак «Семинар»…\nОбычно это меньше минуты"));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(resummaries(), 1);
        const QJsonObject body = QJsonDocument::fromJson(rig_->api->last()->body).object();
        QCOMPARE(body.value("mode").toString(), QStringLiteral("seminar"));
        // Only checks that the id appears somewhere in the serialized body, not under which key.
        QVERIFY(QJsonDocument(body).toJson().contains(r.id.toUtf8()));
        QVERIFY(snacks().isEmpty());

        // A failure is told, and the view loads again all the same.
        rig_->api->setReply("/resummarize", 500, R"({"detail":"сервер занят"})");
        pickMode(view, "meeting");
        QTRY_COMPARE(loaded.count(), 2);
        QTRY_COMPARE(snacks(), QStringList{"Не получилось: Exception: сервер занят"});
        QVERIFY(view->tabs());
    }

    // pdf() does nothing while the view is still loading, or when there is no summary row. Once
    // loaded, it opens the sheet with three templates in order (notes, cheat, full), each with
    // save, share and print. Dismissing the sheet does nothing.
    void thePdfSheetOnlyOnceTheSummaryIsLoaded() {
        showWindow();
        // Still loading: nothing opens.
        const Recording r = seedPlain();
        // The 400 ms segments delay keeps the view without tabs when pdf() is first called.
        rig_->backend->setDelay("/rest/v1/segments", 400);
        auto* page = new kit::Page;
        auto* box = new QVBoxLayout(page);
        auto* view = new ReadyView(r);
        box->addWidget(view);
        nav_->open(page);
        view->pdf();
        QCoreApplication::processEvents();
        QVERIFY(!overlay<kit::BottomSheet>());
        QTRY_VERIFY_WITH_TIMEOUT(view->tabs(), 10000);
        rig_->backend->setDelay("/rest/v1/segments", 0);

        // Loaded: the heading, the three templates in order, each with save, share and print.
        view->pdf();
        QTRY_VERIFY(overlay<kit::BottomSheet>());
        kit::BottomSheet* sheet = overlay<kit::BottomSheet>();
        QStringList texts;
        for (auto* l : sheet->findChildren<kit::TextLabel*>()) texts << l->text();
        // The label order is the heading, then each template's name followed by its description.
        QCOMPARE(texts, (QStringList{"PDF-конспект", "Конспект", "Итог, главное в цвете, задачи и даты", "Шпаргалка",
                                     "Только определения, формулы и важное — мелко, на одну страницу",
                                     "Полный — с расшифровкой", "Конспект + текст записи по спикерам"}));
        QStringList buttons;
        // Each button is recorded as objectName=toolTip. The objectName is template.action, the
        // form pdfButton looks up.
        for (auto* b : sheet->findChildren<kit::IconButton*>()) buttons << b->objectName() + "=" + b->toolTip();
        QCOMPARE(buttons, (QStringList{"notes.save=Сохранить PDF", "notes.share=Поделиться", "notes.print=Печать",
                                       "cheat.save=Сохранить PDF", "cheat.share=Поделиться", "cheat.print=Печать",
                                       "full.save=Сохранить PDF", "full.share=Поделиться", "full.print=Печать"}));
        // Dismissed: nothing happens.
        sheet->close();
        QTRY_VERIFY(!overlay<kit::BottomSheet>());
        QVERIFY(snacks().isEmpty());
        QCOMPARE(files_->saved.size(), 0);

        // A recording without a summary row never opens it.
        ReadyView* bare = open(seed({}, std::nullopt));
        bare->pdf();
        QCoreApplication::processEvents();
        QVERIFY(!overlay<kit::BottomSheet>());
    }
    // Each row gives the name the dialog returns, whether notes.pdf exists beforehand, the answer
    // to the replace question, the files expected afterwards, and which file holds the new PDF.
    // For example, "notes" gets .pdf added. Because notes.pdf then exists, the app asks first;
    // "Отмена" keeps the old bytes. A name chosen with .pdf already is not asked about again.
    void savePdf_data() {
        QTest::addColumn<QString>("chosen");   // the dialog's answer in the folder; empty: cancelled
        QTest::addColumn<bool>("existing");    // a notes.pdf is there before
        QTest::addColumn<QString>("answer");   // the label pressed in the question before replacing; empty: none asked
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("written");  // the file that holds the new PDF; empty: none
        QTest::newRow("a name without extension gets .pdf") << "notes" << false << "" << QStringList{"notes.pdf"} << "notes.pdf";
        QTest::newRow("an upper-case .PDF is kept") << "A.PDF" << false << "" << QStringList{"A.PDF"} << "A.PDF";
        QTest::newRow("the name with .pdf added exists: asked, replaced")
            << "notes" << true << "Заменить" << QStringList{"notes.pdf"} << "notes.pdf";
        QTest::newRow("the name with .pdf added exists: asked, kept")
            << "notes" << true << "Отмена" << QStringList{"notes.pdf"} << "";
        // The dialog itself asked before handing over a name that it had to replace.
        QTest::newRow("a chosen .pdf name is not asked again")
            << "notes.pdf" << true << "" << QStringList{"notes.pdf"} << "notes.pdf";
        QTest::newRow("cancelled") << "" << false << "" << QStringList{} << "";
    }
    // When chosen is empty, saveAnswer is left unset. The cancelled row expects no file, no
    // question and no "PDF сохранён" snack.
    void savePdf() {
        QFETCH(QString, chosen);
        QFETCH(bool, existing);
        QFETCH(QString, answer);
        QFETCH(QStringList, files);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const QByteArray old("the older file");
        if (existing) writeAll(dir.filePath("notes.pdf"), old);
        if (!chosen.isEmpty()) files_->saveAnswer = dir.filePath(chosen);
        showWindow();
        const Recording r = seedPlain();
        ReadyView* view = open(r);
        // The sheet closes as soon as a template button is pressed, before the file dialog opens.
        pdfButton(view, "notes.save");
        QTRY_VERIFY(!overlay<kit::BottomSheet>());
        QTRY_COMPARE(files_->saved.size(), 1);
        const plugins::SaveFileOptions& options = files_->saved[0];
        QCOMPARE(options.title, QStringLiteral("Сохранить PDF"));
        // The suggested name's file part is PdfExport::fileName for the notes template. Its folder
        // is checked in theSaveDialogStartsInTheDocumentsOrTheLastFolder.
        QCOMPARE(QFileInfo(options.suggestedName).fileName(), app::PdfExport::fileName(r, app::PdfTemplate::notes));
        QCOMPARE(options.defaultSuffix, QStringLiteral("pdf"));
        if (!answer.isEmpty()) {
            QTRY_VERIFY(dialog());
            QCOMPARE(dialog()->findChild<kit::TextLabel*>()->text(), QStringLiteral("Заменить файл?"));
            QVERIFY(dialog()->trigger(answer));
        }
        if (!written.isEmpty()) {
            QTRY_VERIFY(snacks().contains("PDF сохранён"));
            // A written file must begin with the PDF header bytes, not just exist.
            QVERIFY(readAll(dir.filePath(written)).startsWith("%PDF-"));
        } else {
            // Gives a write that should not happen time to show before the old bytes are compared.
            QTest::qWait(100);
            if (existing) QCOMPARE(readAll(dir.filePath("notes.pdf")), old);
        }
        QVERIFY(!dialog());
        // The directory listing proves that no extra file, for example "notes" without a suffix or
        // a second copy, was left beside the expected ones.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
        // Nothing but the preparation note, and the saved note when saved: a cancel is silent.
        QStringList expected{"Готовлю PDF…"};
        if (!written.isEmpty()) expected << "PDF сохранён";
        QCOMPARE(snacks(), expected);
    }

    // The answer lies under a "missing" subfolder that does not exist, so writing fails. The two
    // snacks are the preparation note and a failure. The directory stays empty, so no folder is
    // created either.
    void aFailedSaveIsToldAndLeavesNoFile() {
        QTemporaryDir dir;
        files_->saveAnswer = dir.filePath("missing/notes");
        showWindow();
        ReadyView* view = open(seedPlain());
        pdfButton(view, "full.save");
        QTRY_COMPARE(snacks().size(), 2);
        QVERIFY2(snacks().last().startsWith("Не получилось: "), qPrintable(snacks().last()));
        QVERIFY(!snacks().contains("PDF сохранён"));
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // Sharing writes the PDF to disk under the template's file name and hands over its path,
    // bytes, PDF mime type and the title as subject. The folder must not be the system temp
    // directory itself, must be a real directory rather than a symlink, and must have no group or
    // other permission bits.
    void sharePdfFromAPrivateFolder() {
        showWindow();
        const Recording r = seedPlain();
        ReadyView* view = open(r);
        pdfButton(view, "full.share");
        QTRY_COMPARE(sharing_->files.size(), 1);
        const plugins::FakeSharing::File first = sharing_->files[0];
        QCOMPARE(first.mime, QStringLiteral("application/pdf"));
        QCOMPARE(first.subject, r.title);
        QVERIFY(first.bytes.startsWith("%PDF-"));
        QCOMPARE(QFileInfo(first.path).fileName(), app::PdfExport::fileName(r, app::PdfTemplate::full));
        // A folder of its own, made for this run under a random name, that only this user may enter.
        const QFileInfo folder(QFileInfo(first.path).absolutePath());
        QVERIFY(folder.absoluteFilePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY(folder.isDir() && !folder.isSymLink());
        QCOMPARE(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());

        // Shared again: a file of its own beside the first, which the viewer may still hold.
        pdfButton(view, "full.share");
        QTRY_COMPARE(sharing_->files.size(), 2);
        QVERIFY(sharing_->files[1].path != first.path);
        QCOMPARE(QFileInfo(sharing_->files[1].path).absolutePath(), folder.absoluteFilePath());
        QCOMPARE(readAll(first.path), first.bytes);
        QCOMPARE(snacks(), (QStringList{"Готовлю PDF…", "Готовлю PDF…"}));
    }

    // The dialog starts in the documents folder, then in the folder last saved to while it is there.
    void theSaveDialogStartsInTheDocumentsOrTheLastFolder() {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        QTemporaryDir chosen;
        files_->saveAnswer = chosen.filePath("notes.pdf");
        showWindow();
        ReadyView* view = open(seedPlain());
        const auto folderOfLastDialog = [&] { return QFileInfo(files_->saved.last().suggestedName).absolutePath(); };
        pdfButton(view, "notes.save");
        QTRY_COMPARE(files_->saved.size(), 1);
        QCOMPARE(folderOfLastDialog(), QFileInfo(documents).absoluteFilePath());
        QTRY_VERIFY(snacks().contains("PDF сохранён"));
        pdfButton(view, "cheat.save");
        QTRY_COMPARE(files_->saved.size(), 2);
        QCOMPARE(folderOfLastDialog(), QFileInfo(chosen.path()).absoluteFilePath());
        QTRY_COMPARE(snacks().count("PDF сохранён"), 2);
        // The folder is gone: back to the documents.
        const QString gone = chosen.path();
        chosen.remove();
        QVERIFY(!QFileInfo::exists(gone));
        // With saveAnswer reset, the third dialog returns no file; only its suggested folder is
        // checked.
        files_->saveAnswer.reset();
        pdfButton(view, "cheat.save");
        QTRY_COMPARE(files_->saved.size(), 3);
        QCOMPARE(folderOfLastDialog(), QFileInfo(documents).absoluteFilePath());
    }

    // A document whose photos are slow to come is ready only after its page was covered, or its account signed
    // out and another signed in: it ends quietly, with no dialog and no file.
    void aLateDocumentGoesNowhere_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("another page opened over the result") << false;
        QTest::newRow("signed out, another account signed in") << true;
    }
    // The figure's key starts with the signed-in user's uid, and signing its URL is delayed by 800
    // ms. Each of a save and a share is started, then its page is covered or the account is
    // switched. The 1500 ms wait outlasts the delay. No dialog, shared file or written file may
    // follow, and no snack other than the preparation note.
    void aLateDocumentGoesNowhere() {
        QFETCH(bool, signOut);
        QTemporaryDir dir;
        files_->saveAnswer = dir.filePath("notes.pdf");
        const QString key = rig_->uid + "/slow/1.jpg";
        const QJsonArray figures{QJsonObject{{"n", 1}, {"key", key}, {"caption", "Доска"}}};
        rig_->backend->setDelay("/storage/v1/object/sign", 800);
        showWindow();
        ReadyView* view = open(seed({{"title", "Лекция"}}, QJsonObject{{"summary", "Итог."}, {"figures", figures}}));
        for (const char* button : {"notes.save", "full.share"}) {
            pdfButton(view, button);
            QTRY_VERIFY(!overlay<kit::BottomSheet>());
            if (signOut) {
                testing::run(rig_->client->auth().signOut());
                // A different address is used for each pass, chosen by the button name's first
                // letter, so each pass signs in a new account.
                rig_->signIn(QStringLiteral("bob%1@example.com").arg(button[0] == 'n' ? 1 : 2));
            } else {
                nav_->open(new kit::Page);
            }
            QTest::qWait(1500);
            // The covering page is popped, so the next pass presses a button on the result page
            // again.
            if (!signOut) nav_->pop();
        }
        QVERIFY(files_->saved.isEmpty());
        QVERIFY(sharing_->files.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        for (const QString& text : snacks()) QCOMPARE(text, QStringLiteral("Готовлю PDF…"));
    }

    // A title cut to the longest name a file may have is shared twice: the second copy's number fits as well.
    void aLongTitleIsSharedTwice() {
        showWindow();
        ReadyView* view = open(seed({{"title", QString(QStringLiteral("ж")).repeated(300)}}, QJsonObject{{"summary", "Итог."}}));
        pdfButton(view, "notes.share");
        QTRY_COMPARE(sharing_->files.size(), 1);
        pdfButton(view, "notes.share");
        QTRY_COMPARE(sharing_->files.size(), 2);
        const QString second = QFileInfo(sharing_->files[1].path).fileName();
        QVERIFY2(second.endsWith(" (2).pdf"), qPrintable(second));
        QVERIFY(second.toUtf8().size() <= 255);
        QCOMPARE(readAll(sharing_->files[1].path), sharing_->files[1].bytes);
        QCOMPARE(snacks(), (QStringList{"Готовлю PDF…", "Готовлю PDF…"}));
    }

    // Printing gets one job named after the cheat template's file name, with PDF bytes. After the
    // snacks are cleared, a cancelled print adds only the preparation note. A failed print adds
    // "Не получилось: " followed by the printer's message.
    void printPdf() {
        showWindow();
        const Recording r = seedPlain();
        ReadyView* view = open(r);
        pdfButton(view, "cheat.print");
        QTRY_COMPARE(printing_->calls, 1);
        QCOMPARE(printing_->jobs, QStringList{app::PdfExport::fileName(r, app::PdfTemplate::cheat)});
        QTRY_VERIFY(printing_->pdf.startsWith("%PDF-"));
        QCOMPARE(snacks(), QStringList{"Готовлю PDF…"});

        // Cancelled: silent. Failed: told.
        kit::SnackHost::of(nav_.get())->clear();
        printing_->cancel = true;
        pdfButton(view, "notes.print");
        QTRY_COMPARE(printing_->calls, 2);
        QTest::qWait(50);
        QCOMPARE(snacks(), QStringList{"Готовлю PDF…"});
        kit::SnackHost::of(nav_.get())->clear();
        printing_->cancel = false;
        printing_->failure = QStringLiteral("Принтер не отвечает");
        pdfButton(view, "notes.print");
        QTRY_COMPARE(snacks(), (QStringList{"Готовлю PDF…", "Не получилось: Принтер не отвечает"}));
    }
};

// The IsolatedHome lives for all of main, so every test, including the one that reads the
// documents folder, runs under it. usePreferences is called once the QApplication exists.
int main(int argc, char** argv) {
    testing::IsolatedHome home;
    QApplication app(argc, argv);
    home.usePreferences();
    ResultActionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_result_actions.moc"
