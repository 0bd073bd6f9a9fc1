// Files from the desktop: further command-line files and files dropped from a file manager
// open as File > Open would open them, in both programs.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"
#include "PadsingleFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/text/edit/TMemo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

QMimeData* UriList(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(QStringLiteral("what a file manager also offers as text"));
    return data;
}

// What the window system delivers when files are dropped on target: the drag entering, then
// the drop. Returns whether the drop was taken.
bool DropOn(QWidget* target, const QMimeData& data) {
    const QPointF at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QStringList Captions(const TForm1& frame) {
    QStringList captions;
    for (TForm4* document : frame.Documents())
        captions << document->Caption();
    return captions;
}

} // namespace

class DesktopFilesTest : public QObject {
    Q_OBJECT
private slots:
    // Every file after the first opens in a window of its own, with the presets and the word
    // wrap mark, unmodified; the last one is the active document.
    void PadmultiOpensEveryCommandLineFile() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        sandbox.WritePresets("255\r\n16777215\r\n20\r\nDejaVu Sans\r\nenglish\r\n");
        const QString a = sandbox.Write("a.txt", "alpha\n");
        const QString b = sandbox.Write("-b.txt", "beta\r\nsecond");

        auto frame = StartFrame({a, b});
        QVERIFY2(dialogs.Asked.empty(), qPrintable(dialogs.Errors().join('\n')));
        QCOMPARE(Captions(*frame), QStringList({"-b.txt", "a.txt"}));
        TForm4* second = frame->Documents().first();
        QCOMPARE(second->FileName, b);
        QCOMPARE(second->Memo1->Text(), std::u16string(u"beta\r\nsecond"));
        QVERIFY(!second->Memo1->Modified());
        QVERIFY(second->isMaximized());
        QVERIFY(second->Memo1->WordWrap());
        QCOMPARE(second->Memo1->Font().pointSize(), 20);
        QCOMPARE(second->Memo1->FontColor(), 255);
        // The first is the start-up document, as without further files.
        TForm4* first = frame->Documents().last();
        QCOMPARE(first->Memo1->Text(), std::u16string(u"alpha\r\n"));
        QCOMPARE(first->Memo1->MaxLength(), 9999999);
        QCOMPARE(second->Memo1->MaxLength(), 0);
    }

    // One that cannot be opened is reported as Open reports it; the files after it still open.
    void PadmultiReportsAFurtherFileThatCannotBeOpened() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        const QString a = sandbox.Write("a.txt", "alpha");
        const QString missing = sandbox.FilePath("missing.txt");
        const QString c = sandbox.Write("c.txt", "gamma");
        auto frame = StartFrame({a, missing, c});
        QCOMPARE(dialogs.Errors(), QStringList{"Cannot open file \"" + missing + "\". No such file or directory."});
        QCOMPARE(Captions(*frame), QStringList({"c.txt", "a.txt"})); // no window left for it
        QCOMPARE(frame->ActiveDocument()->Memo1->Text(), std::u16string(u"gamma"));
    }

    // Dropped on a document's text or on the frame, each local file opens in a window of its
    // own; addresses that are not local files are left alone.
    void PadmultiOpensEachDroppedFile() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        const QString one = sandbox.Write("one.txt", "1");
        const QString two = sandbox.Write("two words.txt", "2");
        const std::unique_ptr<QMimeData> data(UriList({QUrl::fromLocalFile(one), QUrl("https://example.org/x.txt"),
                                                       QUrl::fromLocalFile(two)}));
        QWidget* text = frame->ActiveDocument()->Memo1->viewport();
        QVERIFY(DropOn(text, *data));
        QTRY_COMPARE(Captions(*frame), QStringList({"two words.txt", "one.txt", "untitled"}));
        QCOMPARE(frame->ActiveDocument()->FileName, two);
        QCOMPARE(frame->ActiveDocument()->Memo1->Text(), std::u16string(u"2"));
        // The untitled document's text did not take the file names.
        QVERIFY(frame->Documents().last()->Memo1->Text().empty());
        QVERIFY(dialogs.Asked.empty());

        // Text without files is not taken.
        QMimeData plain;
        plain.setText("just text");
        QVERIFY(!DropOn(frame.get(), plain));
    }

    // padsingle opens the first dropped file as Open does: the save question first, and Cancel
    // keeps the text.
    void PadsingleOpensTheFirstDroppedFileAfterTheSaveQuestion() {
        PadsingleSandbox sandbox;
        auto form = sandbox.Start();
        form->memo1->SetText(u"draft");
        form->memo1->SetModified(true);
        const QString first = sandbox.Write("first.txt", "from the file");
        const QString second = sandbox.Write("second.txt", "not this one");
        const std::unique_ptr<QMimeData> data(UriList({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
        QWidget* text = form->memo1->viewport();

        sandbox.Dialogs.ConfirmAnswers.push_back(dz::TModalResult::mrCancel);
        QVERIFY(DropOn(text, *data));
        QTRY_COMPARE(sandbox.Dialogs.Asked.size(), size_t(1));
        QCoreApplication::processEvents();
        QCOMPARE(Q(form->memo1->Text()), QString("draft"));
        QCOMPARE(form->FileName, QString("untitled"));

        sandbox.Dialogs.ConfirmAnswers.push_back(dz::TModalResult::mrNo);
        QVERIFY(DropOn(text, *data));
        QTRY_COMPARE(Q(form->memo1->Text()), QString("from the file"));
        QCOMPARE(sandbox.Dialogs.Asked.size(), size_t(2));
        QCOMPARE(sandbox.Dialogs.Asked.back().Kind, QString("confirm"));
        QCOMPARE(form->FileName, first);
        QCOMPARE(form->Caption(), QString("first.txt - Tevrin Dadodez"));
        QVERIFY(!form->memo1->Modified());

        // Dragged text still goes into the text where it is dropped.
        QMimeData plain;
        plain.setText("dropped");
        QVERIFY(DropOn(text, plain));
        QVERIFY(Q(form->memo1->Text()).contains("dropped"));
    }
};

DADODEZ_GUI_TEST_MAIN(DesktopFilesTest)
#include "tst_desktop_files.moc"
