/*
 * Reads command-line arguments into an action, a file list and a problem text, and answers on the
 * standard streams. ParseCommandLine only reads and prints nothing; both entry points rely on it.
 * AnswerInformationOptions takes the raw argv and acts on help and version alone, while
 * ReadFileArguments takes an argument list later and also reports errors. Both return -1 when the
 * program should go on, and an exit status otherwise.
 */
#include "shared/CommandLine.h"

#include <cstdio>

namespace dz {

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine line;
    bool options = true;
    for (const QString& argument : arguments) {
        // Only the first "--" is swallowed. With options switched off a second one falls through
        // to the files, so "-- -- -v" gives the files "--" and "-v".
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            // Returns at once with no files and no problem, so an unknown option met earlier is
            // forgotten: "-x a.txt --help" is Help, not Error.
            if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
                return {TCommandLine::Help, {}, {}};
            if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
                return {TCommandLine::Version, {}, {}};
            // Kept looking: a --help further on still answers.
            if (line.Problem.isEmpty())
                line.Problem = QStringLiteral("unknown option '%1'").arg(argument);
            continue;
        }
        line.Files.append(argument);
    }
    // Decided only after the loop, so that a later help or version option can still win. Files
    // gathered so far stay in the result beside the error.
    if (!line.Problem.isEmpty())
        line.Action = TCommandLine::Error;
    return line;
}

QString ProgramName(TEdition edition) {
    return edition == TEdition::Padsingle ? QStringLiteral("padsingle") : QStringLiteral("padmulti");
}

QString DesktopFileName(TEdition edition) {
    return edition == TEdition::Padsingle ? QStringLiteral("com.tevrin.Padsingle")
                                          : QStringLiteral("com.tevrin.Padmulti");
}

QString VersionText(TEdition edition) {
    return ProgramName(edition) + QLatin1Char(' ') + QString::fromLatin1(EditionVersion(edition)) +
           QLatin1Char('\n');
}

QString UsageText(TEdition edition) {
    const bool single = edition == TEdition::Padsingle;
    QString text = QStringLiteral("Usage: %1 [OPTION]... [--] %2\n").arg(ProgramName(edition), single ? "[FILE]" : "[FILE]...");
    text += single ? QStringLiteral("Edits one document as rich text; FILE is read as RTF or as plain text and saved as RTF.\n")
                   : QStringLiteral("Edits plain-text documents, each FILE in a document window of its own.\n");
    text += QStringLiteral("\n"
                           "Options:\n"
                           "  -h, --help     show this help and exit\n"
                           "  -v, --version  show the version and exit\n"
                           "  --             end of the options: every argument after it is a file name,\n"
                           "                 also one that starts with a dash\n"
                           "\n"
                           "Qt's own options are accepted too, such as -platform NAME, -display DISPLAY\n"
                           "and -style STYLE.\n"
                           "\n"
                           "Settings: $DADODEZ_PRESETS, or else $XDG_CONFIG_HOME/dadodez/presets.dat\n"
                           "(by default ~/.config/dadodez/presets.dat).\n");
    return text;
}

namespace {
int Print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // Buffered text may not have been written yet; flushing here lets a failure show in the exit
    // status, 0 for success and 1 for failure.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
} // namespace

int AnswerInformationOptions(TEdition edition, int argc, const char* const* argv) {
    QStringList arguments;
    // Starts at 1 because argv[0] is the program's own name, which would otherwise be read as a
    // file.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const TCommandLine line = ParseCommandLine(arguments);
    if (line.Action != TCommandLine::Help && line.Action != TCommandLine::Version)
        return -1; // errors wait until Qt has taken its own options
    return Print(line.Action == TCommandLine::Help ? UsageText(edition) : VersionText(edition));
}

int ReadFileArguments(TEdition edition, const QStringList& arguments, QStringList* files) {
    const TCommandLine line = ParseCommandLine(arguments);
    if (line.Action == TCommandLine::Help)
        return Print(UsageText(edition));
    if (line.Action == TCommandLine::Version)
        return Print(VersionText(edition));
    if (line.Action == TCommandLine::Error) {
        const QString name = ProgramName(edition);
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(name),
                     line.Problem.toLocal8Bit().constData(), qPrintable(name));
        // files is left untouched here and in the two returns above, so a caller may rely on it
        // only after -1.
        return 2;
    }
    *files = line.Files;
    return -1;
}

} // namespace dz
