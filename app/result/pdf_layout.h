#pragma once
// The pages of one result laid out in PDF points: a single flow of text lines, boxes and pictures that breaks
// across A4 pages. Laid out once, so the page count is known before the first page is painted with its footer;
// the same pages go to a PDF writer or a printer.
#include "app/data/records/models.h"
#include "app/result/pdf_export.h"
#include "app/result/pdf_figures.h"

#include <QColor>
#include <QRectF>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace app {

namespace pdf {

// Long work on the UI thread returns to the event loop after this many milliseconds.
inline constexpr int kSliceMs = 20;

// A text broken into lines for a column width, not yet placed on a page.
struct LaidText {
    std::unique_ptr<QTextLayout> layout;
    double height = 0;
    double naturalWidth = 0;
    double firstLine = 0;
};

// One turn of the transcript: the speaker's line and the chunks of what was said.
struct LaidTurn {
    LaidText head;
    std::vector<LaidText> chunks;
};

// The transcript's lines, broken before the pages are known (where they fall does not change how they break).
// Returns to the event loop every few milliseconds, so the window stays responsive and the photos' downloads go
// on meanwhile. Empty unless the template shows the transcript.
QCoro::Task<std::vector<LaidTurn>> layOutTranscript(Recording recording, QList<Segment> segments, PdfTemplate tpl);

}  // namespace pdf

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

class PdfDocument {
public:
    // Lays the content out around the transcript's lines; the faces must be loaded (pdf::loadFonts).
    PdfDocument(PdfContent content, std::vector<pdf::LaidTurn> transcript);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    [[nodiscard]] int pageCount() const { return int(pages_.size()); }
    // Every page onto the device (set to A4 without margins), scaled from points to its resolution, returning to
    // the event loop now and then. False when the device cannot be painted on.
    QCoro::Task<bool> paint(QPagedPaintDevice& device) const;
    // One page (0-based) on a painter whose units are points.
    void paintPage(QPainter& painter, int page) const;

    struct Piece {
        enum Kind { lines, box, picture } kind = lines;
        // lines: lines [from, to] of the layout, each drawn at its own position moved by offset.
        int layout = -1;
        int from = 0;
        int to = 0;
        QPointF offset;
        QColor color;
        // box and picture
        QRectF rect;
        QColor fill;
        QColor stroke;
        double radius = 0;
        QString key;
    };

private:
    friend class PdfFlow;
    PdfContent content_;
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
    std::vector<std::vector<Piece>> pages_;
};

}  // namespace app
