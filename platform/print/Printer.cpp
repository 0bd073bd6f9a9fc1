#include "platform/print/Printer.h"

#include "platform/base/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinterInfo>

namespace dz {

namespace {

// The file "Print to File" writes when nothing else was chosen.
QString DefaultOutputFile() { return QDir::home().filePath(QStringLiteral("print.pdf")); }

} // namespace

TPrinter::TPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // Without a default printer of the system's, printing goes to a PDF file (the user may
    // still choose another of the system's printers in the dialogs).
    if (QPrinterInfo::defaultPrinter().isNull())
        printer_->setOutputFormat(QPrinter::PdfFormat);
    if (printer_->outputFileName().isEmpty() && printer_->outputFormat() == QPrinter::PdfFormat)
        printer_->setOutputFileName(DefaultOutputFile());
}

TPrinter::~TPrinter() {
    if (printing_)
        Abort();
}

std::unique_ptr<QPrinter> TPrinter::CopySettings() const {
    auto copy = std::make_unique<QPrinter>(QPrinter::HighResolution);
    CopyPrinterSettings(*printer_, *copy);
    return copy;
}

void TPrinter::ApplySettings(const QPrinter& chosen) {
    if (printing_)
        throw EPrinter("Printing in progress");
    CopyPrinterSettings(chosen, *printer_);
}

void TPrinter::BeginDoc(const QString& title) {
    if (printing_)
        throw EPrinter("Printing in progress");
    printer_->setDocName(title);
    if (!painter_.begin(printer_.get()))
        throw EPrinter("Printer selected is not valid");
    printing_ = true;
}

void TPrinter::NewPage() {
    if (printing_)
        printer_->newPage();
}

void TPrinter::EndDoc() {
    if (!printing_)
        return;
    printing_ = false;
    painter_.end();
}

void TPrinter::Abort() {
    if (!printing_)
        return;
    printing_ = false;
    printer_->abort();
    painter_.end();
}

void CopyPrinterSettings(const QPrinter& from, QPrinter& to) {
    if (from.outputFormat() == QPrinter::PdfFormat) {
        to.setOutputFormat(QPrinter::PdfFormat);
        to.setOutputFileName(from.outputFileName());
    } else {
        to.setOutputFormat(QPrinter::NativeFormat);
        to.setPrinterName(from.printerName());
        to.setOutputFileName(QString());
    }
    to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
}

namespace {
TPrinter* printerObject = nullptr;
void DestroyPrinter() {
    delete printerObject;
    printerObject = nullptr;
}
} // namespace

TPrinter& Printer() {
    // Created on first use and gone with the application object, before Qt's print
    // support is torn down.
    if (!printerObject) {
        printerObject = new TPrinter;
        qAddPostRoutine(DestroyPrinter);
    }
    return *printerObject;
}

} // namespace dz
