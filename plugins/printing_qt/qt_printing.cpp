// Printing over Qt Print Support, as the library the printing plugin loads at its first print: the system's print
// dialog, opened without blocking over the caller's window, then the pages painted onto the chosen printer.
#include "core/error.h"
#include "plugins/printing.h"

#include <QApplication>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace {

// The application lays its pages out on A4 from the paper's corner.
void setUpPage(QPrinter& printer) {
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

class QtPrinting : public plugins::Printing {
public:
    QCoro::Task<bool> print(QWidget* parent, QString jobName,
                            std::function<void(QPagedPaintDevice& device)> paint) override {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(jobName);
        setUpPage(*printer);
        QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
        QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), owner);
        dialog->setObjectName(QStringLiteral("printDialog"));
        // The dialog borrows the printer: it lets go of it only when the dialog itself is gone.
        QObject::connect(dialog.data(), &QObject::destroyed, dialog.data(), [printer] {});
        dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog->open();
        // Not deleted on close: a dialog that deletes itself so is gone before its finished() reaches the queued
        // resumption of this coroutine, which then never comes.
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (dialog) dialog->deleteLater();
        if (result != QDialog::Accepted) co_return false;
        // The dialog may have set another paper or margins; the pages are painted for A4 without margins.
        setUpPage(*printer);
        paint(*printer);
        if (printer->printerState() == QPrinter::Error)
            throw core::Error(QStringLiteral("Не удалось напечатать «%1»").arg(jobName));
        co_return true;
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT plugins::Printing* kelvora_printing_create() { return new QtPrinting; }
