// TForm1: the recovery of unsaved work. While the text has unsaved changes a snapshot of it
// is kept as a recovery record (recovery/); once the window is up, the records of runs that
// ended without saving are offered back: the first replaces the untitled empty text, the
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
#include "recovery/RecoveryService.h"
#include "recovery/SnapshotJournal.h"
#include "texts/RecoveryTexts.h"

#include <QTimer>

using namespace dz::recovery;

namespace padsingle {

void TForm1::EnableRecovery() {
    if (Recovery)
        return;
    Recovery = std::make_shared<RecoveryService>("padsingle", DocumentKind::Rich);
    ReportWhenRecoveryStops(*Recovery, [this] { return static_cast<QWidget*>(this); });
    Journal = new SnapshotJournal(
        Recovery,
        [this] {
            const QByteArray bytes = dz::WriteRtf(dz::SaveRtfDocument(*memo1));
            return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
        },
        this);
    Journal->Clean(FileName);
    connect(memo1, &dz::TRichEdit::Changed, Journal, &SnapshotJournal::Changed);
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
            RecoveryFailure why = Recovery->LastSnapshot(record, bytes);
            if (why == RecoveryFailure::None) {
                try {
                    document = dz::ReadRtf(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
                } catch (...) {
                    why = RecoveryFailure::Damaged;
                }
            }
            if (why != RecoveryFailure::None) {
                skipped << SkippedRecordLine(record, why);
                Recovery->SetAsideDamaged(record.Name);
                continue;
            }
            dz::LoadRtfDocument(*memo1, document);
            memo1->SetMaxLength(dz::TRichEdit::Capacity);
            const std::string& path = record.Journal.Header.Path;
            FileName = path.empty() ? Untitled : dz::PathFromNative(path);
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
