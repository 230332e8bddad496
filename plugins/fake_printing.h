#pragma once
// The printing plugin for tests and the screenshot tool: no dialog and no printer; unless the test cancels, the
// pages are painted into a PDF in memory (A4 without margins, like the real printer), which the test can read.
#include "core/error.h"
#include "plugins/printing.h"

#include <QBuffer>
#include <QList>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace plugins {

class FakePrinting : public Printing {
public:
    QCoro::Task<bool> print(QWidget* parent, QString jobName,
                            std::function<void(QPagedPaintDevice& device)> paint) override {
        ++calls;
        this->parent = parent;
        jobs.append(jobName);
        if (cancel) co_return false;
        if (failure) throw core::Error(*failure);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(resolution);
            writer.setTitle(jobName);
            // A4 without margins: the page's own coordinates start at the paper's corner, as on the real printer.
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            paint(writer);
        }
        pdf = buffer.data();
        co_return true;
    }

    // The user cancels the dialog: nothing is painted and print gives false.
    bool cancel = false;
    // When set (and not cancelled), printing fails with this text after the dialog, before any page is painted.
    std::optional<QString> failure;
    // Dots per inch of the device handed to paint (a printer's own is usually 600 or 1200).
    int resolution = 1200;

    int calls = 0;
    QStringList jobs;           // job names, in order
    QPointer<QWidget> parent;   // the parent of the last dialog
    QByteArray pdf;             // the pages of the last print
};

}  // namespace plugins
