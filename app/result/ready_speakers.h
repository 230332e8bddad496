#pragma once
// Naming the speakers of a recording: a dialog with one field per speaker of the transcript, stored as a whole.
#include "app/data/records/recording.h"
#include "app/data/records/transcript.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace app {

// Shows the dialog over the anchor's view (or, without a transcript, says so) and stores the names on consent.
// Every outcome is told in a snack bar while the anchor is shown.
QCoro::Task<> editSpeakers(QPointer<QWidget> anchor, Recording recording, QList<Segment> segments);

}  // namespace app
