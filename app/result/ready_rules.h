#pragma once
// The result view's rules that need no widget: the ask button's label, the photos still to add, and the speaker
// names as the speaker dialog reads and stores them.
#include "app/data/records/recording.h"
#include "app/data/records/transcript.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace app {

// "Спросить про урок" for lessons and tutoring, … and "Спросить про встречу" for every other mode.
QString askLabel(const QString& mode);

// The board photos taken while recording that are not uploaded yet and whose file is still on this device: only
// those can be added, so the banner offers just them.
int photosToAdd(const Recording& recording);

// The distinct speaker numbers of the transcript, ascending.
QList<int> speakerNumbers(const QList<Segment>& segments);

// The names to store: each speaker's field text trimmed, under the number's decimal text; empty fields are left
// out (the stored map is replaced as a whole, so a cleared field removes that name).
QJsonObject speakerNamesFrom(const QList<int>& speakers, const QStringList& fields);

}  // namespace app
