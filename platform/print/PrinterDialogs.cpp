/*
 * Lets the user change a printer's settings in one of two modal dialogs and reports whether OK was
 * pressed. Printing uses Qt's own dialog, which works on the given printer directly. Setup uses a
 * form built here: its constructor reads the printer into widgets, a change of printer refills the
 * paper list, and only after OK does Apply write the widgets back, so Cancel leaves the printer as
 * it was. Throughout the form, an empty name stored with a list entry stands for the PDF file.
 */
#include "platform/print/PrinterDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dz {

bool RunPrintDialog(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    // "Print to File" stays a printer of the list; the whole document is printed, never a
    // range, a selection or the current page.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    // Qt lays the range choices out before the options above are set and leaves them
    // enabled; they stay greyed here.
    if (auto* range = dialog.findChild<QWidget*>(QStringLiteral("gbPrintRange")))
        range->setEnabled(false);
    return dialog.exec() == QDialog::Accepted;
}

namespace {

// The printer setup form: printer (the PDF file printer among them), paper, orientation.
class PrinterSetupForm : public QDialog {
public:
    PrinterSetupForm(QWidget* parent, const QPrinter& printer) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Printer setup"));
        auto* form = new QFormLayout;
        printers_ = new QComboBox;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            printers_->addItem(name, name);
        // Added last and with empty data: the constructor finds this entry at count() - 1, and
        // ToFile and Apply know it by the empty name.
        printers_->addItem(QStringLiteral("Print to File (PDF)"), QString());
        form->addRow(QStringLiteral("&Name:"), printers_);

        file_ = new QLineEdit(printer.outputFileName());
        file_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
        auto* browse = new QPushButton(QStringLiteral("..."));
        browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3);
        auto* fileRow = new QHBoxLayout;
        fileRow->addWidget(file_);
        fileRow->addWidget(browse);
        auto* fileLabel = new QLabel(QStringLiteral("&File:"));
        fileLabel->setBuddy(file_); // a row of two widgets gets no buddy of its own
        form->addRow(fileLabel, fileRow);

        paper_ = new QComboBox;
        form->addRow(QStringLiteral("Paper &size:"), paper_);

        // The two buttons share a parent and so exclude each other; Apply needs to ask only this
        // one, as unchecked means landscape.
        portrait_ = new QRadioButton(QStringLiteral("&Portrait"));
        auto* landscape = new QRadioButton(QStringLiteral("&Landscape"));
        auto* orientationRow = new QHBoxLayout;
        orientationRow->addWidget(portrait_);
        orientationRow->addWidget(landscape);
        form->addRow(QStringLiteral("Orientation:"), orientationRow);
        (printer.pageLayout().orientation() == QPageLayout::Landscape ? landscape : portrait_)
            ->setChecked(true);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Adding the form to the dialog's own layout makes the dialog the parent of the widgets
        // created above, which it then deletes.
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);

        const int current = printer.outputFormat() == QPrinter::PdfFormat
                                ? printers_->count() - 1
                                : printers_->findData(printer.printerName());
        // findData gives -1 for a printer that is not in the list; the PDF entry is then selected.
        // With two system printers that is index 2.
        printers_->setCurrentIndex(current < 0 ? printers_->count() - 1 : current);
        currentPaper_ = printer.pageLayout().pageSize();
        FillPapers();

        // Connected only after the first fill, since adding and selecting entries above also
        // changes the index, at a time when there is no paper to read back.
        connect(printers_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            // Read before FillPapers clears the list, so that the chosen paper carries over to the
            // next printer if it has it.
            currentPaper_ = paper_->currentData().value<QPageSize>();
            FillPapers();
        });
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString name = QFileDialog::getSaveFileName(
                this, QStringLiteral("Print to File"), file_->text(),
                QStringLiteral("PDF files (*.pdf)"), nullptr, QFileDialog::DontUseNativeDialog);
            // A cancelled file dialog returns an empty name, which leaves the earlier one in
            // place.
            if (!name.isEmpty())
                file_->setText(name);
        });
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    void Apply(QPrinter& printer) const {
        const QString name = printers_->currentData().toString();
        if (name.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file_->text());
        } else {
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setPrinterName(name);
            printer.setOutputFileName(QString());
        }
        // Set after the printer, because the papers offered are the ones listed for that printer.
        printer.setPageSize(paper_->currentData().value<QPageSize>());
        printer.setPageOrientation(portrait_->isChecked() ? QPageLayout::Portrait
                                                          : QPageLayout::Landscape);
    }

private:
    bool ToFile() const { return printers_->currentData().toString().isEmpty(); }

    void FillPapers() {
        QList<QPageSize> sizes;
        if (!ToFile())
            sizes = QPrinterInfo::printerInfo(printers_->currentData().toString()).supportedPageSizes();
        // Reached for the PDF file, and also for a system printer that reports no sizes, so the
        // paper list is never empty.
        if (sizes.isEmpty()) {
            for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
                                             QPageSize::A3, QPageSize::A5, QPageSize::B5,
                                             QPageSize::Executive})
                sizes << QPageSize(id);
        }
        paper_->clear();
        for (const QPageSize& size : sizes)
            paper_->addItem(size.name(), QVariant::fromValue(size));
        // Sizes are compared by dimensions, not by name. In the list above, Letter gives index 1;
        // a paper without an equivalent falls back to index 0, and the next change of printer then
        // carries that first paper over.
        int index = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            if (sizes[i].isEquivalentTo(currentPaper_))
                index = i;
        }
        paper_->setCurrentIndex(index);
        file_->setEnabled(ToFile());
    }

    QComboBox* printers_;
    QLineEdit* file_;
    QComboBox* paper_;
    QRadioButton* portrait_;
    // The paper FillPapers tries to select again; set it before each call.
    QPageSize currentPaper_;
};

} // namespace

bool RunPrinterSetupDialog(QWidget* parent, QPrinter& printer) {
    PrinterSetupForm form(parent, printer);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.Apply(printer);
    return true;
}

} // namespace dz
