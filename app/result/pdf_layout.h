#pragma once
// The pages of one result laid out in PDF points: a single flow of text lines, boxes and pictures that breaks
// across A4 pages. The flow runs twice, once to count the pages for the footer and once painting each page as
// soon as it is complete, so only one page's text is held however long the recording is; the same pages go to a
// PDF writer or a printer.
#include "app/data/records/recording.h"
#include "app/data/records/summary.h"
#include "app/data/records/transcript.h"
#include "app/result/pdf_export.h"
#include "app/result/pdf_figures.h"

#include <QColor>
#include <QRectF>
#include <atomic>
#include <memory>
#include <optional>

class QPagedPaintDevice;

namespace app {

struct PdfContent {
    Recording recording;
    Summary summary;
    QList<Segment> segments;
    PdfTemplate tpl = PdfTemplate::notes;
    std::optional<QString> shelfName;
    pdf::Pictures pictures;
    // Shown in the footer beside the product name.
    QString siteDomain;
};

namespace pdf {

// Text is laid out on a device of this many dots per point: Qt sets a face at whole dots, so the half points of
// the sizes exist only on a device finer than a point.
inline constexpr double kUnit = 10;

// Lays the content out and paints every page onto device (set to A4 without margins), scaled from points to its
// resolution. Synchronous: meant for a thread of its own (painting on a PDF writer or a printer may run on any
// thread). The faces must be loaded (loadFonts). False when the device cannot be painted on or cancel was set.
bool render(const PdfContent& content, QPagedPaintDevice& device, const std::atomic<bool>* cancel = nullptr);

}  // namespace pdf
}  // namespace app
