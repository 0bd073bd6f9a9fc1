// padsingle's recovery of unsaved work: a snapshot record follows the text (written after a
// change, removed by Save, Create and Open even though Save leaves the text modified), and
// Recover puts the first record left by an ended run in place of the untitled text, the
// others staying for later.

#include "PadsingleFixture.h"

#include "recovery/JournalWriter.h"
#include "shared/RecoveryQuestion.h"
#include "recovery/RecoveryService.h"
#include "recovery/SnapshotJournal.h"

#include <QDir>

using namespace dz::recovery;

namespace {

class StateSandbox {
public:
    StateSandbox() { qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.path())); }
    ~StateSandbox() { qunsetenv("XDG_STATE_HOME"); }
    QString Folder() const { return dir_.filePath(QStringLiteral("dadodez/recovery")); }
    QStringList Journals() const { return QDir(Folder()).entryList({"*.journal"}, QDir::Files, QDir::Name); }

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
