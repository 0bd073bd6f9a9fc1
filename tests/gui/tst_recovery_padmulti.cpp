// padmulti's recovery of unsaved work: records left by a run that has ended are offered in
// one question after start-up; Recover, Discard and Later do what they say; a run's own
// records follow its documents (saved, discarded); a state folder that cannot be written
// is told once and editing goes on. The kill itself is the end-to-end journey's.

#include "PadmultiFixture.h"

#include "tests/support/ScriptedDialogs.h"
#include "padmulti/Unit5.h"
#include "platform/text/edit/TMemo.h"
#include "recovery/DocumentJournal.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryService.h"
#include "shared/RecoveryQuestion.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dz::recovery;

namespace {

// A private state folder for one case.
class StateSandbox {
public:
    StateSandbox() { qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.path())); }
    ~StateSandbox() { qunsetenv("XDG_STATE_HOME"); }
    QString Folder() const { return dir_.filePath(QStringLiteral("dadodez/recovery")); }
    QStringList Files(const QString& pattern = QStringLiteral("*")) const {
        return QDir(Folder()).entryList({pattern}, QDir::Files, QDir::Name);
    }

private:
    QTemporaryDir dir_;
};

int64_t MtimeNs(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Writes a record as a run of session would have left it: against the file at path (empty:
// the empty text), with the edits given.
void LeaveRecord(const QString& folder, const std::string& session, const std::string& path,
                 const std::vector<Edit>& edits, int64_t baseLength) {
    QDir().mkpath(folder);
    JournalWriter writer(folder.toStdString(), nullptr);
    JournalWriter::StartJob job;
    job.Name = session + "-1";
    job.Header.Program = "padmulti";
    job.Header.Session = session;
    job.Header.Path = path;
    job.Header.BaseLength = baseLength;
    job.Header.Created = 1000;
    if (!path.empty()) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        job.Header.FileSize = st.st_size;
        job.Header.FileMtimeNs = MtimeNs(path);
        writer.MakeBase(job.Name, ::open(path.c_str(), O_RDONLY | O_CLOEXEC), st.st_size, MtimeNs(path));
    }
    for (const Edit& e : edits)
        job.Body += EncodeEdit(e);
    writer.Start(std::move(job));
    writer.Wait();
    QVERIFY(!writer.Failed());
}

std::unique_ptr<TForm1> StartWithRecovery() {
    auto frame = std::make_unique<TForm1>();
    frame->EnableRecovery();
    frame->show();
    if (!QTest::qWaitFor([&] { return frame->StartupDone; }, 5000))
        qWarning("the frame did not finish its first activation");
    QTest::qWait(50); // the question comes once start-up has finished
    return frame;
}

// What a kill of the running program would leave: the files of its state folder as they are
// now (linked, so they keep their times), in a folder of their own (where its lock is held by
// no one).
void CopyStateAsKilled(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QVERIFY(::link(QFile::encodeName(from + "/" + name), QFile::encodeName(to + "/" + name)) == 0);
}

// What another program does to a file after it was loaded.
void ChangeOnDisk(const QString& how, const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (how == "append") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append) && file.write("\r\nappended") > 0);
    } else if (how == "rewrite in place") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("X") == 1);
    } else if (how == "replace") {
        QFile other(path + ".new");
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("other") == 5);
        other.close();
        QVERIFY(::rename(QFile::encodeName(path + ".new"), native) == 0);
    } else {
        QVERIFY(::unlink(native) == 0);
    }
}

TForm4* DocumentNamed(TForm1& frame, const QString& caption) {
    for (TForm4* document : frame.Documents())
        if (document->Caption() == caption)
            return document;
    return nullptr;
}

// The texts the records in the state folder would give back if the program were killed now.
QStringList TextsAfterAKill(TForm1& frame, const StateSandbox& state) {
    frame.Recovery->Writer().Wait();
    // Linked as CopyStateAsKilled links them, but the lock copied: a link would share the
    // lock this run holds.
    QTemporaryDir killed;
    const QString to = killed.filePath(QStringLiteral("dadodez/recovery"));
    QDir().mkpath(to);
    for (const QString& name : QDir(state.Folder()).entryList(QDir::Files)) {
        const QString from = state.Folder() + "/" + name;
        if (name.endsWith(".lock"))
            QFile::copy(from, to + "/" + name);
        else
            ::link(QFile::encodeName(from), QFile::encodeName(to + "/" + name));
    }
    const QByteArray own = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(killed.path()));
    QStringList texts;
    {
        RecoveryService service("padmulti", DocumentKind::Plain);
        for (const RecoveryService::Record& record : service.FindLeftRecords().Records) {
            std::u16string text;
            const bool rebuilt = service.RebuildText(record, text) == RecoveryFailure::None;
            texts << (rebuilt ? QString::fromStdU16String(text) : QStringLiteral("(cannot be rebuilt)"));
        }
        service.ReleaseClaims();
    }
    qputenv("XDG_STATE_HOME", own);
    texts.sort();
    return texts;
}

} // namespace

class RecoveryPadmultiTest : public QObject {
    Q_OBJECT
private slots:
    void TheQuestionAndItsAnswers_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("caption");
        QTest::newRow("recover") << 0 << "english" << "Recover unsaved work";
        QTest::newRow("discard") << 1 << "english" << "Recover unsaved work";
        QTest::newRow("later, russian") << 2 << "russian" << "Восстановление несохранённой работы";
    }
    void TheQuestionAndItsAnswers() {
        QFETCH(int, answer);
        QFETCH(QString, language);
        QFETCH(QString, caption);
        PresetsSandbox presets;
        presets.WritePresets("0\r\n16777215\r\n12\r\nTimes New Roman\r\n" + language.toUtf8() + "\r\n");
        StateSandbox state;
        const QString doc = presets.Write("doc.txt", "one\r\ntwo");
        LeaveRecord(state.Folder(), "padmulti-1-ended", doc.toStdString(), {{2000, 3, 0, u"X"}}, 8);
        LeaveRecord(state.Folder(), "padmulti-2-ended", "", {{3000, 0, 0, u"new"}, {3001, 3, 0, u" text"}}, 0);
        // The file is replaced since (as a save replaces it): the record's copy keeps the
        // text it was made on, and the question says the file changed.
        presets.Write("doc.new", "other");
        QVERIFY(::rename(QFile::encodeName(presets.FilePath("doc.new")), QFile::encodeName(doc)) == 0);
        // A record whose run is still going (its lock held) is not offered.
        LeaveRecord(state.Folder(), "padmulti-3-running", "", {{4000, 0, 0, u"theirs"}}, 0);
        const int running = ::open(QFile::encodeName(state.Folder() + "/padmulti-3-running.lock"), O_RDWR | O_CREAT, 0600);
        QVERIFY(running >= 0 && ::flock(running, LOCK_EX | LOCK_NB) == 0);
        // A run killed before any edit was written left only its lock and a base.
        presets.Write("junk.lock", "");
        QVERIFY(QFile::copy(presets.FilePath("junk.lock"), state.Folder() + "/padmulti-5-ended.lock"));
        QVERIFY(QFile::copy(presets.FilePath("junk.lock"), state.Folder() + "/padmulti-5-ended-1.base"));
        // A damaged record is reported and skipped.
        presets.Write("junk", "not a journal");
        QVERIFY(QFile::copy(presets.FilePath("junk"), state.Folder() + "/padmulti-4-ended-1.journal"));

        dz::ScriptedDialogs dialogs;
        dialogs.ChooseAnswers = {answer};
        auto frame = StartWithRecovery();
        QTRY_COMPARE(dialogs.Asked.size(), size_t(1));
        const auto& asked = dialogs.Asked.front();
        QCOMPARE(asked.Kind, QString("choose"));
        QCOMPARE(asked.Caption, caption);
        QVERIFY2(asked.Text.contains("doc.txt") && asked.Text.contains(presets.Folder()), qPrintable(asked.Text));
        QVERIFY(asked.Text.contains(language == "russian" ? "файл на диске с тех пор изменился"
                                                          : "the file changed on disk since"));
        QVERIFY(asked.Text.contains("untitled"));
        QVERIFY(asked.Text.contains("padmulti-4-ended-1.journal"));
        QCOMPARE(asked.Text.count("\u2022"), 3);

        QCOMPARE(PresetsSandbox::Read(doc), QByteArray("other"));
        if (answer == 0) {
            QCOMPARE(frame->Documents().size(), 3);
            TForm4* fromFile = DocumentNamed(*frame, "doc.txt");
            QVERIFY(fromFile);
            QCOMPARE(fromFile->FileName, doc);
            QCOMPARE(fromFile->Memo1->Text(), u"oneX\r\ntwo");
            QVERIFY(fromFile->Memo1->Modified());
            TForm4* untitled = frame->ActiveDocument();
            QCOMPARE(untitled->FileName, QString("untitled"));
            QCOMPARE(untitled->Memo1->Text(), u"new text");
            QVERIFY(untitled->Memo1->Modified());
            // Carried over to this run: the old names are gone, and the records outlive
            // another crash before the next edit.
            QCOMPARE(state.Files("padmulti-1-ended*").size(), 0);
            QCOMPARE(state.Files(QString::fromStdString(frame->Recovery->Session()) + "-*.journal").size(), 2);
        } else {
            QCOMPARE(frame->Documents().size(), 1);
        }
        QCOMPARE(state.Files("padmulti-2-ended-*").size(), answer == 2 ? 1 : 0);
        QCOMPARE(state.Files("padmulti-3-running*").size(), 2); // journal and lock, untouched
        QCOMPARE(state.Files("*.damaged").size(), 1);
        QCOMPARE(state.Files("padmulti-5-ended*").size(), 0);

        // A normal end removes this run's records and lock; Later's stay.
        for (TForm4* document : frame->Documents())
            document->Memo1->SetModified(false);
        frame.reset();
        const QString own = state.Files("padmulti-*").join(' ');
        QCOMPARE(state.Files("*.journal").size(), answer == 2 ? 3 : 1);
        QVERIFY2(!own.contains("padmulti-" + QString::number(::getpid())), qPrintable(own));
        ::close(running);
    }

    // Edits are kept from the first change on; saving, and discarding the document, remove
    // the record.
    void RecordsFollowTheDocuments() {
        PresetsSandbox presets;
        StateSandbox state;
        dz::ScriptedDialogs dialogs;
        auto frame = StartWithRecovery();
        TForm4* document = frame->ActiveDocument();
        QVERIFY(document->Journal);
        document->Memo1->SetFocus();
        QTest::keyClicks(document->Memo1, "hello");
        QVERIFY(state.Files("*.journal").isEmpty()); // nothing written on the key press
        document->Journal->Flush();
        frame->Recovery->Writer().Wait();
        QCOMPARE(state.Files("*.journal").size(), 1);

        dialogs.SaveAnswers = {presets.FilePath("saved")};
        frame->Save1Click();
        frame->Recovery->Writer().Wait();
        QVERIFY(state.Files("*.journal").isEmpty());
        QCOMPARE(PresetsSandbox::Read(presets.FilePath("saved.txt")), QByteArray("hello"));

        // After the save the file is the base: the record holds only the new edits.
        QTest::keyClicks(document->Memo1, "!");
        document->Journal->Flush();
        frame->Recovery->Writer().Wait();
        QCOMPARE(state.Files("*.base").size(), 1);
        QCOMPARE(state.Files("*.journal").size(), 1);

        dialogs.ConfirmAnswers = {dz::TModalResult::mrNo};
        document->close();
        QTRY_VERIFY(frame->Documents().isEmpty());
        // The record goes with the window, once it is released.
        const auto gone = [&] {
            frame->Recovery->Writer().Wait();
            return state.Files("*.journal").isEmpty() && state.Files("*.base").isEmpty();
        };
        QTRY_VERIFY2(gone(), qPrintable(state.Files().join(' ')));
        QCOMPARE(PresetsSandbox::Read(presets.FilePath("saved.txt")), QByteArray("hello"));
    }

    // What is typed in the full-screen view is recovered as a document's edits are, once and
    // only once: in the view's own record while it is shown, in the document's afterwards.
    void TheFullScreenViewsEditsAreRecovered_data() {
        QTest::addColumn<QString>("document");
        QTest::newRow("a file as loaded") << "file";
        QTest::newRow("a file with unsaved edits") << "edited file";
        QTest::newRow("a new document") << "untitled";
    }
    void TheFullScreenViewsEditsAreRecovered() {
        QFETCH(QString, document);
        PresetsSandbox presets;
        StateSandbox state;
        dz::ScriptedDialogs dialogs;
        auto frame = StartWithRecovery();
        TForm5 view;
        TForm4* source = frame->ActiveDocument();
        QString before;
        if (document != "untitled") {
            const QString path = presets.Write("a.txt", "alpha");
            source->LoadFile(path);
            source->FileName = path;
            before = "alpha";
        }
        if (document == "edited file") {
            source->Memo1->SetSel(0, 0);
            QTest::keyClicks(source->Memo1, "X ");
            before = "X alpha";
        }
        const QStringList documentOnly = before == "alpha" || before.isEmpty() ? QStringList() : QStringList{before};
        QTRY_COMPARE(TextsAfterAKill(*frame, state), documentOnly);

        frame->Fullscreen1Click();
        view.Memo1->SetSel(view.Memo1->TextLength(), -1);
        QTest::keyClicks(view.Memo1, " EDIT");
        const QString typed = before + " EDIT";
        QStringList expected = documentOnly;
        expected << typed;
        expected.sort();
        QTRY_COMPARE(TextsAfterAKill(*frame, state), expected);

        QTest::keyClick(view.Memo1, Qt::Key_Escape);
        QCOMPARE(QString::fromStdU16String(source->Memo1->Text()), typed);
        QCOMPARE(TextsAfterAKill(*frame, state), QStringList{typed});
        source->Memo1->SetModified(false);
    }

    // Whatever another program does to the file after it was loaded, and before the first
    // edits reach the disk, a killed run's record rebuilds the text the user had.
    void RecordsSurviveChangesToTheFile_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"append", "rewrite in place", "replace", "delete"})
            QTest::newRow(how) << QString(how);
    }
    void RecordsSurviveChangesToTheFile() {
        QFETCH(QString, how);
        PresetsSandbox presets;
        const QString doc = presets.Write("doc.txt", "first line\r\nsecond line");
        QTemporaryDir killed;
        {
            StateSandbox state;
            dz::ScriptedDialogs dialogs;
            auto frame = StartWithRecovery();
            frame->OpenDocument(doc);
            TForm4* document = frame->ActiveDocument();
            frame->Recovery->Writer().Wait(); // the copy of the file is made as it is loaded
            document->Memo1->SetFocus();
            QTest::keyClicks(document->Memo1, "typed ");
            ChangeOnDisk(how, doc);
            document->Journal->Flush();
            frame->Recovery->Writer().Wait();
            CopyStateAsKilled(state.Folder(), killed.filePath("dadodez/recovery"));
            for (TForm4* each : frame->Documents())
                each->Memo1->SetModified(false);
        }
        qputenv("XDG_STATE_HOME", QFile::encodeName(killed.path()));
        dz::ScriptedDialogs dialogs;
        dialogs.ChooseAnswers = {AnswerRecover};
        auto frame = StartWithRecovery();
        QTRY_VERIFY(!dialogs.Asked.empty());
        QTest::qWait(100);
        QCOMPARE(dialogs.Asked.size(), size_t(1)); // the question, and no record skipped
        QVERIFY(dialogs.Asked.front().Text.contains("the file changed on disk since"));
        QVERIFY(dialogs.Messages().isEmpty()); // nothing was skipped
        TForm4* recovered = DocumentNamed(*frame, "doc.txt");
        QVERIFY(recovered);
        QCOMPARE(recovered->Memo1->Text(), u"typed first line\r\nsecond line");
        // The first save over the file another program changed asks first; No writes nothing.
        const QByteArray theirs = PresetsSandbox::Read(doc);
        dialogs.ChooseAnswers = {1};
        frame->ClientArea->setActiveSubWindow(recovered);
        dz::TApplication::Guard([&] { frame->Save1Click(); });
        QCOMPARE(dialogs.Asked.size(), size_t(2));
        QVERIFY(dialogs.Asked.back().Text.contains("changed or removed by another program"));
        QCOMPARE(PresetsSandbox::Read(doc), theirs);
        for (TForm4* each : frame->Documents())
            each->Memo1->SetModified(false);
        frame.reset();
        qunsetenv("XDG_STATE_HOME");
    }

    // The folder's contents are untrusted: a journal that is a link to a device, a pipe, or a
    // header naming files outside the folder is reported and skipped, and nothing outside the
    // folder is read, moved or deleted, whatever the answer.
    void HostileRecordsAreSkipped_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("recover") << int(AnswerRecover);
        QTest::newRow("discard") << int(AnswerDiscard);
    }
    void HostileRecordsAreSkipped() {
        QFETCH(int, answer);
        PresetsSandbox presets;
        StateSandbox state;
        const QString outside = presets.Write("victim.txt", "keep me");
        const QString folder = state.Folder();
        QDir().mkpath(folder);
        QVERIFY(::symlink("/dev/zero", QFile::encodeName(folder + "/padmulti-1-ended-1.journal")) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(folder + "/padmulti-2-ended-1.journal"), 0600) == 0);
        // A journal whose base names the file outside, and one whose session climbs out.
        const QString relative = QDir(folder).relativeFilePath(outside);
        JournalHeader h;
        h.Program = "padmulti";
        h.Session = "padmulti-3-ended";
        h.BaseName = relative.toStdString();
        h.BaseLength = 7;
        presets.Write("j3", QByteArray::fromStdString(EncodeHeader(h)));
        QVERIFY(QFile::copy(presets.FilePath("j3"), folder + "/padmulti-3-ended-1.journal"));
        h.Session = "../../" + QFileInfo(outside).completeBaseName().toStdString();
        h.BaseName.clear();
        presets.Write("j4", QByteArray::fromStdString(EncodeHeader(h)));
        QVERIFY(QFile::copy(presets.FilePath("j4"), folder + "/padmulti-4-ended-1.journal"));
        LeaveRecord(folder, "padmulti-5-ended", "", {{3000, 0, 0, u"fine"}}, 0);

        dz::ScriptedDialogs dialogs;
        dialogs.ChooseAnswers = {answer};
        auto frame = StartWithRecovery();
        QTRY_VERIFY(!dialogs.Asked.empty());
        const QString text = dialogs.Asked.front().Text;
        for (const char* name : {"padmulti-1-ended-1", "padmulti-2-ended-1", "padmulti-3-ended-1", "padmulti-4-ended-1"})
            QVERIFY2(text.contains(name), qPrintable(text));
        QCOMPARE(frame->Documents().size(), answer == AnswerRecover ? 2 : 1); // the sound record's
        QCOMPARE(QDir(folder).entryList({"*.damaged"}, QDir::Files | QDir::System).size(), 4);
        QCOMPARE(PresetsSandbox::Read(outside), QByteArray("keep me"));
        QCOMPARE(QDir(presets.Folder()).entryList({"victim*"}, QDir::Files), QStringList{"victim.txt"});
        QVERIFY(!QFileInfo::exists(presets.Folder() + "/victim.lock"));
        for (TForm4* each : frame->Documents())
            each->Memo1->SetModified(false);
        frame.reset();
    }

    void AStateFolderThatCannotBeWrittenIsToldOnce() {
        PresetsSandbox presets;
        QTemporaryDir dir;
        // A file where the folder should be: nothing can be made under it.
        QFile blocker(dir.filePath("dadodez"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
        dz::ScriptedDialogs dialogs;
        auto frame = StartWithRecovery();
        frame->Create1Click();
        for (TForm4* document : frame->Documents()) {
            document->Memo1->SetFocus();
            QTest::keyClicks(document->Memo1, "abc");
        }
        QTest::qWait(50);
        QCOMPARE(dialogs.Messages().size(), 1);
        QVERIFY2(dialogs.Messages().first().contains("Editing goes on"), qPrintable(dialogs.Messages().first()));
        for (TForm4* document : frame->Documents())
            QCOMPARE(document->Memo1->Text(), u"abc");
        for (TForm4* document : frame->Documents())
            document->Memo1->SetModified(false);
        qunsetenv("XDG_STATE_HOME");
    }
};

DADODEZ_GUI_TEST_MAIN(RecoveryPadmultiTest)
#include "tst_recovery_padmulti.moc"
