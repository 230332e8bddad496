#pragma once
// The recordings folder and the files the application keeps in it: new recordings, imported audio copies and
// board photos. Every path is a plain text; a file created here belongs to the application.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

class LocalFiles {
public:
    LocalFiles() = delete;

    // Documents/Kelvora/recordings, created with any missing parent folders and open to the user alone (0700).
    // Throws core::Error when the documents folder is unknown or the folder cannot be created.
    static QCoro::Task<QString> dir();
    // "rec_<ms>.m4a" in the recordings folder; only the name is made, the recorder creates the file. Two calls in
    // one millisecond give the same path: callers create one recording at a time.
    static QCoro::Task<QString> newRecordingPath();
    // Copies the file into the recordings folder as "imp_<ms><extension>" off the UI thread, in pieces, and gives
    // the copy's path (mode 0600). Links are followed; the end must be a plain file with something in it, else
    // the pick is refused with "Нельзя импортировать «name»: …" (a folder, a FIFO, a device, an empty file), and
    // a FIFO is never waited on. The copy is created exclusively: when that name is taken (a second import in the same
    // millisecond), "_2", "_3"… follow the milliseconds, so no copy ever replaces another. onProgress, when given,
    // hears on the UI thread each new whole percentage copied. Throws core::Error when the copy fails, and then
    // leaves no partial copy behind.
    static QCoro::Task<QString> importCopy(QString source, std::function<void(int percent)> onProgress = {});
    // Makes the recordings folder 0700 and every plain file in it 0600, links left alone: a folder made by an
    // older version was open to every user of the machine. Never throws.
    static QCoro::Task<> tighten();
    // 0600 for a plain file of the application (not a link).
    static void makePrivate(const QString& path);
    // Whether a file is at the path; no path is false without touching the disk.
    static bool exists(const std::optional<QString>& path);

    // The folders whose files belong to the application, as canonical paths: the recordings folder, which also
    // holds the imported copies and the board photos. Empty when it cannot be found or made.
    static QCoro::Task<QStringList> ownFolders();
    // Whether the path names a plain file, not a symbolic link, whose canonical path lies strictly below one of
    // the folders ownFolders gave. Paths in rows come from the backend and are shared by every device of the
    // account, and stored entries can be edited: a file is sent or deleted on their word only when this holds.
    static bool isOwnFile(const QString& path, const QStringList& folders);
};

class LocalPhotos {
public:
    LocalPhotos() = delete;

    // Copies a picked photo into the recordings folder as "photo_<ms><extension or .jpg>" and gives its path. The
    // source is deleted afterwards only when it is the picker's own temporary copy (inside pickerTempDir());
    // a photo from anywhere else stays where it is.
    static QCoro::Task<QString> savePhoto(QString source);
    // The private per-user folder (mode 0700) into which photo picking writes its temporary copies; created on
    // demand. Throws core::Error when it cannot be created.
    static QString pickerTempDir();
};

}  // namespace app
