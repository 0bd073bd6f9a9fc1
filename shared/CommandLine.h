#pragma once
// The programs' command lines: file names, --help, --version and "--" (after which every
// argument is a file name, also one that starts with a dash). Qt's own options (-platform,
// -display, -style, ...) are taken out by the application object before the arguments are
// read here.

#include "texts/LanguageTables.h"

#include <QString>
#include <QStringList>

namespace dz {

struct TCommandLine {
    enum TAction { Run, Help, Version, Error };
    TAction Action = Run;
    QStringList Files; // in the order given
    QString Problem;   // for Error: what was wrong, for the user
};

// Reads the arguments that follow the program's name. --help (-h) and --version (-v) win over
// everything else before "--"; any other argument that starts with a dash is an error. A lone
// "-" is a file name.
TCommandLine ParseCommandLine(const QStringList& arguments);

// What --help and --version print (each ends with a line end).
QString UsageText(TEdition edition);
QString VersionText(TEdition edition);

// The program file's name and its desktop entry's id.
QString ProgramName(TEdition edition);
QString DesktopFileName(TEdition edition);

// Answers --help and --version from the raw argv, before the application object exists, so
// neither needs a display. Returns the exit status then, or -1 when the program should start.
// Arguments that Qt would take for itself are read as they come; none of its options is
// spelled like ours.
int AnswerInformationOptions(TEdition edition, int argc, const char* const* argv);

// After the application object has taken its own options: reports a bad command line on the
// standard error and returns the exit status (2), or returns -1 with the file names in files.
int ReadFileArguments(TEdition edition, const QStringList& arguments, QStringList* files);

} // namespace dz
