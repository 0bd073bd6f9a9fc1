// TForm1: the recovery of unsaved work. While the text has unsaved changes a recovery record
// keeps its edits against the RTF file last loaded or saved (recovery/): the characters of
// every edit, the formatting as that file holds it. Once the window is up, the records of runs
// that ended without saving are offered back: the first replaces the untitled empty text, the
// others stay for a later start.

#include "padsingle/Unit1.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/files/FileIOPaths.h"
#include "platform/text/rich/RichRtf.h"
#include "platform/text/rich/TRichEdit.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"
#include "presets/Presets.h"
#include "shared/RecoveryQuestion.h"
#include "shared/SaveChecks.h"
#include "recovery/RecoveryService.h"
#include "recovery/DocumentJournal.h"
#include "texts/RecoveryTexts.h"

#include <QTimer>

using namespace dz::recovery;

namespace padsingle {

void TForm1::EnableRecovery() {
    if (Recovery)
        return;
    Recovery = std::make_shared<RecoveryService>("padsingle", DocumentKind::Rich);
    ReportWhenRecoveryStops(*Recovery, [this] { return static_cast<QWidget*>(this); });
    dz::TRichEdit* memo = memo1;
    Journal = new DocumentJournal(
        Recovery,
        {[memo] { return memo->DocumentLength(); }, [memo](int from, int count) { return memo->DocumentRange(from, count); }},
        this, DocumentKind::Rich);
    Journal->Loaded(FileName);
    connect(memo1, &dz::TRichEdit::DocumentEdited, Journal, &DocumentJournal::Edited);
    // Asked once the window is up and start-up is over.
    QTimer::singleShot(0, this, [this] { dz::TApplication::Guard([this] { OfferRecovery(); }); });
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
    if (answer == AnswerRecover && !memo1->Modified()) {
        // One document at a time: the first record that can be read takes the text's place.
        for (const RecoveryService::Record& record : found.Records) {
            std::string bytes;
            dz::RtfDocument document;
            RecoveryFailure why = Recovery->RichBase(record, bytes);
            if (why == RecoveryFailure::None) {
                try {
                    document = dz::ReadRtf(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
                } catch (...) {
                    why = RecoveryFailure::BaseChanged;
                }
            }
            // The base as it was loaded, then every edit since, as the program's own change:
            // tried on a scratch area first, so a damaged record leaves the text as it was.
            const auto rebuild = [&](dz::TRichEdit& area) {
                dz::LoadRtfDocument(area, document);
                area.SetMaxLength(dz::TRichEdit::Capacity);
                for (const Edit& edit : record.Journal.Edits)
                    if (!area.ReplaceDocumentRange(int(edit.Position), int(edit.Removed), edit.Inserted))
                        return false;
                return true;
            };
            if (why == RecoveryFailure::None) {
                dz::TRichEdit scratch;
                if (!rebuild(scratch))
                    why = RecoveryFailure::Damaged;
            }
            if (why == RecoveryFailure::None)
                rebuild(*memo1);
            if (why != RecoveryFailure::None) {
                skipped << SkippedRecordLine(record, why);
                Recovery->SetAsideDamaged(record.Name);
                continue;
            }
            const dz::recovery::JournalHeader& header = record.Journal.Header;
            const std::string& path = header.Path;
            FileName = path.empty() ? Untitled : dz::PathFromNative(path);
            // A file changed or removed since the record saw it is asked about at the first save.
            DiskIdentity = dz::RecoveredFileIdentity(path, header.FileSize, header.FileMtimeNs);
            setWindowTitle(CaptionFor(FileName));
            memo1->SetModified(true);
            Journal->Adopt(record);
            break;
        }
    } else if (answer == AnswerDiscard) {
        for (const RecoveryService::Record& record : found.Records)
            Recovery->DiscardRecord(record);
    }
    if (Recovery->On())
        Recovery->Writer().Wait(); // the record carried over has left its old name
    Recovery->ReleaseClaims();
    if (!skipped.isEmpty())
        dz::Dialogs().ShowMessage(this, QString::fromUtf8(t.Caption), SkippedRecordsText(skipped));
}

} // namespace padsingle
