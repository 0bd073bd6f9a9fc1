// padmulti's recovery of unsaved work: records left by a run that has ended are offered in
// one question after start-up; Recover, Discard and Later do what they say; a run's own
// records follow its documents (saved, discarded); a state folder that cannot be written
// is told once and editing goes on. The kill itself is the end-to-end journey's.

#include "PadmultiFixture.h"

#include "tests/support/ScriptedDialogs.h"
#include "platform/text/edit/TMemo.h"
#include "recovery/DocumentJournal.h"
#include "recovery/JournalWriter.h"
#include "recovery/RecoveryService.h"

#include <QDir>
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
        job.Source = path;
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

TForm4* DocumentNamed(TForm1& frame, const QString& caption) {
    for (TForm4* document : frame.Documents())
        if (document->Caption() == caption)
            return document;
    return nullptr;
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
