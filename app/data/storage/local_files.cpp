#include "app/data/storage/local_files.h"

#include "app/data/log.h"
#include "core/clock.h"
#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace app {
namespace {

QString stamp() { return QString::number(core::now().toMSecsSinceEpoch()); }

// From the file name's last dot, dot included and letters as they are; a dot in a folder name does not count.
QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString join(const QString& folder, const QString& name) { return folder + QDir::separator() + name; }

// Recordings, copies and photos are the user's alone, as the meeting profile is.
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Why a pick cannot be imported, or none when it can be read as it is.
class Refused {
public:
    explicit Refused(QString why) : why(std::move(why)) {}
    QString why;
};

// The pick opened for reading once it has been resolved to a plain file with something in it. Links are
// followed to their end; what the end is gets judged on the open file itself, and the open never waits, so a
// FIFO put in the file's place meanwhile is refused instead of blocking the worker for ever.
std::optional<QString> openPick(QFile& in, const QString& from) {
    const QFileInfo pick(from);
    const QString resolved = pick.canonicalFilePath();
    if (resolved.isEmpty()) return QStringLiteral("файл не найден");
    const QFileInfo target(resolved);
    if (target.isDir()) throw Refused(QStringLiteral("это папка"));
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(resolved).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) throw Refused(QStringLiteral("нет доступа к файлу"));
        return QString::fromLocal8Bit(::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) throw Refused(QStringLiteral("это папка"));
        throw Refused(QStringLiteral("это не обычный файл"));
    }
    if (st.st_size == 0) {
        ::close(fd);
        throw Refused(QStringLiteral("файл пустой"));
    }
    // A plain file reads the same either way; the flag only kept the open from waiting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return in.errorString();
    }
#else
    if (!target.isFile()) throw Refused(QStringLiteral("это не обычный файл"));
    if (!target.isReadable()) throw Refused(QStringLiteral("нет доступа к файлу"));
    if (target.size() == 0) throw Refused(QStringLiteral("файл пустой"));
    in.setFileName(resolved);
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
#endif
    return std::nullopt;
}

// Copies on a worker thread: an imported lecture can be gigabytes, and the UI must keep drawing meanwhile.
QCoro::Task<void> copyFile(QString from, QString to) {
    // The future lives in a variable: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<std::optional<QString>> copying = QtConcurrent::run([from, to]() -> std::optional<QString> {
        QFile file(from);
        if (file.copy(to)) return std::nullopt;
        return file.errorString();
    });
    const std::optional<QString> failure = co_await copying;
    if (failure)
        throw core::Error(QStringLiteral("Не удалось скопировать файл «%1»: %2").arg(QFileInfo(from).fileName(), *failure));
}

struct Copied {
    QString path;
    std::optional<QString> failure;
    // The pick is no file that can be imported.
    std::optional<QString> refused;
};

// The first free name of base, base_2, base_3… with the extension, created exclusively: two imports in one
// millisecond, or a file already there, never share a copy.
std::optional<QString> createUnique(QFile& file, const QString& folder, const QString& base, const QString& extension) {
    constexpr int kTries = 1000;
    for (int n = 1; n <= kTries; ++n) {
        const QString name = n == 1 ? base + extension : base + QLatin1Char('_') + QString::number(n) + extension;
        file.setFileName(join(folder, name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile)) return std::nullopt;
        if (file.exists()) continue;
        return file.errorString();
    }
    return QStringLiteral("нет свободного имени для копии");
}

// Runs on a worker thread, piece by piece, so that memory stays small however large the file; a failure removes
// what was written.
Copied copyExclusively(const QString& from, const QString& folder, const QString& base, const QString& extension,
                       const std::function<void(int)>& report) {
    constexpr qint64 kPiece = 4 * 1024 * 1024;
    QFile in;
    try {
        if (auto failure = openPick(in, from)) return {{}, failure};
    } catch (const Refused& r) {
        return {{}, std::nullopt, r.why};
    }
    QFile out;
    if (auto failure = createUnique(out, folder, base, extension)) return {{}, failure};
    const qint64 total = in.size();
    auto fail = [&out](const QString& why) {
        out.close();
        out.remove();
        return Copied{{}, why};
    };
    QByteArray piece;
    qint64 done = 0;
    int reported = -1;
    while (true) {
        piece = in.read(kPiece);
        if (piece.isEmpty()) {
            if (in.error() != QFileDevice::NoError) return fail(in.errorString());
            break;
        }
        if (out.write(piece) != piece.size()) return fail(out.errorString());
        done += piece.size();
        const int percent = total > 0 ? int(qMin<qint64>(100, done * 100 / total)) : 100;
        if (percent != reported) {
            reported = percent;
            report(percent);
        }
    }
    if (!out.flush()) return fail(out.errorString());
    out.close();
    if (out.error() != QFileDevice::NoError) return fail(out.errorString());
    return {out.fileName(), std::nullopt};
}

QString pickerTempPath() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("photo-picker"));
}

#ifdef Q_OS_WIN
constexpr auto kPathCase = Qt::CaseInsensitive;
#else
constexpr auto kPathCase = Qt::CaseSensitive;
#endif

// Judged on canonical paths, so that "..", links and a sibling such as "recordings2" cannot pass.
bool isBelow(const QString& canonicalPath, const QString& canonicalFolder) {
    if (canonicalPath.isEmpty() || canonicalFolder.isEmpty()) return false;
    return canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'), kPathCase);
}

// Whether the file lies strictly below the picker's folder.
bool isPickerCopy(const QString& canonicalSource) {
    const QString folder = pickerTempPath();
    if (folder.isEmpty()) return false;
    return isBelow(canonicalSource, QFileInfo(folder).canonicalFilePath());
}

}  // namespace

QCoro::Task<QString> LocalFiles::dir() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) throw core::Error(QStringLiteral("Не удалось найти папку документов"));
    const QString folder = QDir(documents).filePath(QStringLiteral("Kelvora/recordings"));
    if (!QDir().mkpath(folder))
        throw core::Error(QStringLiteral("Не удалось создать папку записей «%1»").arg(QDir::toNativeSeparators(folder)));
    // The user bits mirror the owner's for the one who runs the program; the rest must be the owner's alone.
    constexpr QFileDevice::Permissions kUserBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    if ((QFile::permissions(folder) & ~kUserBits) != kPrivateFolder && !QFile::setPermissions(folder, kPrivateFolder))
        qCWarning(lcStorage) << "recordings folder not made private:" << folder;
    co_return QDir::toNativeSeparators(folder);
}

QCoro::Task<> LocalFiles::tighten() {
    QString folder;
    try {
        folder = co_await dir();
    } catch (...) {
        qCWarning(lcStorage) << "recordings folder not made private:" << core::errorText(std::current_exception());
        co_return;
    }
    // Links are left alone: what they point at is not the application's to change.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& f : files) makePrivate(f.filePath());
}

void LocalFiles::makePrivate(const QString& path) {
    const QFileInfo f(path);
    if (f.isSymLink() || !f.isFile()) return;
    if (!QFile::setPermissions(path, kPrivateFile)) qCWarning(lcStorage) << "file not made private:" << path;
}

QCoro::Task<QString> LocalFiles::newRecordingPath() {
    const QString folder = co_await dir();
    co_return join(folder, QStringLiteral("rec_") + stamp() + QStringLiteral(".m4a"));
}

QCoro::Task<QString> LocalFiles::importCopy(QString source, std::function<void(int)> onProgress) {
    const QString folder = co_await dir();
    // Progress crosses from the worker as queued calls to this receiver, which lives on the UI thread until the
    // copy has ended (the worker is awaited below), so no report arrives after this call has returned; the worker
    // only points at the caller's function on this frame, never copies it.
    QObject receiver;
    const std::function<void(int)>* listener = onProgress ? &onProgress : nullptr;
    auto report = [&receiver, listener](int percent) {
        if (listener) QMetaObject::invokeMethod(&receiver, [listener, percent] { (*listener)(percent); }, Qt::QueuedConnection);
    };
    const QString base = QStringLiteral("imp_") + stamp();
    const QString extension = extensionOf(source);
    QFuture<Copied> copying = QtConcurrent::run([source, folder, base, extension, report] {
        return copyExclusively(source, folder, base, extension, report);
    });
    const Copied copied = co_await copying;
    if (copied.refused)
        throw core::Error(QStringLiteral("Нельзя импортировать «%1»: %2").arg(QFileInfo(source).fileName(), *copied.refused));
    if (copied.failure)
        throw core::Error(QStringLiteral("Не удалось скопировать файл «%1»: %2").arg(QFileInfo(source).fileName(), *copied.failure));
    co_return copied.path;
}

bool LocalFiles::exists(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return false;
    return QFileInfo(*path).isFile();
}

QCoro::Task<QStringList> LocalFiles::ownFolders() {
    QString folder;
    try {
        folder = co_await dir();
    } catch (...) {
        qCWarning(lcStorage) << "recordings folder not found:" << core::errorText(std::current_exception());
        co_return QStringList();
    }
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    co_return canonical.isEmpty() ? QStringList() : QStringList{canonical};
}

bool LocalFiles::isOwnFile(const QString& path, const QStringList& folders) {
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    if (fi.isSymLink() || !fi.isFile()) return false;
    const QString canonical = fi.canonicalFilePath();
    for (const QString& folder : folders)
        if (isBelow(canonical, folder)) return true;
    return false;
}

QString LocalPhotos::pickerTempDir() {
    const QString folder = pickerTempPath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw core::Error(QStringLiteral("Не удалось создать временную папку для фотографий"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(folder);
}

QCoro::Task<QString> LocalPhotos::savePhoto(QString source) {
    const QString folder = co_await LocalFiles::dir();
    QString extension = extensionOf(source);
    if (extension.isEmpty()) extension = QStringLiteral(".jpg");
    const QString target = join(folder, QStringLiteral("photo_") + stamp() + extension);
    co_await copyFile(source, target);
    LocalFiles::makePrivate(target);
    // Only the picker's own temporary copy goes; the copy above is already made, and a failure to delete is harmless.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    if (isPickerCopy(canonicalSource)) QFile::remove(canonicalSource);
    co_return target;
}

}  // namespace app
