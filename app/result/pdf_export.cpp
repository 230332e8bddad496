#include "app/result/pdf_export.h"

#include "core/error.h"

namespace app {

QCoro::Task<QByteArray> PdfExport::build(Recording, Summary, QList<Segment>, PdfTemplate, std::optional<QString>) {
    throw core::Error(QStringLiteral("PDF ещё не собирается"));
    co_return {};
}
QCoro::Task<> PdfExport::paint(QPagedPaintDevice&, Recording, Summary, QList<Segment>, PdfTemplate,
                               std::optional<QString>) {
    throw core::Error(QStringLiteral("PDF ещё не собирается"));
    co_return;
}
QString PdfExport::fileName(const Recording&, PdfTemplate) { return QStringLiteral("Конспект.pdf"); }
QStringList PdfExport::_chunks(const QString& text) { return {text}; }

}  // namespace app
