#include "app/library/import_audio.h"

#include "app/data/delivery/outbox.h"
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/local_files.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/snack.h"
#include "plugins/file_selector.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

namespace app {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcImport, "kelvora.import", QtCriticalMsg)

const char* const kExtensions[] = {"m4a", "mp3", "wav", "ogg", "oga", "opus", "aac", "flac",
                                   "amr", "3gp", "wma", "mp4", "mov", "webm", "mkv"};

// The bar that follows a large copy; it goes when the copy ends, however it ends.
class CopyProgress {
public:
    CopyProgress(QWidget* context, const QString& source) {
        const QFileInfo file(source);
        if (!context || file.size() < kImportProgressFrom) return;
        name_ = file.fileName();
        kit::SnackArgs a;
        a.text = importProgressText(name_, 0);
        a.persistent = true;
        bar_ = kit::showSnack(context, a);
    }
    ~CopyProgress() {
        if (bar_) bar_->dismiss();
    }
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    // Called on the UI thread as the copy goes on.
    std::function<void(int)> listener() {
        if (!bar_) return {};
        return [bar = bar_, name = name_](int percent) {
            if (bar) bar->setText(importProgressText(name, percent));
        };
    }

private:
    QPointer<kit::SnackBar> bar_;
    QString name_;
};

}  // namespace

QString importProgressText(const QString& fileName, int percent) {
    // The number and its sign stay on one line.
    return QStringLiteral("Копирую «%1»: %2\u00A0%").arg(fileName, QString::number(percent));
}

QStringList importExtensions() {
    QStringList out;
    for (const char* e : kExtensions) out << QString::fromLatin1(e);
    for (const char* e : kExtensions) out << QString::fromLatin1(e).toUpper();
    return out;
}

QCoro::Task<> importAudio(QWidget* context, routes::ImportTarget target) {
    const bool call = target.kind == routes::ImportKind::Call;
    // The files belong to the account that picked them: once another one (or none) is signed in, nothing more
    // is filed and nothing is said.
    const AccountScope scope;
    QPointer<QWidget> ctx(context);
    auto tell = [&ctx, &scope](const QString& text) {
        if (ctx && scope.holds()) kit::showSnack(ctx, text);
    };
    const std::shared_ptr<plugins::FileSelector> selector = plugins::fileSelector();
    if (!selector) {
        qCWarning(lcImport) << "no file selection on this platform";
        co_return;
    }
    plugins::OpenFileOptions options;
    options.multiple = true;
    options.types = {{QStringLiteral("Аудио и видео"), importExtensions()}};
    std::optional<QStringList> picked;
    try {
        picked = co_await selector->openFiles(options);
    } catch (...) {
        tell(QStringLiteral("Не получилось: ") + core::errorText(std::current_exception()));
        co_return;
    }
    if (!picked || picked->isEmpty()) co_return;
    if (!scope.holds() || scope.uid().isEmpty()) {
        qCInfo(lcImport) << "the account changed while the files were picked: nothing imported";
        co_return;
    }

    const QString rowMode = target.mode ? *target.mode : (call ? QStringLiteral("call") : QStringLiteral("auto"));
    const QString source = call ? QStringLiteral("call") : QStringLiteral("import");
    for (const QString& path : *picked) {
        QString copy;
        try {
            CopyProgress progress(ctx, path);
            copy = co_await LocalFiles::importCopy(path, progress.listener());
        } catch (...) {
            tell(QStringLiteral("Не получилось: ") + core::errorText(std::current_exception()));
            co_return;
        }
        if (!scope.holds()) {
            if (!QFile::remove(copy)) qCWarning(lcImport) << "the copy of a signed-out account stays:" << copy;
            qCInfo(lcImport) << "the account changed during the copy: nothing imported";
            co_return;
        }
        // Chosen here: an insert that gets no answer may still be carried out, and its retry must meet that row.
        const QString rowId = Repo::newRowId();
        QString id;
        std::exception_ptr failure;
        try {
            id = co_await Repo::createRecording(target.folderId, copy, rowMode, source, std::nullopt, {}, std::nullopt,
                                                std::nullopt, rowId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && Repo::isRefusal(failure)) {
            // Refused: no row was made, and nothing would ever send or delete a copy without one.
            if (!QFile::remove(copy)) qCWarning(lcImport) << "the orphan copy stays:" << copy;
            tell(QStringLiteral("Не получилось: ") + core::errorText(failure));
            co_return;
        }
        if (failure) {
            // No answer: the row may exist. The copy waits in the outbox for its account, which sends it once.
            qCWarning(lcImport) << "no answer to the row of" << QFileInfo(copy).fileName() << "so it waits in the outbox:"
                                << core::errorText(failure);
            Outbox::keepCopy(copy, target.folderId, rowMode, source, rowId, scope.uid());
            tell(OutboxQueued(copy).message());
            co_return;
        }
        // Made in the old account after it signed out: its upload resumes when that account is back here.
        if (!scope.holds()) co_return;
        // It runs on by itself; its failures live in the upload state, which the recording's tile shows.
        core::launch(Uploader::start(id, copy));
    }
    tell(QStringLiteral("Добавлено файлов: %1. Орви уже обрабатывает их.").arg(picked->size()));
}

}  // namespace app
