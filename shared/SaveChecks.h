#pragma once
// What both programs do around a save beyond writing the file: the question before writing
// over a file that changed on disk since it was read or written, the message and the question
// about a file that is not text, and the report at start of saves in place that a kill or a
// crash cut off.

#include "platform/files/FileIO.h"
#include "recovery/InterruptedSaves.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace dz {

// Before a save writes fileName (a path carried as FileIOPaths.h says), known being what the
// document last read from or wrote to it: when the file has been rewritten, replaced or
// removed since, asks whether to write anyway (in the presets' language). No ends the
// command with the silent abort (EAbort), nothing written. Nothing is asked when nothing was
// known (an untitled document, a pipe).
void ConfirmSaveOverChangedFile(QWidget* parent, const QString& fileName, const FileIdentity& known);

// Tells, in the presets' language, that fileName (a path carried as FileIOPaths.h says), just
// opened, is not text and a save would damage it (NonTextFiles.h).
void ReportNotTextFile(QWidget* parent, const QString& fileName);

// Before a save writes over such a file: asks whether to save anyway, No the default. No ends
// the command with the silent abort (EAbort), nothing written.
void ConfirmSaveOfNotTextFile(QWidget* parent, const QString& fileName);

// The identity a recovered document knows its file by (path: native bytes; size and mtimeNs:
// the file as the record last saw it loaded or saved, size -1 for none): the file as it now
// stands while it is still that one, otherwise one that no file matches, so that the first
// save over a file changed or removed since asks. Nothing known without a file.
FileIdentity RecoveredFileIdentity(const std::string& path, int64_t size, int64_t mtimeNs);

// Tells what was done for each save in place that a kill or a crash cut off (what
// ReviewInterruptedSaves returned, run before any document is read), one message each, in the
// presets' language.
void ReportInterruptedSaves(QWidget* parent, const std::vector<InterruptedSave>& saves);

} // namespace dz
