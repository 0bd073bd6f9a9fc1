// padmulti's Print and Printer setup on the real printer object, printing to PDF files; the
// name both programs give a job.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"
#include "PadsingleFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/print/Printer.h"
#include "platform/print/PrinterTextDevice.h"
#include "platform/text/edit/TMemo.h"
#include "shared/MenuItem.h"

#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>

namespace {

// An OK in the print dialog that sends the job to a PDF file.
dz::ScriptedDialogs::PrinterAnswer PrintTo(const QString& path, int copies = 1) {
    // Path and copies are captured by value, because the answer runs after this function has
    // returned.
    return [path, copies](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setCopyCount(copies);
        return true;
    };
}

// Pages in a PDF file written by Qt (each page object is written out in plain text).
int PdfPages(const QString& path) {
    // The lookahead keeps out /Type /Pages, the node of the page tree, which would add to the
    // count; \s* accepts the key with or without a space before /Page.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    const QByteArray bytes = PresetsSandbox::Read(path);
    // Latin-1 turns each byte into exactly one character, so the compressed parts of the file
    // cannot upset the search.
    return static_cast<int>(QString::fromLatin1(bytes).count(page));
}

// The document title of a PDF file (its Info dictionary's /Title string: UTF-16 big endian
// after a byte-order mark, or single bytes), or "<none>".
QString PdfTitle(const QString& path) {
    const QByteArray bytes = PresetsSandbox::Read(path);
    qsizetype at = bytes.indexOf("/Title (");
    if (at < 0)
        return QStringLiteral("<none>");
    QByteArray raw;
    // Starts after the 8 characters of "/Title (" and stops at the first bracket that is not
    // escaped.
    for (at += 8; at < bytes.size() && bytes[at] != ')'; ++at) {
        // A backslash is dropped and the byte after it taken as it is, so "\(1\)" gives "(1)" and
        // an escaped bracket does not end the title early.
        if (bytes[at] == '\\' && at + 1 < bytes.size())
            ++at;
        raw += bytes[at];
    }
    if (!raw.startsWith("\xfe\xff"))
        return QString::fromLatin1(raw);
    QString title;
    // Starts at 2 to skip the byte-order mark and joins the bytes in pairs: 00 E9 becomes U+00E9.
    // Without the uchar casts a byte such as E9 could be negative where char is signed, and would
    // fill the upper bits with ones. An odd last byte is ignored.
    for (qsizetype i = 2; i + 1 < raw.size(); i += 2)
        title += QChar(char16_t((uchar(raw[i]) << 8) | uchar(raw[i + 1])));
    return title;
}

// Opens the text through the frame's own Open command. The scripted dialogs here last only until
// the return, and the tests set up their own after this call. The caller does not own the window
// returned, which can be deleted once it is closed.
TForm4* OpenText(TForm1& frame, const PresetsSandbox& sandbox, const QByteArray& text) {
    const QString path = sandbox.Write(QStringLiteral("doc.txt"), text);
    dz::ScriptedDialogs open;
    open.OpenAnswers = {path};
    frame.Open1->Click();
    return frame.ActiveDocument();
}

// Numbers the lines from 0 and ends each one with CR LF, the last included, so the text finishes
// with an empty line.
QByteArray ManyLines(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    return text;
}

} // namespace

class PrintTest : public QObject {
    Q_OBJECT
private slots:
    void PrintsTheActiveDocumentAndCancelPrintsNothing() {
        PresetsSandbox sandbox;
        auto frame = StartFrame();
        OpenText(*frame, sandbox, ManyLines(200));
        dz::ScriptedDialogs dialogs;
        const QString cancelled = sandbox.FilePath("cancelled.pdf");
        const QString printed = sandbox.FilePath("printed.pdf");
        // The first answer sets the PDF path on the printer before it refuses, so a job started in
        // spite of the Cancel would leave cancelled.pdf behind. The second answer serves the
        // second click.
        dialogs.PrintAnswers = {[&](QPrinter& p) { PrintTo(cancelled)(p); return false; },
                                PrintTo(printed)};
        frame->Print1->Click();
        QVERIFY(!QFile::exists(cancelled));
        frame->Print1->Click();
        QVERIFY2(dialogs.Errors().isEmpty(), qPrintable(dialogs.Errors().join('\n')));
        QVERIFY(!dz::Printer().Printing());
        QVERIFY(PdfPages(printed) >= 2); // 200 lines do not fit on one page
        QCOMPARE(dz::Printer().Current().outputFileName(), printed); // the choice stays
    }

    void EmptyDocumentPrintsOneEmptyPageAndCopiesArePrinted() {
        PresetsSandbox sandbox;
        auto frame = StartFrame(); // its first document is empty
        dz::ScriptedDialogs dialogs;
        dialogs.PrintAnswers = {PrintTo(sandbox.FilePath("empty.pdf")),
                                PrintTo(sandbox.FilePath("copies.pdf"), 3)};
        frame->Print1->Click();
        QCOMPARE(PdfPages(sandbox.FilePath("empty.pdf")), 1);
        frame->Print1->Click();
        // One empty page times three copies: the copies appear as pages of the same file.
        QCOMPARE(PdfPages(sandbox.FilePath("copies.pdf")), 3);
    }

    void PrinterThatCannotBeOpenedIsReportedAndLeavesNoJob() {
        PresetsSandbox sandbox;
        auto frame = StartFrame();
        dz::ScriptedDialogs dialogs;
        // The folders in the first path are not created, so the output file cannot be opened and
        // the job fails at its start.
        dialogs.PrintAnswers = {PrintTo(sandbox.FilePath("no/such/folder/x.pdf")),
                                PrintTo(sandbox.FilePath("after.pdf"))};
        frame->Print1->Click();
        QCOMPARE(dialogs.Errors(), QStringList{"Printer selected is not valid."});
        QVERIFY(!dz::Printer().Printing());
        frame->Print1->Click(); // the next job is not blocked by the failed one
        QCOMPARE(PdfPages(sandbox.FilePath("after.pdf")), 1);
    }

    void CommandsDuringAJobAreRefusedAndTheJobPrintsTheClosedDocumentToTheEnd() {
        PresetsSandbox sandbox;
        auto frame = StartFrame();
        // A QPointer, since the window is closed during the second job; it turns null when the
        // window is deleted, which is checked at the end.
        QPointer<TForm4> document = OpenText(*frame, sandbox, ManyLines(20000));
        dz::ScriptedDialogs dialogs;
        const QString whole = sandbox.FilePath("whole.pdf");
        dialogs.PrintAnswers = {PrintTo(whole)};
        frame->Print1->Click();
        // The undisturbed run gives the page count that the disturbed one must reach.
        const int pages = PdfPages(whole);
        QVERIFY(pages > 10);

        // While the next job runs: Print and Printer setup are confirmed, the document
        // window closes, and the job still prints every page of it.
        const QString during = sandbox.FilePath("during.pdf");
        // The second answer is for the Print click made while the job runs; no second.pdf may come
        // of it.
        dialogs.PrintAnswers = {PrintTo(during), PrintTo(sandbox.FilePath("second.pdf"))};
        dialogs.PrinterSetupAnswers = {[](QPrinter& p) {
            p.setPageOrientation(QPageLayout::Landscape);
            return true;
        }};
        bool sawJob = false;
        // Queued before the click because Click() returns only when the job is over. The timer
        // fires when the job turns the event loop, and sawJob proves that it did so in the middle
        // of the job: had it fired later, the flag would still be false at the check.
        QTimer::singleShot(0, frame.get(), [&] {
            sawJob = dz::Printer().Printing();
            frame->Print1->Click();
            frame->PrinterSetup1->Click();
            document->close();
        });
        frame->Print1->Click();
        QVERIFY(sawJob);
        QCOMPARE(dialogs.Errors(), QStringList({"Printing in progress.", "Printing in progress."}));
        QVERIFY(!QFile::exists(sandbox.FilePath("second.pdf")));
        // The refused commands must leave the shared settings alone: neither the landscape from
        // the setup answer nor the path of second.pdf may have reached the printer.
        QCOMPARE(dz::Printer().Current().pageLayout().orientation(), QPageLayout::Portrait);
        QCOMPARE(dz::Printer().Current().outputFileName(), during);
        // Retried, because the window need not be deleted at the moment it is closed.
        QTRY_VERIFY(document.isNull());
        QCOMPARE(PdfPages(during), pages);
    }

    // The print queue shows a job by the document's name: the file's name, or "untitled".
    void AJobIsNamedAfterTheDocument_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("file"); // empty: an untitled document
        QTest::addColumn<QString>("title");
        // Gives four rows, two for each program. The file name has brackets, which a PDF string
        // may escape, and accented letters outside ASCII, so both the job's title and PdfTitle's
        // decoding are put to the test.
        for (const QString program : {"padmulti", "padsingle"}) {
            QTest::newRow(qPrintable(program + ", a file")) << program << "letter (1) \u00e9t\u00e9.txt"
                                                           << "letter (1) \u00e9t\u00e9.txt";
            QTest::newRow(qPrintable(program + ", untitled")) << program << "" << "untitled";
        }
    }
    void AJobIsNamedAfterTheDocument() {
        QFETCH(QString, program);
        QFETCH(QString, file);
        QFETCH(QString, title);
        PresetsSandbox sandbox;
        const QString pdf = sandbox.FilePath("job.pdf");
        // An empty path makes both branches skip the opening step, so the document the program
        // starts with is printed.
        const QString path = file.isEmpty() ? QString() : sandbox.Write(file, "some text\r\n");
        if (program == "padmulti") {
            auto frame = StartFrame();
            dz::ScriptedDialogs dialogs;
            if (!path.isEmpty())
                frame->OpenDocument(path);
            dialogs.PrintAnswers = {PrintTo(pdf)};
            frame->Print1->Click();
            QVERIFY2(dialogs.Errors().isEmpty(), qPrintable(dialogs.Errors().join('\n')));
        } else {
            // This program's fixture brings its own scripted dialogs, so the answers and errors go
            // through single.Dialogs. The PDF lies in the outer sandbox and is still there for the
            // check after the branches.
            PadsingleSandbox single;
            auto form = single.Start();
            if (!path.isEmpty())
                form->OpenDocument(path);
            single.Dialogs.PrintAnswers = {PrintTo(pdf)};
            form->Print1->Click();
            QVERIFY2(single.Dialogs.Errors().isEmpty(), qPrintable(single.Dialogs.Errors().join('\n')));
        }
        QCOMPARE(PdfTitle(pdf), title);
    }

    void PrinterSetupOkLastsForLaterJobsAndCancelChangesNothing() {
        PresetsSandbox sandbox;
        auto frame = StartFrame();
        dz::ScriptedDialogs dialogs;
        auto landscape = [](QPrinter& p) {
            p.setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        // The first answer turns the page to landscape and then cancels. Portrait afterwards
        // therefore shows that a change was dropped, not merely that none was made.
        dialogs.PrinterSetupAnswers = {[&](QPrinter& p) { landscape(p); return false; }, landscape};
        frame->PrinterSetup1->Click();
        QCOMPARE(dz::Printer().Current().pageLayout().orientation(), QPageLayout::Portrait);
        frame->PrinterSetup1->Click();
        QCOMPARE(dz::Printer().Current().pageLayout().orientation(), QPageLayout::Landscape);
        // The print dialog opens on the chosen settings.
        QPageLayout::Orientation shown = QPageLayout::Portrait;
        // Records the orientation the dialog was given and cancels, so no job starts and no output
        // file is needed.
        dialogs.PrintAnswers = {[&](QPrinter& p) { shown = p.pageLayout().orientation(); return false; }};
        frame->Print1->Click();
        QCOMPARE(shown, QPageLayout::Landscape);
        // The setting outlasts the dialog, so portrait is put back: this test and the one with
        // commands during a job both count on starting from it.
        dz::Printer().Device().setPageOrientation(QPageLayout::Portrait);
    }

    void PrinterFontKeepsFaceAndStyleAtTheSizeInWholePoints() {
        // Serves only as the device the font is made for; nothing is printed, so it needs no
        // output file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        struct Case {
            double Points;
            int Expected;
        };
        // A whole size stays as it is, and fractions go to the nearest point: 10.6 up to 11, 10.4
        // down to 10.
        for (const Case& c : {Case{12, 12}, Case{10.6, 11}, Case{10.4, 10}}) {
            QFont font(QStringLiteral("Times New Roman"));
            font.setPointSizeF(c.Points);
            font.setBold(true);
            const QFont printed = dz::PrinterFont(font, &printer);
            QCOMPARE(printed.pointSize(), c.Expected);
            QCOMPARE(printed.family(), font.family());
            QVERIFY(printed.bold());
        }
    }
};

DADODEZ_GUI_TEST_MAIN(PrintTest)
#include "tst_print.moc"
