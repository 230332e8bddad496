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

namespace app {
namespace {

const QString kProduct = QStringLiteral("Келвора");
// Linux refuses longer names (NAME_MAX counts bytes, not characters).
constexpr qsizetype kMaxNameBytes = 255;

QCoro::Task<std::unique_ptr<PdfDocument>> layOut(Recording recording, Summary summary, QList<Segment> segments,
                                                 PdfTemplate tpl, std::optional<QString> shelfName) {
    pdf::loadFonts();
    pdf::Pictures pictures;
    if (tpl != PdfTemplate::cheat) pictures = co_await pdf::fetchPictures(summary.figures);
    co_return std::make_unique<PdfDocument>(PdfContent{.recording = std::move(recording),
                                                       .summary = std::move(summary),
                                                       .segments = std::move(segments),
                                                       .tpl = tpl,
                                                       .shelfName = std::move(shelfName),
                                                       .pictures = std::move(pictures),
                                                       .siteDomain = core::config().siteDomain()});
}

}  // namespace

QCoro::Task<QByteArray> PdfExport::build(Recording recording, Summary summary, QList<Segment> segments,
                                         PdfTemplate tpl, std::optional<QString> shelfName) {
    const QString title = recording.title;
    const std::unique_ptr<PdfDocument> doc =
        co_await layOut(std::move(recording), std::move(summary), std::move(segments), tpl, std::move(shelfName));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        writer.setTitle(title);
        writer.setCreator(kProduct);
        if (!doc->paint(writer)) throw core::Error(QStringLiteral("PDF не записался"));
    }
    co_return pdf::withInfo(bytes, {.title = title, .author = kProduct, .creator = kProduct, .created = core::now()});
}

QCoro::Task<> PdfExport::paint(QPagedPaintDevice& device, Recording recording, Summary summary,
                               QList<Segment> segments, PdfTemplate tpl, std::optional<QString> shelfName) {
    const std::unique_ptr<PdfDocument> doc =
        co_await layOut(std::move(recording), std::move(summary), std::move(segments), tpl, std::move(shelfName));
    if (!doc->paint(device)) throw core::Error(QStringLiteral("Печать не началась"));
}

QString PdfExport::fileName(const Recording& recording, PdfTemplate tpl) {
    const QString prefix = (tpl == PdfTemplate::cheat ? QStringLiteral("Шпаргалка") : QStringLiteral("Конспект")) +
                           QStringLiteral(" — ");
    const QString suffix = QStringLiteral(".pdf");
    QString title = pdf::fileTitle(recording.title);
    const qsizetype room = kMaxNameBytes - prefix.toUtf8().size() - suffix.toUtf8().size();
    if (title.toUtf8().size() > room) {
        // Cut at a whole character, never inside a surrogate pair.
        qsizetype bytes = 0, end = 0;
        while (end < title.size()) {
            const qsizetype step = title.at(end).isHighSurrogate() && end + 1 < title.size() ? 2 : 1;
            const qsizetype size = title.mid(end, step).toUtf8().size();
            if (bytes + size > room) break;
            bytes += size;
            end += step;
        }
        title = title.left(end).trimmed();
    }
    if (title.isEmpty()) title = QStringLiteral("запись");
    return prefix + title + suffix;
}

QStringList PdfExport::_chunks(const QString& text) { return pdf::chunks(text); }

}  // namespace app
