#pragma once
// The import of audio and video files: each picked file becomes a recording on a shelf that is uploaded for
// processing, as if it had been recorded here.
#include "app/routes/routes.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace app {

// Asks for files (several at once) and turns each, strictly in order, into a copy in the recordings folder, a
// recording row on the target's shelf (none: no shelf) in status "uploading", and an upload that runs on by itself.
// The rows take the target's mode, else "call" for a call import, else "auto"; their source is "call" for a call
// import, else "import". Completes when every picked file has been handed over; never throws. While the context lives it is
// told the count, or, when a copy or a row fails, that failure: the import ends at that file, whose copy is
// removed, the files before it stay imported and the ones after it are left alone. A row insert without an answer
// is no refusal: that copy waits in the outbox, which sends it once, and the import ends there. A sign-out or
// another sign-in meanwhile ends the import silently, its last copy removed. A cancelled dialog says nothing.
QCoro::Task<> importAudio(QWidget* context, routes::ImportTarget target = {});

// The extensions the dialog offers, without the dot, each in lower and in upper case: the desktop's own dialog
// matches its patterns with case.
QStringList importExtensions();

// From this size on, a copy shows how far it has come, in a bar with this text.
inline constexpr qint64 kImportProgressFrom = 100LL * 1024 * 1024;
QString importProgressText(const QString& fileName, int percent);

}  // namespace app
