#pragma once
// The sheet on which the PDF of a result is asked for: one row per template, each with a button to save, to share
// and to print.
#include "app/result/pdf_export.h"

#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace kit { class BottomSheet; }

namespace app {

enum class PdfAction { save, share, print };

struct PdfChoice {
    PdfTemplate tpl = PdfTemplate::notes;
    PdfAction action = PdfAction::save;
};

// Opens the sheet over the anchor's view. A button closes it with its template and action; closing it any other
// way gives nothing. The buttons are named "<template>.<action>" ("cheat.print") for tests.
kit::BottomSheet* openPdfSheet(QWidget* anchor);
QCoro::Task<std::optional<PdfChoice>> askPdfChoice(QWidget* anchor);

}  // namespace app
