#pragma once
// The pages of one result laid out in PDF points: a single flow of text lines, boxes and pictures that breaks
// across A4 pages. Laid out once, so the page count is known before the first page is painted with its footer;
// the same pages go to a PDF writer or a printer.
#include "app/data/records/models.h"
#include "app/result/pdf_export.h"
#include "app/result/pdf_figures.h"

#include <QColor>
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QTextLayout;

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

class PdfDocument {
public:
    // Lays the content out; the faces must be loaded (pdf::loadFonts).
    explicit PdfDocument(PdfContent content);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    [[nodiscard]] int pageCount() const { return int(pages_.size()); }
    // Every page onto the device (set to A4 without margins), scaled from points to its resolution. False when
    // the device cannot be painted on.
    bool paint(QPagedPaintDevice& device) const;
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
