#pragma once
// The shelf pieces that many screens share: a loaded shelf by id, the prompt for a new shelf's name, and the
// sheet that puts a recording on a shelf, in the inbox or on a new shelf.
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace app {

// The first loaded shelf with the id; none for no id, for the selector's own values ("all", "inbox", "fav") and
// for a shelf that is not loaded. Never loads shelves.
std::optional<Folder> folderById(const std::optional<QString>& id);

// Asks for a new shelf's name on the context's view; the name trimmed, or none when it is blank or the dialog
// is closed without it. Enter in the field does nothing. Creates nothing.
QCoro::Task<std::optional<QString>> askFolderName(QWidget* context);

// Shows the move sheet for the recording (loading the shelves first when none are loaded) and completes once
// the sheet is closed and the chosen move, if any, has been made. Failures are silent: the lists follow the
// live recordings stream, so the recording simply stays where the backend has it. Once the context is gone,
// nothing more is shown.
QCoro::Task<> showMoveSheet(QPointer<QWidget> context, Recording recording);

}  // namespace app
