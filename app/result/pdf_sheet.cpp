/*
 * Builds the bottom sheet that asks which PDF to make: a heading, then one row per entry of
 * kTemplates, each row holding one icon button per entry of kActions. Each button closes the sheet
 * with a map of its template and action stored as ints. askPdfChoice awaits the sheet's result and
 * turns that map back into a PdfChoice, reading an empty map as a close without a choice.
 */
#include "app/result/pdf_sheet.h"

#include "kit/button.h"
#include "kit/overlay.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QVariantMap>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr QMargins kContentMargins{8, 4, 8, 16};
constexpr QMargins kHeadingMargins{12, 4, 12, 8};
constexpr int kHeadingPx = 18;
constexpr QMargins kRowMargins{12, 10, 4, 10};
constexpr int kRowTextGap = 2;
constexpr int kTitleWeight = 700;

// id forms the first half of each button's object name; title and description are UTF-8 literals
// shown in the row.
struct TemplateRow {
    PdfTemplate tpl;
    const char* id;
    const char* title;
    const char* description;
};
// In the order the sheet offers them.
constexpr TemplateRow kTemplates[] = {
    {PdfTemplate::notes, "notes", "Конспект", "Итог, главное в цвете, задачи и даты"},
    {PdfTemplate::cheat, "cheat", "Шпаргалка", "Только определения, формулы и важное — мелко, на одну страницу"},
    {PdfTemplate::full, "full", "Полный — с расшифровкой", "Конспект + текст записи по спикерам"},
};

// id forms the second half of the button's object name; icon names the glyph and tooltip gives the
// hover text.
struct ActionButton {
    PdfAction action;
    const char* id;
    const char* icon;
    const char* tooltip;
};
constexpr ActionButton kActions[] = {
    {PdfAction::save, "save", "file_download", "Сохранить PDF"},
    {PdfAction::share, "share", "share", "Поделиться"},
    {PdfAction::print, "print", "print", "Печать"},
};

// Keys of the map a button closes the sheet with; askPdfChoice reads back the same two keys.
const QString kTemplateKey = QStringLiteral("template");
const QString kActionKey = QStringLiteral("action");

QWidget* templateRow(kit::BottomSheet* sheet, const TemplateRow& t) {
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(kRowMargins);
    box->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kRowTextGap);
    texts->addWidget(new kit::TextLabel(QString::fromUtf8(t.title), kit::text(kit::metrics::bodyPx, kTitleWeight)));
    texts->addWidget(new kit::TextLabel(QString::fromUtf8(t.description),
                                        kit::text(kit::metrics::smallPx, QFont::Normal, kit::Role::Muted)));
    // The texts take all spare width, so the buttons sit together at the row's right end.
    box->addLayout(texts, 1);
    for (const ActionButton& a : kActions) {
        auto* b = new kit::IconButton(QString::fromLatin1(a.icon), QString::fromUtf8(a.tooltip));
        b->setObjectName(QString::fromLatin1(t.id) + QLatin1Char('.') + QString::fromLatin1(a.id));
        b->setInk(kit::Role::AccentText);
        // The enums travel as ints in a QVariantMap, since the result is read back with toMap and
        // cast to the enums.
        QVariantMap choice{{kTemplateKey, int(t.tpl)}, {kActionKey, int(a.action)}};
        // Captured by value, so each button carries its own choice; the connection's context is
        // the sheet, so it ends with the sheet.
        QObject::connect(b, &QAbstractButton::clicked, sheet, [sheet, choice] { sheet->close(choice); });
        box->addWidget(b, 0, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace

kit::BottomSheet* openPdfSheet(QWidget* anchor) {
    auto* sheet = new kit::BottomSheet(anchor);
    sheet->setObjectName(QStringLiteral("pdfSheet"));
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(kContentMargins);
    box->setSpacing(0);
    auto* heading = new kit::TextLabel(QStringLiteral("PDF-конспект"), kit::display(kHeadingPx));
    heading->setContentsMargins(kHeadingMargins);
    box->addWidget(heading);
    for (const TemplateRow& t : kTemplates) box->addWidget(templateRow(sheet, t));
    sheet->setContent(content);
    sheet->open();
    return sheet;
}

QCoro::Task<std::optional<PdfChoice>> askPdfChoice(QWidget* anchor) {
    kit::BottomSheet* sheet = openPdfSheet(anchor);
    const QVariantMap picked = (co_await sheet->result()).toMap();
    // An empty map is how a close without a button arrives, while every button's map holds both
    // keys.
    if (picked.isEmpty()) co_return std::nullopt;
    const PdfChoice choice{PdfTemplate(picked.value(kTemplateKey).toInt()), PdfAction(picked.value(kActionKey).toInt())};
    co_return choice;
}

}  // namespace app
