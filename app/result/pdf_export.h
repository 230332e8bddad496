#pragma once
// The PDF of one result in three templates, painted by the application itself: the same pages go to a PDF file
// or, for printing, to any paged device.
#include "app/data/records/recording.h"
#include "app/data/records/summary.h"
#include "app/data/records/transcript.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QPagedPaintDevice;

namespace app {

enum class PdfTemplate { notes, cheat, full };

class PdfExport {
public:
    // The finished PDF. Fetches the figures first (not for the cheat sheet); fails (core::Error) when a font file
    // cannot be read.
    static QCoro::Task<QByteArray> build(Recording recording, Summary summary, QList<Segment> segments,
                                         PdfTemplate tpl, std::optional<QString> shelfName);
    // The same pages painted onto device (a printer set to A4 without margins); fetches like build.
    static QCoro::Task<> paint(QPagedPaintDevice& device, Recording recording, Summary summary,
                               QList<Segment> segments, PdfTemplate tpl, std::optional<QString> shelfName);
    // The file name, ".pdf" included.
    static QString fileName(const Recording& recording, PdfTemplate tpl);
};

}  // namespace app
