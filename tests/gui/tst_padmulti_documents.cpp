// Document windows: names, loading a file into a text area, placement, the active document,
// closing, and the stored appearance.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/base/Errors.h"
#include "platform/text/edit/TMemo.h"

#include <QMdiArea>
#include <QPointer>

// Some tests use a TForm4 on its own, to look at loading and presets without a frame; those about
// placement, activation and closing start the whole frame, since these depend on the client area
// and the list of documents.
class PadmultiDocumentsTest : public QObject {
    Q_OBJECT
private slots:
    void DisplayNameIsThePartAfterTheLastSeparator_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folders") << "/home/ann/notes.old.txt" << "notes.old.txt";
        QTest::newRow("no folder") << "notes" << "notes";
        // Nothing follows the last separator, so the name is empty; the folder's name is not used
        // instead.
        QTest::newRow("ends with separator") << "/home/ann/" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("backslash is no separator here") << "a\\b.txt" << "a\\b.txt";
        QTest::newRow("blanks") << "/tmp/my docs/to do" << "to do";
    }
    void DisplayNameIsThePartAfterTheLastSeparator() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(DisplayName(path), expected);
    }

    // A break is CR LF, a lone CR or a lone LF, and each becomes one CR LF.
    void LoadingMakesEveryLineBreakCrLfAndKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LF only") << QByteArray("a\nb\n") << "a\r\nb\r\n";
        QTest::newRow("CR only") << QByteArray("a\rb") << "a\r\nb";
        // LF CR is two breaks, not a pair: after b come LF and CR, giving an empty line. After c
        // the first CR stands alone and the second pairs with the LF, giving another.
        QTest::newRow("mixed, CR LF kept") << QByteArray("a\r\nb\n\rc\r\r\n") << "a\r\nb\r\n\r\nc\r\n\r\n";
        QTest::newRow("no final break added") << QByteArray("last") << "last";
        QTest::newRow("empty") << QByteArray() << "";
        // The lengths are given because a zero would otherwise end the literal. Eight bytes become
        // nine characters, as the LF gains a CR.
        QTest::newRow("zero byte and what follows") << QByteArray("ab\0cd\nef", 8) << QString::fromUtf16(u"ab\0cd\r\nef", 9);
        // These bytes are not valid UTF-8, since 0xCF would need a continuation byte after it and
        // 0xF0 is none. They are read as Windows-1251, one letter for each byte.
        QTest::newRow("Windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << QString::fromUtf8("Привет");
    }
    void LoadingMakesEveryLineBreakCrLfAndKeepsEveryByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        PresetsSandbox sandbox;
        const QString path = sandbox.Write("doc.txt", bytes);
        TForm4 document;
        document.LoadFile(path);
        QCOMPARE(QString::fromStdU16String(document.Memo1->Text()), expected);
        // Filling the text area from a file does not count as an edit.
        QVERIFY(!document.Memo1->Modified());
    }

    void ReloadingTheSameTextChangesNothing() {
        PresetsSandbox sandbox;
        const QString path = sandbox.Write("doc.txt", "one\ntwo\n");
        TForm4 document;
        document.LoadFile(path);
        // The loaded text is "one", CR LF, "two", CR LF, so 2 to 5 selects the "e" and the break
        // after it. A load that set the text again could lose this selection.
        document.Memo1->SetSel(2, 5);
        // Made after the first load, so it counts only what the second one does.
        QSignalSpy changed(document.Memo1, &dz::TMemo::Changed);
        document.LoadFile(path);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(document.Memo1->SelStart(), 2);
        QCOMPARE(document.Memo1->SelLength(), 3);
    }

    void ALoadThatFailsLeavesTheTextAsItWas_data() {
        QTest::addColumn<QString>("name");
        // 0 leaves the memo's own capacity in place.
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("message"); // %1: the full path
        QTest::newRow("missing") << "missing.txt" << 0
                                 << "Cannot open file \"%1\". No such file or directory.";
        // The file has 21 characters, 22 once its LF is CR LF, far over a capacity of 8. The text
        // already there, "kept", fits.
        QTest::newRow("too large") << "big.txt" << 8 << "Text exceeds memo capacity";
    }
    void ALoadThatFailsLeavesTheTextAsItWas() {
        QFETCH(QString, name);
        QFETCH(int, capacity);
        QFETCH(QString, message);
        PresetsSandbox sandbox;
        sandbox.Write("big.txt", "0123456789\n0123456789");
        TForm4 document;
        document.Memo1->SetText(u"kept");
        // The encoding belongs to the document's state as the text does, so a failed load must not
        // leave it changed either.
        document.Encoding = dz::TextEncoding::Windows1251;
        if (capacity)
            document.Memo1->SetCapacity(capacity);
        const QString path = sandbox.FilePath(name);
        try {
            document.LoadFile(path);
            QFAIL("the load did not fail");
        } catch (const dz::Exception& error) {
            // The message for the capacity has no %1, so the replacement leaves it as it is.
            QCOMPARE(QString::fromStdString(error.Message()), message.replace("%1", path));
        }
        QCOMPARE(document.Memo1->Text(), std::u16string(u"kept"));
        QCOMPARE(document.Encoding, dz::TextEncoding::Windows1251);
    }

    void ANewWindowIsCentredInTheClientAreaOrMaximisedLikeTheActiveOne() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* first = frame->ActiveDocument();
        QVERIFY(first->isMaximized());
        // The active window is maximised, so the new one is too.
        TForm4* second = frame->CreateDocument();
        QCOMPARE(frame->ActiveDocument(), second);
        QTRY_VERIFY(second->isMaximized());
        QCOMPARE(second->Caption(), QString("Form4"));
        QCOMPARE(second->FileName, QString("untitled"));

        // A new window copies the state of the active one, so this must be restored before the
        // third is made for that one to be placed by size.
        second->showNormal();
        const QSize client = frame->ClientArea->viewport()->size();
        QTRY_COMPARE(second->size(), QSize(432, 335));
        // Whole-number halves: in a client area of 800 by 600 the corner would be at 184, 132. The
        // third window lands on the same spot, with no cascade.
        QCOMPARE(second->pos(), QPoint((client.width() - 432) / 2, (client.height() - 335) / 2));
        TForm4* third = frame->CreateDocument();
        QVERIFY(!third->isMaximized());
        QCOMPARE(third->geometry(), second->geometry());
        QVERIFY(third->Memo1->WordWrap());
        QCOMPARE(third->Memo1->MaxLength(), 0); // only the first document is limited

        // In a frame smaller than a document window it starts at the corner.
        frame->resize(300, 250);
        QTRY_VERIFY(frame->ClientArea->viewport()->width() < 432);
        TForm4* fourth = frame->CreateDocument();
        QCOMPARE(fourth->pos(), QPoint(0, 0));
    }

    void ActiveDocumentFollowsActivationAndIsNoneWhenAllAreClosed() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* first = frame->ActiveDocument();
        TForm4* second = frame->CreateDocument();
        QCOMPARE(frame->ActiveDocument(), second);
        frame->ClientArea->setActiveSubWindow(first);
        QCOMPARE(frame->ActiveDocument(), first);
        QCOMPARE(frame->Documents(), (QList<TForm4*>{first, second}));

        // A modeless dialog being the active window does not lose the document.
        QWidget dialog;
        dialog.show();
        dialog.activateWindow();
        // Activation comes through the event loop. Without the wait the next check could run while
        // the frame was still the active window.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(frame->ActiveDocument(), first);

        // Becomes null when the window is deleted, which tells a closed window from a released
        // one. Closing takes it off the list at once; deletion follows in the event loop.
        QPointer<TForm4> closing = first;
        QVERIFY(first->close());
        QCOMPARE(frame->Documents(), QList<TForm4*>{second}); // at once, not after deletion
        QCOMPARE(frame->ActiveDocument(), second);
        QTRY_VERIFY(closing.isNull()); // released
        QVERIFY(second->close());
        QCOMPARE(frame->ActiveDocument(), nullptr);
        QVERIFY(frame->Documents().isEmpty());
    }

    void ADocumentCloseRunsItsQuestionAndARefusalKeepsIt() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* document = frame->ActiveDocument();
        int asked = 0;
        // The handler returns nothing, so it refuses by calling Abort, and returning normally
        // allows the close. The refusal must stay silent: close gives false, the window stays
        // active and visible, and no dialog appears.
        document->OnCloseQuery = [&](TForm4&) {
            ++asked;
            dz::Abort();
        };
        QVERIFY(!document->close());
        QCOMPARE(asked, 1);
        QCOMPARE(frame->ActiveDocument(), document);
        QVERIFY(document->isVisible());
        QVERIFY(dialogs.Asked.empty());

        document->OnCloseQuery = [&](TForm4&) { ++asked; };
        QPointer<TForm4> closing = document;
        QVERIFY(document->close());
        QCOMPARE(asked, 2);
        QTRY_VERIFY(closing.isNull());
    }

    void ApplyPresetsSetsColoursSizeAndAFaceNameOfAtMost31Characters_data() {
        QTest::addColumn<QByteArray>("fontName");
        QTest::addColumn<QString>("expectedFamily");
        QTest::newRow("short") << QByteArray("Liberation Mono") << "Liberation Mono";
        // 37 characters; the cut after 31 falls inside the third word and drops its "d" and all
        // that follows.
        QTest::newRow("long") << QByteArray("Abcdefghij Klmnopqrst Uvwxyzabcd Efgh")
                              << "Abcdefghij Klmnopqrst Uvwxyzabc";
        // MS Sans Serif is the face a new document's text area starts with, so an empty name
        // changes colours and size only.
        QTest::newRow("empty leaves the face") << QByteArray() << "MS Sans Serif";
    }
    void ApplyPresetsSetsColoursSizeAndAFaceNameOfAtMost31Characters() {
        QFETCH(QByteArray, fontName);
        QFETCH(QString, expectedFamily);
        PresetsSandbox sandbox;
        // A reference to the shared record, which ApplyPresets reads, so the fields must be set
        // before that call.
        dz::TPresets& presets = dz::Presets;
        presets.TextColor = 0x0000FF;
        presets.BackColor = dz::clBtnFace;
        presets.FontSize = 15;
        presets.FontName = fontName.toStdString();
        TForm4 document;
        ApplyPresets(document);
        dz::TMemo* memo = document.Memo1;
        QCOMPARE(memo->FontColor(), 0x0000FF);
        QCOMPARE(memo->Color(), dz::clBtnFace);
        QCOMPARE(memo->Font().pointSize(), 15);
        QCOMPARE(memo->Font().family(), expectedFamily);
        // The name is shortened only on its way to the window. Cutting the record itself would
        // lose the rest of the name for good.
        QCOMPARE(presets.FontName, fontName.toStdString()); // the record keeps it whole
    }
};

DADODEZ_GUI_TEST_MAIN(PadmultiDocumentsTest)

#include "tst_padmulti_documents.moc"
