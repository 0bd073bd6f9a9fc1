// padmulti's file commands: Create, Open, Save, Save as, and the save question asked before
// a modified document is discarded.

#include "tests/support/WriteFault.h"
#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"
#include "PadsingleFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/base/Errors.h"
#include "platform/files/FileIO.h"
#include "platform/files/FileIOPaths.h"
#include "platform/text/edit/TMemo.h"
#include "shared/MenuItem.h"

#include <QDir>
#include <algorithm>
#include <dirent.h>
#include <QMdiArea>
#include <QPointer>
#include <QApplication>

using dz::TModalResult;

namespace {

// Puts the caret at the end of the text and inserts there, so the text is appended: "o" becomes
// "o1". The check makes sure that the memo counts as modified, which the save and close tests
// depend on; when it fails it returns only from this helper.
void Type(TForm4* document, const std::u16string& text) {
    document->Memo1->SetSel(document->Memo1->TextLength(), -1);
    document->Memo1->ReplaceSel(text, true);
    QVERIFY(document->Memo1->Modified());
}

// Asked logs every kind of dialog in the order shown, so the save questions are picked out by
// their kind and keep that order.
QStringList ConfirmTexts(const dz::ScriptedDialogs& dialogs) {
    QStringList texts;
    for (const auto& asked : dialogs.Asked)
        if (asked.Kind == "confirm")
            texts << asked.Text;
    return texts;
}

// Records which document is in front when the save question is asked.
class WatchingDialogs : public dz::ScriptedDialogs {
public:
    // Takes a reference to the caller's pointer, because the dialogs are made before the frame
    // exists. The pointer is null at first and the test sets it later; the variable must outlive
    // this object.
    explicit WatchingDialogs(TForm1*& frame) : frame_(frame) {}
    QStringList InFront;
    dz::TModalResult Confirm(QWidget* parent, const QString& text) override {
        // Noted before the scripted answer is given, while the document asked about is still open.
        // An empty string stands for no frame or no active document, so each question adds one
        // entry.
        InFront << (frame_ && frame_->ActiveDocument() ? frame_->ActiveDocument()->FileName : QString());
        return ScriptedDialogs::Confirm(parent, text);
    }

private:
    TForm1*& frame_;
};

} // namespace

// Tests declare the sandbox first, then the scripted dialogs, then the frame. Locals are destroyed
// in reverse, so the frame goes while its dialogs and folder still exist. Answers are queued
// before the command that uses them, and what was asked is read back from Asked, Messages or
// Errors.
class CommandsFilesTest : public QObject {
    Q_OBJECT
private slots:
    void CreateSetsUpAnUntitledMaximisedDocument() {
        PresetsSandbox sandbox;
        auto frame = StartFrame();
        TForm4* first = frame->ActiveDocument();
        // The start-up document is modified first, so that the last check can tell whether Create
        // touched it.
        Type(first, u"kept");
        frame->Create1Click();
        TForm4* created = frame->ActiveDocument();
        QVERIFY(created != first);
        QVERIFY(created->isMaximized());
        QCOMPARE(created->FileName, QString("untitled"));
        QCOMPARE(created->Caption(), QString("untitled"));
        QVERIFY(!created->Memo1->Modified());
        QCOMPARE(created->Memo1->FontColor(), dz::Presets.TextColor);
        QVERIFY(first->Memo1->Modified()); // the others stay as they are
    }

    void SaveAsAppliesTheTxtRuleAndLaterSavesGoToTheSameFile() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* document = frame->ActiveDocument();
        Type(document, u"one\r\ntwo");

        // Cancel: nothing written, nothing changed, and the close asks again.
        dialogs.SaveAnswers = {std::nullopt};
        // An untitled document has no file yet, so Save asks for a name just as Save as does.
        frame->Save1->Click();
        QCOMPARE(document->FileName, QString("untitled"));
        QVERIFY(document->Memo1->Modified());
        QVERIFY(QDir(sandbox.Folder()).entryList({"notes*"}).isEmpty());

        // "notes" has "o" as its fourth character from the end, not a dot, so ".txt" is added.
        dialogs.SaveAnswers = {sandbox.FilePath("notes")};
        frame->Save1->Click();
        const QString written = sandbox.FilePath("notes.txt");
        QCOMPARE(PresetsSandbox::Read(written), QByteArray("one\r\ntwo"));
        QCOMPARE(document->FileName, written);
        QCOMPARE(document->Caption(), QString("notes.txt"));
        QVERIFY(!document->Memo1->Modified());

        // The new line break gives the third save something to write, so the file's contents prove
        // that it went to the same file.
        Type(document, u"\r\n");
        frame->Save1->Click(); // no dialog this time
        QCOMPARE(PresetsSandbox::Read(written), QByteArray("one\r\ntwo\r\n"));
        QVERIFY(!document->Memo1->Modified());

        // Save as: the name's fourth character from the end decides.
        struct Case {
            QString Chosen, Written;
        };
        // In "page.html" the fourth character from the end is "h", so ".txt" is added; in
        // "page.htm" it is the dot, so the name stays. In "a.b/c" it is the dot of the folder's
        // name, which counts as well.
        const Case cases[] = {
            {"page.html", "page.html.txt"},
            {"page.htm", "page.htm"},
            {"a.b/c", "a.b/c"},
        };
        // The folder has to exist, or the third case would end in an error instead of a save.
        QDir(sandbox.Folder()).mkdir("a.b");
        for (const Case& c : cases) {
            dialogs.SaveAnswers = {sandbox.FilePath(c.Chosen)};
            frame->Saveas1->Click();
            QCOMPARE(document->FileName, sandbox.FilePath(c.Written));
            QCOMPARE(PresetsSandbox::Read(sandbox.FilePath(c.Written)), QByteArray("one\r\ntwo\r\n"));
        }
    }

    void FailedSavesReportAndChangeNothing() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* document = frame->ActiveDocument();
        Type(document, u"text");

        // The folder "missing" is not there, so the file cannot be created. The document must keep
        // its old name and caption, as the new ones may be taken over only after a successful
        // write.
        dialogs.SaveAnswers = {sandbox.FilePath("missing/notes.txt")};
        frame->Saveas1->Click();
        QCOMPARE(dialogs.Errors().size(), 1);
        // Only the start is compared, since the system's reason follows it.
        QVERIFY(dialogs.Errors()[0].startsWith(
            QString("Cannot create file \"%1\". ").arg(sandbox.FilePath("missing/notes.txt"))));
        QCOMPARE(document->FileName, QString("untitled"));
        QCOMPARE(document->Caption(), QString("untitled"));
        QVERIFY(document->Memo1->Modified());

        // The name is set by hand so that Save writes straight to an existing file with no dialog,
        // while the memo still holds the modified text.
        const QString path = sandbox.Write("old.txt", "old contents");
        document->FileName = path;
        {
            // The fault lasts to the end of this block, so the file is read below with normal file
            // access.
            dz::ScopedWriteFault diskFull(dz::ScopedWriteFault::Write, ENOSPC, 2);
            frame->Save1->Click();
        }
        QCOMPARE(dialogs.Errors().size(), 2);
        QCOMPARE(dialogs.Errors()[1], QString("Stream write error."));
        QVERIFY(document->Memo1->Modified());
        QCOMPARE(PresetsSandbox::Read(path), QByteArray("old contents")); // never damaged
    }

    void OpenedFilesAreWrittenBackToTheirOwnFiles() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        // The two files share the name doc.txt in different folders. Both captions read the same,
        // so a save that went by the caption instead of the full path would mix them up.
        QDir(sandbox.Folder()).mkdir("a");
        QDir(sandbox.Folder()).mkdir("b");
        const QString first = sandbox.Write("a/doc.txt", "first\nfile\n");      // LF only
        const QString second = sandbox.Write("b/doc.txt", "\xcf\xf0\xe8\xe2\xe5\xf2"); // Windows-1251
        auto frame = StartFrame();

        // Each Open takes the next answer from the front: the first file, then the second.
        dialogs.OpenAnswers = {first, second};
        frame->Open1->Click();
        TForm4* one = frame->ActiveDocument();
        frame->Open1->Click();
        TForm4* two = frame->ActiveDocument();
        QCOMPARE(one->FileName, first);
        QCOMPARE(two->FileName, second);
        QCOMPARE(one->Caption(), QString("doc.txt"));
        QVERIFY(!one->Memo1->Modified() && !two->Memo1->Modified());
        QVERIFY(!one->Memo1->ReadOnly());

        // Saved unchanged: CR LF between the lines, the encoding the file was read in.
        frame->ClientArea->setActiveSubWindow(one);
        // Save writes even though the document is not modified, which is how the LF line ends turn
        // into CR LF here.
        frame->Save1->Click();
        QCOMPARE(PresetsSandbox::Read(first), QByteArray("first\r\nfile\r\n"));
        frame->ClientArea->setActiveSubWindow(two);
        // Edits and saves alternate between the two windows, so each save must take its text, path
        // and encoding from the document active at that moment.
        Type(two, u"!");
        frame->ClientArea->setActiveSubWindow(one);
        Type(one, u"more");
        frame->Save1->Click();
        frame->ClientArea->setActiveSubWindow(two);
        frame->Save1->Click();
        QCOMPARE(PresetsSandbox::Read(first), QByteArray("first\r\nfile\r\nmore"));
        QCOMPARE(PresetsSandbox::Read(second), QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2!"));

        // Cancel in the open dialog changes nothing.
        dialogs.OpenAnswers = {std::nullopt};
        frame->Open1->Click();
        // The start-up document and the two opened files; the cancelled dialog added none.
        QCOMPARE(frame->Documents().size(), 3);
        QVERIFY(dialogs.Errors().isEmpty());
    }

    // Open then Save without an edit gives the file back byte for byte, line ends aside.
    void OpenedAndSavedUnchangedEveryByteComesBack_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        QByteArray everyByte; // Windows-1251: no byte is valid UTF-8 after 0x80 alone
        // CR and LF are left out because a save rewrites line breaks, which leaves 254 bytes that
        // must come back as they were.
        for (int b = 0; b < 256; ++b)
            if (b != '\r' && b != '\n')
                everyByte += char(b);
        const QByteArray utf8("na\xc3\xafve \xd1\x82\xd0\xb5\xd0\xba\xd1\x81\xd1\x82 \xf0\x9f\x98\x80\r\n");
        QTest::newRow("UTF-8 with BOM") << "\xef\xbb\xbf" + utf8 << "\xef\xbb\xbf" + utf8;
        QTest::newRow("UTF-8 without BOM") << utf8 << utf8;
        QTest::newRow("every single-byte value") << everyByte << everyByte;
        QTest::newRow("invalid UTF-8 among valid") << QByteArray("ok \xd0\x9f \xff\xfe \xd0") << QByteArray("ok \xd0\x9f \xff\xfe \xd0");
        // The length is given because a QByteArray made from a plain literal would stop at the
        // first zero byte, leaving just "a".
        QTest::newRow("zero bytes") << QByteArray("a\0b\r\n\0", 6) << QByteArray("a\0b\r\n\0", 6);
        // LF followed by CR is two breaks, not one, so the final pair is saved as two CR LF.
        QTest::newRow("mixed line ends") << QByteArray("a\nb\rc\r\nd\n\r") << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\n");
        // The literal is split after the byte order mark because a hex escape takes every hex
        // digit that follows, and "a" is one. The character after the line break lies outside
        // ASCII, and the last four bytes are a surrogate pair.
        const QByteArray utf16le("\xff\xfe" "a\0\r\0\n\0\x1f\x04=\xd8\x1e\xdd", 14);
        QByteArray utf16be;
        // Swaps the two bytes of every unit, the byte order mark included, to make the big-endian
        // twin of the same text.
        for (int i = 0; i < utf16le.size(); i += 2)
            utf16be += QByteArray(1, utf16le[i + 1]) + utf16le[i];
        QTest::newRow("UTF-16 LE with BOM") << utf16le << utf16le;
        QTest::newRow("UTF-16 BE with BOM") << utf16be << utf16be;
        // The added CR is a whole two-byte unit, so 6 bytes become 8. Converting byte by byte
        // would break the encoding.
        QTest::newRow("UTF-16 LE, LF only") << QByteArray("\xff\xfe" "a\0\n\0", 6)
                                            << QByteArray("\xff\xfe" "a\0\r\0\n\0", 8);
    }
    void OpenedAndSavedUnchangedEveryByteComesBack() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        const QString path = sandbox.Write("doc.txt", bytes);
        auto frame = StartFrame();
        dialogs.OpenAnswers = {path};
        frame->Open1->Click();
        frame->Save1->Click();
        // Checked before the contents: in most rows the saved bytes equal the opened ones, so a
        // save that failed and left the file alone would otherwise look like a success.
        QVERIFY(dialogs.Errors().isEmpty());
        QCOMPARE(PresetsSandbox::Read(path), saved);
    }

    // A file that is not text, which a save would damage (its lone CR and LF bytes written as
    // CR LF), is told about once when it opens, in the presets' language, and a save over it
    // asks first, No the default. Once a save has written the text, saves ask no more. A text
    // file with LF line ends is opened and saved as ever, without a word.
    void ANotTextFileIsToldAboutAndItsSaveAsksFirst_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("told"); // empty: a text file, nothing told or asked
        // Its length is given because it holds zero bytes. It also has an LF with no CR before it
        // and a CR with no LF after it, the bytes that a save would change.
        const QByteArray picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
        QTest::newRow("File > Open, English") << "File > Open" << QByteArray("english") << picture << "is not a text file";
        QTest::newRow("command line, Russian") << "command line" << QByteArray("russian") << picture << "не текстовый";
        QTest::newRow("LF text") << "File > Open" << QByteArray("english") << QByteArray("one\ntwo\n") << "";
    }
    void ANotTextFileIsToldAboutAndItsSaveAsksFirst() {
        QFETCH(QString, source);
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, told);
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        // The language is the fifth line. The presets must be in place before the program starts,
        // since with a command-line file the message is already shown during the start.
        sandbox.WritePresets("0\r\n16777215\r\n12\r\nTimes New Roman\r\n" + language + "\r\n");
        const QString path = sandbox.Write("file.bin", bytes);
        std::unique_ptr<TForm1> frame;
        if (source == "command line") {
            frame = StartFrame({path});
        } else {
            frame = StartFrame();
            dialogs.OpenAnswers = {path};
            frame->Open1->Click();
        }
        // Counts the whole log on each call, so the numbers below are running totals: 1 after No,
        // 2 after Yes, and still 2 after the last save.
        auto questions = [&] {
            return std::count_if(dialogs.Asked.begin(), dialogs.Asked.end(), [](const auto& q) { return q.Kind == "choose"; });
        };
        // Copied before any save, so it holds only what was said while opening.
        const QStringList messages = dialogs.Messages();
        TForm4* document = frame->ActiveDocument();
        QCOMPARE(document->FileName, path);
        QByteArray converted = bytes; // what a save writes: every line break CR LF
        // The order matters. Pairs become LF first so that each counts as one break, then lone
        // CRs, and only then does every LF become CR LF: "a\r\nb\rc" goes through "a\nb\nc" to
        // "a\r\nb\r\nc". Replacing lone CRs first would turn each pair into two breaks.
        converted.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
        if (told.isEmpty()) {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            Type(document, u"x");
            frame->Save1->Click();
            QCOMPARE(questions(), 0);
            QCOMPARE(PresetsSandbox::Read(path), converted + "x");
            return;
        }
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(told) && messages[0].contains(path), qPrintable(messages[0]));

        Type(document, u"x");
        // Answers are button numbers, 0 for Yes and 1 for No, and DefaultButton below uses the
        // same numbers.
        dialogs.ChooseAnswers = {1}; // No: nothing written
        frame->Save1->Click();
        QCOMPARE(questions(), 1);
        QCOMPARE(dialogs.Asked.back().DefaultButton, 1);
        QVERIFY2(dialogs.Asked.back().Text.contains(told), qPrintable(dialogs.Asked.back().Text));
        QCOMPARE(PresetsSandbox::Read(path), bytes);
        QVERIFY(document->Memo1->Modified());

        dialogs.ChooseAnswers = {0}; // Yes: written as text
        frame->Save1->Click();
        QCOMPARE(questions(), 2);
        QCOMPARE(PresetsSandbox::Read(path), converted + "x");
        // Modified again on purpose: the question must stay away because the file now holds text,
        // not because there is nothing to save.
        Type(document, u"y");
        frame->Save1->Click();
        QCOMPARE(questions(), 2);
        QCOMPARE(PresetsSandbox::Read(path), converted + "xy");
        QCOMPARE(dialogs.Messages().size(), 1); // told once
    }

    // A file name that is not UTF-8 (Latin-1 "café.txt"), from the command line or the open
    // dialog, names that very file: it loads, the caption shows it decoded, and Save writes to
    // exactly those bytes instead of creating a second file spelled with U+FFFD.
    void ANameThatIsNotUtf8KeepsItsBytes() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        // Paths are kept as std::string here, since the single byte e9 is not valid UTF-8 and has
        // to reach the system unchanged.
        const std::string folder = dz::NativePath(sandbox.Folder());
        const std::string name = folder + "/caf\xe9.txt";
        dz::WriteFileSafely(name, "old");
        auto frame = StartFrame({dz::PathFromNative(name)});
        TForm4* document = frame->ActiveDocument();
        QCOMPARE(document->Memo1->Text(), std::u16string(u"old"));
        // The byte e9 is shown as Windows-1251 reads it, the Cyrillic й, not as the Latin-1 é.
        // Only the display is decoded; the path keeps its byte.
        QCOMPARE(document->Caption(), QString::fromUtf8("caf\xd0\xb9.txt"));
        Type(document, u" and new");
        frame->Save1->Click();
        QVERIFY(dialogs.Errors().isEmpty());
        QCOMPARE(dz::ReadWholeFile(name), std::string("old and new"));

        // U+FFFD has lost the real byte, so opening has to find the existing file that this
        // spelling stands for. The text read next proves that it did.
        dialogs.OpenAnswers = {sandbox.Folder() + QString::fromUtf8("/caf\xef\xbf\xbd.txt")}; // as Qt spells it
        frame->Open1->Click();
        document = frame->ActiveDocument();
        QCOMPARE(document->Memo1->Text(), std::u16string(u"old and new"));
        Type(document, u"!");
        frame->Save1->Click();
        QVERIFY(dialogs.Errors().isEmpty());
        QCOMPARE(dz::ReadWholeFile(name), std::string("old and new!"));
        QStringList files; // by the system's own listing: Qt's leaves out names it cannot spell
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir))
                files << dz::PathFromNative(e->d_name);
            ::closedir(dir);
        }
        // The system lists names in no fixed order. Comparing the whole sorted list shows that
        // neither save left a second or a temporary file behind.
        files.sort();
        QCOMPARE(files, (QStringList{".", "..", dz::PathFromNative("caf\xe9.txt"), "presets.dat"}));
    }

    // A save in place cut off in an earlier run (here it failed and could not put the old
    // contents back, which leaves the record a kill leaves) is finished at the next start of
    // either program before the file is read, and the start says so in its language.
    void AnInterruptedSaveIsFinishedAtTheNextStart() {
        // Two programs and two languages give four rounds, each with its own sandbox.
        for (const char* program : {"padmulti", "padsingle"}) {
            for (const char* language : {"english", "russian"}) {
                PresetsSandbox sandbox;
                sandbox.Write(QStringLiteral("presets.dat"), QByteArray("0\r\n16777215\r\n12\r\nArial\r\n") + language + "\r\n");
                // Set before the failing save and kept until the program has started, so both
                // steps use the same cache folder and the user's own is left alone.
                qputenv("XDG_CACHE_HOME", QFile::encodeName(sandbox.FilePath(QStringLiteral("cache"))));
                const QString path = sandbox.Write(QStringLiteral("doc.txt"), "old contents");
                const std::string file = dz::NativePath(path);
                {
                    // The three faults work together: no new file can be created, so the save
                    // writes in place; the write then runs out of space part way; and the old
                    // contents cannot be put back. They end with the block, so the next start
                    // finds a working disk.
                    dz::ScopedWriteFault denied(dz::ScopedWriteFault::Create, EACCES);
                    dz::ScopedWriteFault diskFull(dz::ScopedWriteFault::Write, ENOSPC, 3);
                    dz::ScopedWriteFault cannotPutBack(dz::ScopedWriteFault::Restore, EIO);
                    QVERIFY_THROWS_EXCEPTION(dz::EWriteError, dz::WriteFileSafely(file, std::string("a longer new text")));
                }
                const QByteArray cut = PresetsSandbox::Read(path);
                // Makes sure that the file really was left half written. If it still held the old
                // text or already the whole new one, the rest would prove nothing about finishing
                // a save.
                QVERIFY2(cut != "old contents" && cut != "a longer new text", cut.constData());
                dz::ScriptedDialogs dialogs;
                QString loaded;
                if (QByteArray(program) == "padmulti") {
                    auto frame = StartFrame({path});
                    loaded = QString::fromStdU16String(frame->ActiveDocument()->Memo1->Text());
                } else {
                    auto form = std::make_unique<padsingle::TForm1>(QStringList{path});
                    form->show();
                    // Here the message may come only after the window is shown, so it is waited
                    // for before the text is read.
                    QTRY_VERIFY(!dialogs.Messages().isEmpty());
                    loaded = QString::fromStdU16String(form->memo1->Text());
                }
                const QStringList messages = dialogs.Messages();
                // Removed before the comparisons, because a failed one returns at once and would
                // leave the variable set for later tests.
                qunsetenv("XDG_CACHE_HOME");
                QCOMPARE(loaded, QString("a longer new text"));
                QCOMPARE(PresetsSandbox::Read(path), QByteArray("a longer new text"));
                // The whole list is compared, so a second message or one in the other language
                // fails too.
                QCOMPARE(messages, QStringList{QString(QByteArray(language) == "russian"
                                                           ? "Сохранение «%1» было прервано. Теперь оно завершено."
                                                           : "A save of \"%1\" was interrupted. It has now been completed.")
                                                   .arg(path)});
            }
        }
    }

    // The error is reported and the window made for the file goes: the frame is as it was.
    void OpenFailureLeavesNoWindowBehind() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        TForm4* first = frame->ActiveDocument();
        dialogs.OpenAnswers = {sandbox.FilePath("nothing.txt")};
        frame->Open1->Click();
        QCOMPARE(dialogs.Errors().size(), 1);
        QVERIFY(dialogs.Errors()[0].startsWith(QString("Cannot open file \"%1\". ").arg(sandbox.FilePath("nothing.txt"))));
        // Compared with the exact list, so an empty window left over from the failed open would be
        // noticed.
        QCOMPARE(frame->Documents(), QList<TForm4*>{first});
        QCOMPARE(frame->ActiveDocument(), first);
        // The first document may be maximised again only once events have been handled, so this is
        // waited for.
        QTRY_VERIFY(first->isMaximized());
        QCOMPARE(frame->windowTitle(), QString("Tevrin Zezaze - [untitled]"));
    }

    void CloseQuestionAnswers() {
        struct Case {
            const char* Name;
            std::string Language;
            QList<TModalResult> Confirm;
            // The list is empty when no Save as dialog is expected. An entry without a value means
            // that the dialog is cancelled.
            QList<std::optional<QString>> Save; // for the untitled document
            bool Closed;
            bool Written;
            QString Question;
        };
        const QString english = "Do you want to save file ?";
        const Case cases[] = {
            {"No discards", "english", {TModalResult::mrNo}, {}, true, false, english},
            {"Cancel keeps", "english", {TModalResult::mrCancel}, {}, false, false, english},
            {"Yes saves", "english", {TModalResult::mrYes}, {QString("saved")}, true, true, english},
            // The Save-as dialog cancelled after Yes: the close stops, nothing is lost.
            {"Yes, Save as cancelled", "english", {TModalResult::mrYes}, {std::nullopt}, false, false, english},
            {"Russian", "russian", {TModalResult::mrNo}, {}, true, false, "Вы хотите сохранить файл ?"},
            {"another language asks in English", "german", {TModalResult::mrNo}, {}, true, false, english},
        };
        for (const Case& c : cases) {
            PresetsSandbox sandbox;
            dz::ScriptedDialogs dialogs;
            auto frame = StartFrame();
            // Changed after the start, so the question must take its language from the presets at
            // the moment it is asked.
            dz::Presets.Language = c.Language;
            // A closed document is deleted. QPointer turns null by itself then, which the check
            // below uses; a plain pointer would be left dangling.
            QPointer<TForm4> document = frame->ActiveDocument();
            Type(document, u"words");
            dialogs.ConfirmAnswers.assign(c.Confirm.begin(), c.Confirm.end());
            for (const auto& answer : c.Save)
                dialogs.SaveAnswers.push_back(answer ? std::optional(sandbox.FilePath(*answer)) : std::nullopt);
            if (c.Closed) {
                document->close();
            } else { // Ctrl+F4 asks too
                // The key press needs an active window and the focus in the memo, as it is sent
                // the way a user would press it.
                QVERIFY(QTest::qWaitForWindowActive(frame.get()));
                document->Memo1->setFocus();
                QTest::keyClick(document->Memo1, Qt::Key_F4, Qt::ControlModifier);
            }
            // Lets the event loop run once, so that a document due for deletion is gone before the
            // pointer is checked.
            QTest::qWait(0);
            QVERIFY2(document.isNull() == c.Closed, c.Name);
            QCOMPARE(ConfirmTexts(dialogs), QStringList{c.Question});
            QCOMPARE(QFile::exists(sandbox.FilePath("saved.txt")), c.Written);
            if (!c.Closed)
                QVERIFY2(document->Memo1->Modified(), c.Name);
            QVERIFY(dialogs.Errors().isEmpty());
        }
    }

    void ExitAsksEveryModifiedDocumentMostRecentFirst() {
        PresetsSandbox sandbox;
        TForm1* watched = nullptr;
        WatchingDialogs dialogs(watched);
        auto frame = StartFrame();
        // From here on the dialogs can see the frame. No save question comes up before this point.
        watched = frame.get();
        const QString older = sandbox.Write("older.txt", "o");
        const QString newer = sandbox.Write("newer.txt", "n");
        dialogs.OpenAnswers = {older, newer, sandbox.Write("clean.txt", "c")};
        frame->Open1->Click();
        Type(frame->ActiveDocument(), u"1");
        frame->Open1->Click();
        Type(frame->ActiveDocument(), u"2");
        frame->Open1->Click(); // not modified: not asked about
        const int untitled = 1; // the start-up document is unmodified too

        // Most recent first: Yes saves the newer one, Cancel on the older keeps all open.
        dialogs.ConfirmAnswers = {TModalResult::mrYes, TModalResult::mrCancel};
        // Cancel stops the exit but does not undo the Yes before it: the newer file stays saved,
        // while the older one is neither saved nor closed.
        QVERIFY(!frame->close());
        QCOMPARE(ConfirmTexts(dialogs).size(), 2);
        QCOMPARE(dialogs.InFront, (QStringList{newer, older})); // each brought to the front
        QCOMPARE(PresetsSandbox::Read(newer), QByteArray("n2"));
        QCOMPARE(PresetsSandbox::Read(older), QByteArray("o"));
        // Three opened files and the start-up document, so 4: even the saved and the unmodified
        // ones stay open when the exit is cancelled.
        QCOMPARE(frame->Documents().size(), 3 + untitled);

        // Then: one question left (the newer one is saved), Yes saves the older one.
        dialogs.Asked.clear();
        // The log was cleared and a single answer is queued, as the newer document is no longer
        // modified.
        dialogs.ConfirmAnswers = {TModalResult::mrYes};
        // Made after the refused close and before the one that succeeds, so it counts the signal
        // of that close alone, which must come exactly once.
        QSignalSpy closed(frame.get(), &TForm1::Closed);
        QVERIFY(frame->close());
        QCOMPARE(ConfirmTexts(dialogs).size(), 1);
        QCOMPARE(PresetsSandbox::Read(older), QByteArray("o1"));
        QCOMPARE(closed.size(), 1);
    }

    void AFailedSaveAfterYesStopsTheClose() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        Type(frame->ActiveDocument(), u"x");
        dialogs.ConfirmAnswers = {TModalResult::mrYes};
        // The folder does not exist, so the save chosen with Yes fails. The close must be refused
        // then, or the only copy of the text would be lost with the window.
        dialogs.SaveAnswers = {sandbox.FilePath("missing/x.txt")};
        QVERIFY(!frame->close());
        QCOMPARE(dialogs.Errors().size(), 1);
        QVERIFY(frame->ActiveDocument()->Memo1->Modified());
    }
};

DADODEZ_GUI_TEST_MAIN(CommandsFilesTest)
#include "tst_commands_files.moc"
