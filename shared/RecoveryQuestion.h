#pragma once
// The question that offers records left by runs that have ended, as both programs ask it
// (and the other messages about records, in the presets' language):
// one line per document (name, folder, when last edited, whether its file changed on disk
// since), the records that cannot be read, and the buttons Recover, Discard and Later, in
// the language of the presets.

#include "recovery/RecoveryService.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace dz::recovery {

struct RecoveryQuestion {
    QString Caption;
    QString Text;
    QStringList Buttons; // Recover, Discard, Later
};

enum RecoveryAnswer { AnswerRecover = 0, AnswerDiscard = 1, AnswerLater = 2 };

RecoveryQuestion ComposeRecoveryQuestion(const RecoveryService& service, const RecoveryService::Found& found);

// Finds the records of programs no longer running and puts the question about them to the
// user; damaged records are named in it and set aside. Returns the answer, or nothing when
// there is nothing to recover (the claims are then released).
std::optional<int> AskAboutLeftRecords(RecoveryService& service, QWidget* parent, RecoveryService::Found& found);

// The name a record's document is shown by: its file's name, or "untitled".
QString RecordDocumentName(const RecoveryService::Record& record);

// The message for records that could not be recovered (each "name: why").
QString SkippedRecordsText(const QStringList& skipped);

// One line of that message: the record's document and why it could not be recovered.
QString SkippedRecordLine(const RecoveryService::Record& record, RecoveryFailure why);

// Tells the user, once, in a message box over the window parent gives, when the service stops
// keeping records (a write failed, or the folder could not be set up).
void ReportWhenRecoveryStops(RecoveryService& service, std::function<QWidget*()> parent);

} // namespace dz::recovery
