// padsingle's recovery of unsaved work: a record of the edits follows the text (written after
// a change, removed by Save, Create and Open even though Save leaves the text modified, and
// also after a write failed), survives whatever other programs do to the file, and Recover
// puts the first record left by an ended run in place of the untitled text, the others
// staying for later (records of older runs hold snapshots, and are still read).

#include "PadsingleFixture.h"

#include "recovery/JournalWriter.h"
#include "shared/RecoveryQuestion.h"
#include "recovery/DocumentJournal.h"
#include "recovery/RecoveryService.h"

#include <QDir>
#include <QTextCursor>
#include <QTextDocument>

#include <unistd.h>

using namespace dz::recovery;

namespace {

class StateSandbox {
public:
    StateSandbox() { qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.path())); }
    ~StateSandbox() { qunsetenv("XDG_STATE_HOME"); }
    QString Folder() const { return dir_.filePath(QStringLiteral("dadodez/recovery")); }
    QStringList Journals() const { return QDir(Folder()).entryList({"*.journal"}, QDir::Files, QDir::Name); }
    QStringList Files() const { return QDir(Folder()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir dir_;
};

void LeaveSnapshot(const QString& folder, const std::string& session, const std::string& rtf, int64_t created) {
    QDir().mkpath(folder);
    JournalWriter writer(folder.toStdString(), nullptr);
    JournalHeader h;
    h.Program = "padsingle";
    h.Kind = DocumentKind::Rich;
    h.Session = session;
    h.Created = created;
    writer.Rewrite(session + "-1", EncodeHeader(h) + EncodeSnapshot({created, rtf}));
    writer.Wait();
}

std::unique_ptr<padsingle::TForm1> StartWithRecovery(const QStringList& arguments = {}) {
    auto form = std::make_unique<padsingle::TForm1>(arguments);
    form->EnableRecovery();
    form->show();
    QTest::qWait(50);
    return form;
}

// What a kill of the running program would leave: its state folder's files as they are now,
// linked (so they keep their times) into a folder of their own (where its lock is held by no
// one).
void CopyStateAsKilled(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QVERIFY(::link(QFile::encodeName(from + "/" + name), QFile::encodeName(to + "/" + name)) == 0);
}

void Settle(padsingle::TForm1& form) {
    form.Journal->Flush();
    form.Recovery->Writer().Wait();
}

} // namespace

class RecoveryPadsingleTest : public QObject {
    Q_OBJECT
private slots:
    void RecoverTakesTheFirstRecordTheOthersStay() {
        PadsingleSandbox sandbox;
        StateSandbox state;
        LeaveSnapshot(state.Folder(), "padsingle-1-ended", "{\\rtf1 first {\\b bold}}", 1000);
        LeaveSnapshot(state.Folder(), "padsingle-2-ended", "{\\rtf1 second}", 2000);
        sandbox.Dialogs.ChooseAnswers = {AnswerRecover};
        auto form = StartWithRecovery();
        QTRY_COMPARE(sandbox.Dialogs.Asked.size(), size_t(1));
        QCOMPARE(sandbox.Dialogs.Asked.front().Text.count("untitled"), 2);
        QCOMPARE(Q(form->memo1->Text()), QString("first bold"));
        QVERIFY(form->memo1->Modified());
        QCOMPARE(form->windowTitle(), QString("untitled - Tevrin Dadodez"));
        form->Recovery->Writer().Wait();
        const QStringList journals = state.Journals();
        QCOMPARE(journals.size(), 2);
        QVERIFY(journals.contains("padsingle-2-ended-1.journal"));
        QVERIFY(!journals.contains("padsingle-1-ended-1.journal"));
        form->memo1->SetModified(false);
    }

    void RecordsSurviveChangesToTheFile_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"append", "rewrite in place", "replace", "delete"})
            QTest::newRow(how) << QString(how);
    }
    void RecordsSurviveChangesToTheFile() {
        QFETCH(QString, how);
        PadsingleSandbox sandbox;
        const QString doc = sandbox.Write("doc.rtf", "{\\rtf1 first {\\b bold}\\par second}");
        QTemporaryDir killed;
        {
            StateSandbox state;
            auto form = StartWithRecovery();
            form->OpenDocument(doc);
            form->Recovery->Writer().Wait(); // the copy of the file is made as it is loaded
            form->memo1->SetFocus();
            QTest::keyClicks(form->memo1, "typed ");
            QTest::keyClick(form->memo1, Qt::Key_End);
            QTest::keyClick(form->memo1, Qt::Key_Return);
            QTest::keyClicks(form->memo1, "new");
            const QByteArray native = QFile::encodeName(doc);
            if (how == "append") {
                QFile file(doc);
                QVERIFY(file.open(QIODevice::Append) && file.write("junk") > 0);
            } else if (how == "rewrite in place") {
                QFile file(doc);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("{\\rtf1 X}") > 0);
            } else if (how == "replace") {
                sandbox.Write("other.rtf", "{\\rtf1 other}");
                QVERIFY(::rename(QFile::encodeName(sandbox.FilePath("other.rtf")), native) == 0);
            } else {
                QVERIFY(::unlink(native) == 0);
            }
            Settle(*form);
            CopyStateAsKilled(state.Folder(), killed.filePath("dadodez/recovery"));
            form->memo1->SetModified(false);
        }
        qputenv("XDG_STATE_HOME", QFile::encodeName(killed.path()));
        dz::ScriptedDialogs dialogs;
        dialogs.ChooseAnswers = {AnswerRecover};
        auto form = StartWithRecovery();
        QTRY_VERIFY(!dialogs.Asked.empty());
        QTest::qWait(100);
        QCOMPARE(dialogs.Asked.size(), size_t(1)); // the question, and no record skipped
        QVERIFY(dialogs.Asked.front().Text.contains("the file changed on disk since"));
        QCOMPARE(Q(form->memo1->Text()), QString("typed first bold\r\nnew\r\nsecond"));
        QCOMPARE(form->FileName, doc);
        QVERIFY(form->memo1->Modified());
        // The formatting of the file as it was loaded.
        QTextCursor cursor(form->memo1->document());
        cursor.setPosition(15); // inside "bold"
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        // The first save over the file another program changed asks first; No writes nothing.
        const QByteArray theirs = PadsingleSandbox::Read(doc);
        dialogs.ChooseAnswers = {1};
        dz::TApplication::Guard([&] { form->Save1Click(); });
        QCOMPARE(dialogs.Asked.size(), size_t(2));
        QVERIFY(dialogs.Asked.back().Text.contains("changed or removed by another program"));
        QCOMPARE(PadsingleSandbox::Read(doc), theirs);
        form->memo1->SetModified(false);
        form.reset();
        qunsetenv("XDG_STATE_HOME");
    }

    // A write that failed stops the records for the run, but the one on disk still goes when
    // the text is saved: the next start must not offer text older than the file.
    void ARecordGoesAtSaveAfterAFailedWrite() {
        PadsingleSandbox sandbox;
        StateSandbox state;
        auto form = StartWithRecovery();
        QTest::keyClicks(form->memo1, "abc");
        Settle(*form);
        QCOMPARE(state.Journals().size(), 1);
        form->Recovery->Writer().Rewrite("missing/folder", "x"); // fails: no such folder
        form->Recovery->Writer().Wait();
        QVERIFY(!form->Recovery->On());
        QTest::keyClicks(form->memo1, "d");
        sandbox.Dialogs.SaveAnswers = {sandbox.FilePath("doc.rtf")};
        form->Save1Click();
        form->Recovery->Writer().Wait();
        QVERIFY2(state.Journals().isEmpty(), qPrintable(state.Files().join(' ')));
        QTRY_COMPARE(sandbox.Dialogs.Messages().size(), 1); // told once that records stopped
        form->memo1->SetModified(false);
        form.reset();
        QVERIFY2(state.Files().isEmpty(), qPrintable(state.Files().join(' ')));
    }

    void TheRecordFollowsTheText() {
        PadsingleSandbox sandbox;
        StateSandbox state;
        auto form = StartWithRecovery();
        QVERIFY(sandbox.Dialogs.Asked.empty()); // nothing left: no question
        form->memo1->SetFocus();
        QTest::keyClicks(form->memo1, "abc");
        QVERIFY(state.Journals().isEmpty()); // nothing written on the key press
        Settle(*form);
        QCOMPARE(state.Journals().size(), 1);

        // Save leaves the text modified, but the file holds it: no record.
        sandbox.Dialogs.SaveAnswers = {sandbox.FilePath("doc.rtf")};
        form->Save1Click();
        Settle(*form);
        QVERIFY(form->memo1->Modified());
        QVERIFY(state.Journals().isEmpty());

        QTest::keyClicks(form->memo1, "d");
        Settle(*form);
        QCOMPARE(state.Journals().size(), 1);
        sandbox.Dialogs.ConfirmAnswers = {dz::TModalResult::mrNo};
        form->Create1Click();
        Settle(*form);
        QVERIFY(state.Journals().isEmpty());
        QCOMPARE(PadsingleSandbox::DocumentText(sandbox.FilePath("doc.rtf")), QString("abc"));
    }
};

DADODEZ_PADSINGLE_TEST_MAIN(RecoveryPadsingleTest)
#include "tst_recovery_padsingle.moc"
