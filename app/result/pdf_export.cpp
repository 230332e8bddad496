/*
 * Builds the PDF pages of one result, either as a finished file or painted onto a caller's paged
 * device. Both paths first await gather, which loads the fonts, fetches the figure pictures and
 * freezes everything into one shared, immutable PdfContent. Painting then runs on a worker thread,
 * so the UI thread is never the one laying out pages. fileName names the file without touching the
 * content.
 */
#include "app/result/pdf_export.h"

#include "app/result/pdf_fonts.h"
#include "app/result/pdf_info.h"
#include "app/result/pdf_layout.h"
#include "app/result/pdf_plan.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/error.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace app {
namespace {

// Put into the PDF both as the writer's creator and as the document info's author and creator.
const QString kProduct = QStringLiteral("Келвора");

// The content with its pictures fetched (none for the cheat sheet).
QCoro::Task<std::shared_ptr<const PdfContent>> gather(Recording recording, Summary summary, QList<Segment> segments,
                                                     PdfTemplate tpl, std::optional<QString> shelfName) {
    // Fonts are loaded here, before any content reaches a worker thread.
    pdf::loadFonts();
    pdf::Pictures pictures;
    // The cheat sheet gets an empty Pictures, so it makes no network requests at all.
    if (tpl != PdfTemplate::cheat) pictures = co_await pdf::fetchPictures(summary.figures);
    // Held through a shared pointer to const, so the worker lambda keeps the content alive and
    // only ever reads it.
    auto content = std::make_shared<PdfContent>(PdfContent{.recording = std::move(recording),
                                                           .summary = std::move(summary),
                                                           .segments = std::move(segments),
                                                           .tpl = tpl,
                                                           .shelfName = std::move(shelfName),
                                                           .pictures = std::move(pictures),
                                                           .siteDomain = core::config().siteDomain()});
    co_return content;
}

}  // namespace

QCoro::Task<QByteArray> PdfExport::build(Recording recording, Summary summary, QList<Segment> segments,
                                         PdfTemplate tpl, std::optional<QString> shelfName) {
    const std::shared_ptr<const PdfContent> content =
        co_await gather(std::move(recording), std::move(summary), std::move(segments), tpl, std::move(shelfName));
    // Taken once on the calling thread and handed to the worker as a value.
    const QDateTime created = core::now();
    // Laid out and painted aside: a long transcript takes seconds, and the window stays live meanwhile.
    QFuture<std::optional<QByteArray>> writing = QtConcurrent::run([content, created]() -> std::optional<QByteArray> {
        const QString title = content->recording.title;
        QByteArray bytes;
        {
            // This scope ends the writer and the buffer before withInfo reads the bytes, so the
            // PDF in bytes is complete by then.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            // At 72 dots per inch, one device unit is one PDF point.
            writer.setResolution(72);
            writer.setTitle(title);
            writer.setCreator(kProduct);
            // A failed render yields nullopt, which becomes the core::Error thrown below.
            if (!pdf::render(*content, writer)) return std::nullopt;
        }
        return pdf::withInfo(bytes, {.title = title, .author = kProduct, .creator = kProduct, .created = created});
    });
    std::optional<QByteArray> bytes = co_await writing;
    if (!bytes) throw core::Error(QStringLiteral("PDF не записался"));
    co_return std::move(*bytes);
}

QCoro::Task<> PdfExport::paint(QPagedPaintDevice& device, Recording recording, Summary summary,
                               QList<Segment> segments, PdfTemplate tpl, std::optional<QString> shelfName) {
    const std::shared_ptr<const PdfContent> content =
        co_await gather(std::move(recording), std::move(summary), std::move(segments), tpl, std::move(shelfName));
    // A pointer rather than the reference, so the lambda can copy it.
    QPagedPaintDevice* target = &device;
    // The device outlives the painting: the caller awaits it.
    QFuture<bool> painting = QtConcurrent::run([content, target] { return pdf::render(*content, *target); });
    // A render that returns false is reported as an error; the device is never released here.
    if (!co_await painting) throw core::Error(QStringLiteral("Печать не началась"));
}

// Both notes and full get the "Конспект" prefix. For example, the title "Лекция" becomes "Конспект
// — Лекция", which fitFileName then fits together with ".pdf". A title that fileTitle empties
// becomes "запись".
QString PdfExport::fileName(const Recording& recording, PdfTemplate tpl) {
    const QString prefix = (tpl == PdfTemplate::cheat ? QStringLiteral("Шпаргалка") : QStringLiteral("Конспект")) +
                           QStringLiteral(" — ");
    QString title = pdf::fileTitle(recording.title);
    if (title.isEmpty()) title = QStringLiteral("запись");
    return pdf::fitFileName(prefix + title, QStringLiteral(".pdf"));
}

}  // namespace app
