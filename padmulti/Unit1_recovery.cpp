// TForm1: the recovery of unsaved work. Every modified document keeps a record of its
// unsaved edits (recovery/); at start-up the records of runs that ended without saving are
// offered back in one question.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "platform/app/Dialogs.h"
#include "platform/files/FileIOPaths.h"
#include "platform/text/edit/TMemo.h"
#include "presets/Presets.h"
#include "recovery/DocumentJournal.h"
#include "shared/NonTextFiles.h"
#include "shared/RecoveryQuestion.h"
#include "shared/SaveChecks.h"
#include "recovery/RecoveryService.h"
#include "texts/RecoveryTexts.h"

using namespace dz::recovery;

void TForm1::EnableRecovery() {
    if (!Recovery) {
        Recovery = std::make_shared<RecoveryService>("padmulti", DocumentKind::Plain);
        ReportWhenRecoveryStops(*Recovery, [this] { return static_cast<QWidget*>(this); });
    }
}

void TForm1::OfferRecovery() {
    if (!Recovery)
        return;
    RecoveryService::Found found;
    const std::optional<int> asked = AskAboutLeftRecords(*Recovery, this, found);
    if (!asked)
        return;
    const int answer = *asked;
    const dz::RecoveryTexts& t = dz::RecoveryTextsFor(dz::Presets.Language);
    QStringList skipped;
    if (answer == AnswerRecover) {
        for (const RecoveryService::Record& record : found.Records) {
            std::u16string text;
            if (const RecoveryFailure why = Recovery->RebuildText(record, text); why != RecoveryFailure::None) {
                skipped << SkippedRecordLine(record, why);
                Recovery->SetAsideDamaged(record.Name);
                continue;
            }
            // Set up as Open sets up a document, with the recovered text, left modified so
            // that nothing reaches the file until the user saves.
            const JournalHeader& header = record.Journal.Header;
            TForm4* document = CreateDocument();
            document->FileName = header.Path.empty() ? Untitled : dz::PathFromNative(header.Path);
            document->SetCaption(header.Path.empty() ? Untitled : DisplayName(document->FileName));
            document->Encoding = static_cast<dz::TextEncoding>(header.Encoding);
            // A file changed or removed since the record saw it is asked about at the first save.
            document->DiskIdentity = dz::RecoveredFileIdentity(header.Path, header.FileSize, header.FileMtimeNs);
            // A file that is not text is asked about at a save, as after Open.
            document->NotTextFile = !header.Path.empty() && dz::SaveWouldDamageFile(header.Path, document->Encoding);
            ApplyPresets(*document);
            if (document->Journal)
                document->Journal->BeginLoad();
            document->Memo1->SetText(std::move(text));
            if (document->Journal)
                document->Journal->Adopt(record);
            document->Memo1->SetModified(true);
            ApplyWordWrapMark();
        }
    } else if (answer == AnswerDiscard) {
        for (const RecoveryService::Record& record : found.Records)
            Recovery->DiscardRecord(record);
    }
    if (Recovery->On())
        Recovery->Writer().Wait(); // the records carried over have left their old names
    Recovery->ReleaseClaims();
    if (!skipped.isEmpty())
        dz::Dialogs().ShowMessage(this, QString::fromUtf8(t.Caption), SkippedRecordsText(skipped));
}
