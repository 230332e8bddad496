#pragma once
// The document information of a finished PDF. Qt 6.4's writer has no author entry, so the entries are written
// afresh as an incremental update: a new information object, a cross-reference section for it and a trailer that
// points back to the writer's own, as any reader of the format follows them.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace app::pdf {

struct Info {
    QString title;
    QString author;
    QString creator;
    QDateTime created;
};

// The bytes with the update appended; the producer entry stays the writer's. Unchanged when they carry no
// trailer to point back to.
QByteArray withInfo(const QByteArray& pdf, const Info& info);

}  // namespace app::pdf
