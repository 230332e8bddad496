#include "app/result/result_actions.h"

#include "app/data/api/api.h"
#include "app/data/modes/modes.h"
#include "app/data/records/durations.h"
#include "app/data/repo/repo.h"
#include "app/result/pdf_plan.h"
#include "app/result/ready_view.h"
#include "app/result/result_log.h"
#include "app/ui/folder_sheet.h"
#include "app/ui/mode_sheet.h"
#include "core/config.h"
#include "core/error.h"
#include "core/preferences.h"
#include "core/launch.h"
#include "kit/list_row.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "plugins/file_selector.h"
#include "plugins/printing.h"
#include "plugins/sharing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace app {

namespace {

const QString kFailed = QStringLiteral("Не получилось: ");
const QString kPdfMime = QStringLiteral("application/pdf");
const QString kPdfSuffix = QStringLiteral(".pdf");
constexpr int kPreparingMs = 2000;
const QString kSaveFolderKey = QStringLiteral("pdf.save_folder");

void tell(const QPointer<ReadyView>& view, const QString& text, int durationMs = kit::metrics::snackDefaultMs) {
    if (!view) return;
    kit::SnackArgs a;
    a.text = text;
    a.durationMs = durationMs;
    kit::showSnack(view, std::move(a));
}

QString bullets(const QStringList& items) {
    QStringList lines;
    lines.reserve(items.size());
    for (const QString& item : items) lines << QStringLiteral("• ") + item;
    return lines.join(QLatin1Char('\n'));
}

// The page a navigator holds the view on (the recording screen), in the phone window's stack or in the desktop
// centre pane's alike; whatever stands above it goes with it.
void closeHoldingPage(QWidget* view) {
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        auto* page = qobject_cast<kit::Page*>(w);
        if (!page) continue;
        if (auto* nav = qobject_cast<kit::Navigator*>(page->parentWidget())) {
            nav->popPage(page);
            return;
        }
    }
}

// The exception of a task as a value: QCoro's waitFor never returns for a task that throws.
struct Outcome {
    std::exception_ptr failure;
};
QCoro::Task<Outcome> caught(QCoro::Task<> task) {
    Outcome out;
    try {
        co_await std::move(task);
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

// The document that run(template, action) works on: what the view held when the button was pressed.
struct PdfInput {
    Recording recording;
    Summary summary;
    QList<Segment> segments;
    PdfTemplate tpl;
    std::optional<QString> shelfName;
};

// The file goes through a temporary file that replaces the target only once it is complete: a failed write never
// leaves half a PDF under the chosen name, nor destroys the file it was to replace.
void writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw core::Error(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw core::Error(error);
    }
    if (!file.commit()) throw core::Error(file.errorString());
}

// The folder a save dialog starts in: the one last saved to while it is there, else the documents folder.
QString saveFolder() {
    if (const auto last = core::Preferences::instance().string(kSaveFolderKey); last && QFileInfo(*last).isDir())
        return *last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Whether the account that started an export is still the signed-in one: a sign-out, even followed by a sign-in
// of the same user, ends it.
class AccountWatch {
public:
    AccountWatch() : uid_(Repo::signedInUid()), left_(std::make_shared<bool>(false)) {
        connection_ = QObject::connect(&Repo::account(), &AccountEvents::signedOut, &Repo::account(),
                                       [left = left_] { *left = true; });
    }
    ~AccountWatch() { QObject::disconnect(connection_); }
    AccountWatch(const AccountWatch&) = delete;
    AccountWatch& operator=(const AccountWatch&) = delete;
    [[nodiscard]] bool same() const { return !*left_ && Repo::signedInUid() == uid_; }

private:
    QString uid_;
    std::shared_ptr<bool> left_;
    QMetaObject::Connection connection_;
};

// The page that asked is still shown, to the account that asked.
bool stillAsked(const QPointer<ReadyView>& view, const AccountWatch& account) {
    return view && view->isVisible() && account.same();
}

QCoro::Task<> savePdf(QPointer<ReadyView> view, QByteArray bytes, QString name) {
    const std::shared_ptr<plugins::FileSelector> selector = plugins::fileSelector();
    if (!selector) throw core::Error(QStringLiteral("Окно сохранения недоступно"));
    plugins::SaveFileOptions options;
    options.title = QStringLiteral("Сохранить PDF");
    options.suggestedName = QDir(saveFolder()).filePath(name);
    options.types = {{QStringLiteral("PDF"), {QStringLiteral("pdf")}}};
    // The dialog adds the suffix to a typed name itself, so its own question before replacing covers the name
    // that is written.
    options.defaultSuffix = QStringLiteral("pdf");
    const std::optional<QString> chosen = co_await selector->saveFile(options);
    if (!chosen || chosen->isEmpty()) co_return;
    QString path = *chosen;
    if (!path.toLower().endsWith(kPdfSuffix)) {
        path += kPdfSuffix;
        // The dialog asked about the name without the suffix, if at all: a file under the final name is not
        // replaced without asking.
        if (QFileInfo::exists(path)) {
            if (!view) co_return;
            kit::ConfirmArgs ask;
            ask.title = QStringLiteral("Заменить файл?");
            ask.text = QStringLiteral("Файл «") + QFileInfo(path).fileName() + QStringLiteral("» уже есть. Заменить его?");
            ask.confirmText = QStringLiteral("Заменить");
            if (!co_await kit::confirm(view, ask)) co_return;
        }
    }
    writeWhole(path, bytes);
    core::Preferences::instance().set(kSaveFolderKey, QFileInfo(path).absolutePath());
    tell(view, QStringLiteral("PDF сохранён"));
}

// A folder of this run only: created exclusively under a random name that only this user may enter, and removed
// with its files when the application ends (the viewer that opens a shared file has it open by then).
QString shareFolder() {
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir || !dir->isValid()) dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelvora-pdf-XXXXXX"));
    if (!dir->isValid()) throw core::Error(QStringLiteral("Не удалось создать временную папку"));
    return dir->path();
}

// Writes the document under its own name into the share folder; a name taken by an earlier share gets a number.
QString writeShared(const QByteArray& bytes, const QString& name) {
    const QDir folder(shareFolder());
    // The name comes from the recording's title: only its last part counts, so it cannot lead out of the folder.
    QString base = QFileInfo(name).completeBaseName();
    if (base.isEmpty()) base = QStringLiteral("Конспект");
    for (int n = 1;; ++n) {
        // The number goes inside the name's limit: a title cut to fit gives up a few more letters for it.
        const QString file = folder.filePath(
            pdf::fitFileName(base, n == 1 ? kPdfSuffix : QStringLiteral(" (%1)%2").arg(n).arg(kPdfSuffix)));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(file) && n < 1000) continue;
            throw core::Error(out.errorString());
        }
        if (out.write(bytes) != bytes.size()) {
            const QString error = out.errorString();
            out.remove();
            throw core::Error(error);
        }
        out.close();
        return file;
    }
}

QCoro::Task<> sharePdf(QByteArray bytes, QString name, QString subject) {
    const std::shared_ptr<plugins::Sharing> sharing = plugins::sharing();
    if (!sharing) throw core::Error(QStringLiteral("Поделиться нечем"));
    const QString path = writeShared(bytes, name);
    co_await sharing->shareFile(path, kPdfMime, subject);
}

QCoro::Task<> printPdf(QPointer<ReadyView> view, PdfInput in, QString name) {
    const std::shared_ptr<plugins::Printing> printing = plugins::printing();
    if (!printing) throw core::Error(QStringLiteral("Печать недоступна"));
    if (!view) co_return;
    // The printer asks for its pages at once, while the export awaits its figures first: the pages are painted
    // in a local loop, from a copy of the result, so nothing of the view is needed meanwhile.
    auto pages = [in](QPagedPaintDevice& device) {
        const Outcome painted = QCoro::waitFor(
            caught(PdfExport::paint(device, in.recording, in.summary, in.segments, in.tpl, in.shelfName)));
        if (painted.failure) std::rethrow_exception(painted.failure);
    };
    // Named, not a temporary of the awaited call: GCC 12 destroys a temporary argument of an awaited coroutine
    // twice, and this one holds the recording.
    std::function<void(QPagedPaintDevice&)> paint = std::move(pages);
    co_await printing->print(view, name, std::move(paint));
}

}  // namespace

QString summaryShareText(const Recording& recording, const std::optional<Summary>& summary) {
    if (!summary) return {};
    QString out = recording.title + QStringLiteral("\n\n") + summary->summary + QLatin1Char('\n');
    if (!summary->decisions.isEmpty()) out += QStringLiteral("\nРешения:\n") + bullets(summary->decisions) + QLatin1Char('\n');
    if (!summary->openQuestions.isEmpty())
        out += QStringLiteral("\nОткрытые вопросы:\n") + bullets(summary->openQuestions) + QLatin1Char('\n');
    out += QStringLiteral("\n— Келвора, ") + core::config().siteDomain();
    return out;
}

QString transcriptShareText(const Recording& recording, const QList<Segment>& segments) {
    QStringList turns;
    for (const Turn& t : groupTurns(segments)) {
        turns << QLatin1Char('[') + fmtMs(t.startMs) + QStringLiteral("] ") + recording.speakerName(t.speaker) +
                     QStringLiteral(": ") + t.texts.join(QLatin1Char(' '));
    }
    return turns.join(QStringLiteral("\n\n"));
}

kit::MenuButton* resultMenu(ReadyView* view) {
    auto* menu = new kit::MenuButton(QStringLiteral("more_vert"), QStringLiteral("Ещё"));
    menu->setObjectName(QStringLiteral("resultMenu"));
    menu->addEntry(QStringLiteral("Поделиться резюме"), QStringLiteral("share_sum"), QStringLiteral("share"));
    menu->addEntry(QStringLiteral("Поделиться транскриптом"), QStringLiteral("share_tr"), QStringLiteral("notes"));
    menu->addEntry(QStringLiteral("Положить на полку"), QStringLiteral("move"), QStringLiteral("drive_file_move"));
    menu->addEntry(QStringLiteral("Сменить тип записи"), QStringLiteral("mode"), QStringLiteral("swap_horiz"));
    menu->addEntry(QStringLiteral("Переименовать"), QStringLiteral("rename"), QStringLiteral("edit"));
    menu->addEntry(QStringLiteral("Удалить"), QStringLiteral("delete"), QStringLiteral("delete_outline"), kit::Role::Danger);
    QPointer<ReadyView> guard(view);
    QObject::connect(menu, &kit::MenuButton::triggered, view, [guard](const QVariant& value) {
        ReadyView* v = guard.data();
        if (!v) return;
        const QString choice = value.toString();
        if (choice == QLatin1String("share_sum"))
            core::launch(v, result_actions::shareText(v, v->summaryText(), v->recording().title), {});
        else if (choice == QLatin1String("share_tr"))
            v->afterTranscript(choice, [guard] {
                if (ReadyView* w = guard.data())
                    core::launch(w, result_actions::shareText(w, w->transcriptText(), w->recording().title), {});
            });
        else if (choice == QLatin1String("move"))
            core::launch(v, showMoveSheet(v, v->recording()), {});
        else if (choice == QLatin1String("mode"))
            v->changeMode();
        else if (choice == QLatin1String("rename"))
            v->rename();
        else if (choice == QLatin1String("delete"))
            v->remove();
    });
    return menu;
}

namespace result_actions {

QCoro::Task<> shareText(QPointer<QWidget> anchor, QString text, QString subject) {
    const std::shared_ptr<plugins::Sharing> sharing = plugins::sharing();
    plugins::Sharing::Outcome outcome = plugins::Sharing::Outcome::Shared;
    try {
        if (!sharing) throw core::Error(QStringLiteral("Поделиться нечем"));
        outcome = co_await sharing->shareText(std::move(text), std::move(subject));
    } catch (...) {
        const QString error = core::errorText(std::current_exception());
        if (anchor) kit::showSnack(anchor, kFailed + error);
        co_return;
    }
    // Without a share sheet the text went to the clipboard: the user has to be told where it is.
    if (outcome == plugins::Sharing::Outcome::Copied && anchor) kit::showSnack(anchor, QStringLiteral("Скопировано"));
}

QCoro::Task<> changeMode(QPointer<ReadyView> view, QString mode) {
    if (!view || mode == view->recording().mode) co_return;
    const QString id = view->recording().id;
    view->setBusy(QStringLiteral("Орви пересобирает итог\nкак «") + modeById(mode).title +
                  QStringLiteral("»…\nОбычно это меньше минуты"));
    try {
        co_await Api::resummarize(id, mode);
    } catch (...) {
        tell(view, kFailed + core::errorText(std::current_exception()));
    }
    // Either way the view shows what the backend holds now; a new result arrives later as a new processing time.
    if (view) co_await view->reload();
}

// The board photos go up, the server makes a summary that uses them, and the view loads what it then holds; a
// failure of either step is told and the view loads all the same.
QCoro::Task<> addPhotos(QPointer<ReadyView> view) {
    if (!view) co_return;
    const Recording r = view->recording();
    view->setBusy(QStringLiteral("Орви смотрит на фото доски\nи дополняет конспект…\nОбычно это 1–2 минуты"));
    try {
        co_await Repo::uploadPhotos(r.id);
        const QString mode = r.mode == QLatin1String("auto") ? QStringLiteral("lecture") : r.mode;
        co_await Api::resummarize(r.id, mode);
    } catch (...) {
        tell(view, kFailed + core::errorText(std::current_exception()));
    }
    if (view) co_await view->reload();
}

QCoro::Task<> rename(QPointer<ReadyView> view) {
    if (!view) co_return;
    const Recording r = view->recording();
    kit::PromptArgs args;
    args.title = QStringLiteral("Название");
    args.initial = r.title;
    args.okText = QStringLiteral("Сохранить");
    args.singleAction = true;
    // A blank name closes the dialog like any other and changes nothing.
    args.allowEmpty = true;
    const std::optional<QString> text = co_await kit::prompt(view, args);
    if (!text) co_return;
    const QString title = text->trimmed();
    if (title.isEmpty()) co_return;
    try {
        co_await Repo::rename(r.id, title);
    } catch (...) {
        // Not reported: the title stays as the row has it.
        qCWarning(lcActions) << "the recording was not renamed:" << core::errorText(std::current_exception());
    }
}

QCoro::Task<> remove(QPointer<ReadyView> view) {
    if (!view) co_return;
    const QString id = view->recording().id;
    kit::ConfirmArgs ask;
    ask.title = QStringLiteral("Удалить запись?");
    ask.confirmText = QStringLiteral("Удалить");
    ask.danger = true;
    if (!co_await kit::confirm(view, ask)) co_return;
    try {
        co_await Repo::delete_(id);
    } catch (...) {
        // Not reported: the screen stays.
        qCWarning(lcActions) << "the recording was not deleted:" << core::errorText(std::current_exception());
        co_return;
    }
    if (view) closeHoldingPage(view);
}

QCoro::Task<> pdf(QPointer<ReadyView> view) {
    if (!view || !view->summary()) co_return;
    const std::optional<PdfChoice> choice = co_await askPdfChoice(view);
    if (!choice || !view) co_return;
    // The document holds the whole transcript: one still arriving is waited for.
    view->afterTranscript(QStringLiteral("pdf"), [view, choice = *choice] {
        if (view) core::launch(view, runPdf(view, choice), {});
    });
}

QCoro::Task<> runPdf(QPointer<ReadyView> view, PdfChoice choice) {
    if (!view || !view->summary()) co_return;
    tell(view, QStringLiteral("Готовлю PDF…"), kPreparingMs);
    const Recording& r = view->recording();
    std::optional<QString> shelfName;
    if (const std::optional<Folder> shelf = folderById(r.folderId)) shelfName = shelf->name;
    PdfInput in{r, *view->summary(), view->segments(), choice.tpl, shelfName};
    const QString name = PdfExport::fileName(in.recording, in.tpl);
    const AccountWatch account;
    try {
        if (choice.action == PdfAction::print) {
            if (!stillAsked(view, account)) co_return;
            co_await printPdf(view, in, name);
        } else {
            const QByteArray bytes =
                co_await PdfExport::build(in.recording, in.summary, in.segments, in.tpl, in.shelfName);
            // The document is ready long after it was asked for: it goes nowhere once its page or its account is
            // gone, so no dialog opens over another screen or in another user's session.
            if (!stillAsked(view, account)) co_return;
            if (choice.action == PdfAction::save)
                co_await savePdf(view, bytes, name);
            else
                co_await sharePdf(bytes, name, in.recording.title);
        }
    } catch (...) {
        tell(view, kFailed + core::errorText(std::current_exception()));
    }
}

}  // namespace result_actions
}  // namespace app

// The view's entry points, beside the actions they start.
namespace app {

QString ReadyView::summaryText() const { return summaryShareText(recording(), summary()); }
QString ReadyView::transcriptText() const { return transcriptShareText(recording(), segments()); }

void ReadyView::changeMode() {
    QPointer<ReadyView> self(this);
    showModeSheet(
        this,
        [self](const QString& mode) {
            if (self) core::launch(self, result_actions::changeMode(self, mode), {});
        },
        recording().mode, QStringLiteral("Тип записи"));
}

void ReadyView::addPhotos() { core::launch(this, result_actions::addPhotos(this), {}); }
void ReadyView::rename() { core::launch(this, result_actions::rename(this), {}); }
void ReadyView::remove() { core::launch(this, result_actions::remove(this), {}); }
void ReadyView::pdf() { core::launch(this, result_actions::pdf(this), {}); }

}  // namespace app
