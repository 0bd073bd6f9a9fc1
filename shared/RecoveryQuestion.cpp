/*
 * Finds the recovery records left behind, words the question about them and returns the user's
 * answer. AskAboutLeftRecords drives this: it searches, has the text composed, sets damaged
 * records aside, then shows either a plain message or the choice. The claims are released here
 * only when there is nothing to recover; with an answer they are still held when the caller gets
 * it, along with the records in found. The wording is looked up by the presets' language each time
 * a text is made.
 */
#include "shared/RecoveryQuestion.h"

#include "platform/app/Dialogs.h"
#include "platform/files/FileIOPaths.h"
#include "presets/Presets.h"
#include "texts/RecoveryTexts.h"

#include <QDateTime>
#include <QLocale>

#include <cstring>

namespace dz::recovery {

namespace {

// Only converts from UTF-8; the language was settled when the RecoveryTexts were picked.
QString Tr(const char* text) { return QString::fromUtf8(text); }
const QString Bullet = QStringLiteral("\u2022 ");

QString Describe(const RecoveryService::Record& record, const RecoveryTexts& t) {
    const std::string& path = record.Journal.Header.Path;
    // LastTime counts milliseconds since the epoch. Date and time follow the system's locale, not
    // the presets' language.
    const QString when = QLocale::system().toString(
        QDateTime::fromMSecsSinceEpoch(record.Journal.LastTime), QLocale::ShortFormat);
    if (path.empty())
        return Bullet + Tr(t.EntryNoFile).arg(RecordDocumentName(record), when);
    const size_t slash = path.rfind('/');
    // "/home/a/b.txt" gives "/home/a". For "/b.txt" the part before the slash would be empty, so
    // "/" is put in its place.
    const std::string folder = slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
    // One arg call with all values fills the places in a single pass, so a file called "a%2.txt"
    // keeps its "%2"; chained calls would put the folder into it.
    QString line = Bullet + Tr(t.Entry).arg(RecordDocumentName(record),
                                            PathForDisplay(PathFromNative(folder)), when);
    if (record.FileChanged)
        line += Tr(t.ChangedOnDisk);
    return line;
}

} // namespace

QString RecordDocumentName(const RecoveryService::Record& record) {
    const std::string& path = record.Journal.Header.Path;
    if (path.empty())
        return QStringLiteral("untitled");
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    return PathForDisplay(PathFromNative(path.substr(path.rfind('/') + 1)));
}

RecoveryQuestion ComposeRecoveryQuestion(const RecoveryService& service, const RecoveryService::Found& found) {
    const RecoveryTexts& t = RecoveryTextsFor(Presets.Language);
    QStringList lines;
    if (!found.Records.empty()) {
        lines << Tr(t.Intro) << QString();
        for (const RecoveryService::Record& record : found.Records)
            lines << Describe(record, t);
    }
    if (!found.Damaged.empty()) {
        // The blank line only separates this part from the records above; with damaged records
        // alone the text starts with their heading.
        if (!lines.isEmpty())
            lines << QString();
        lines << Tr(t.Unreadable);
        for (const std::string& name : found.Damaged)
            lines << Bullet + PathForDisplay(PathFromNative(service.PathOf(name + ".journal")));
    }
    if (!found.Records.empty())
        lines << QString() << Tr(t.Ask);
    // The buttons must stay in the order of RecoveryAnswer, as the choice is passed on as a plain
    // number.
    return {Tr(t.Caption), lines.join(QLatin1Char('\n')), {Tr(t.Recover), Tr(t.Discard), Tr(t.Later)}};
}

QString SkippedRecordsText(const QStringList& skipped) { return skipped.join(QLatin1Char('\n')); }

QString SkippedRecordLine(const RecoveryService::Record& record, RecoveryFailure why) {
    const RecoveryTexts& t = RecoveryTextsFor(Presets.Language);
    // Any reason other than BaseChanged is reported as damage.
    return Tr(t.Skipped).arg(RecordDocumentName(record),
                             Tr(why == RecoveryFailure::BaseChanged ? t.WhyBaseChanged : t.WhyDamaged));
}

// Call it once for a service: each call adds a connection, and so another message box. The parent
// function is kept and asked only when the signal comes, so it can give the window that exists by
// then.
void ReportWhenRecoveryStops(RecoveryService& service, std::function<QWidget*()> parent) {
    QObject::connect(&service, &RecoveryService::Disabled, &service,
                     [parent = std::move(parent)](const QString& what, int error) {
                         const RecoveryTexts& t = RecoveryTextsFor(Presets.Language);
                         const QString text =
                             Tr(t.Disabled).arg(PathForDisplay(PathFromNative(what.toStdString())),
                                                QString::fromLocal8Bit(std::strerror(error)));
                         Dialogs().ShowMessage(parent ? parent() : nullptr, Tr(t.Caption), text);
                     });
}

std::optional<int> AskAboutLeftRecords(RecoveryService& service, QWidget* parent, RecoveryService::Found& found) {
    found = service.FindLeftRecords();
    if (found.Records.empty() && found.Damaged.empty()) {
        service.ReleaseClaims();
        return std::nullopt;
    }
    const RecoveryQuestion question = ComposeRecoveryQuestion(service, found);
    // Done before the user answers, so damaged records are set aside even when the choice is
    // Later. The text is composed first and already holds their paths.
    for (const std::string& name : found.Damaged)
        service.SetAsideDamaged(name);
    // With damaged records alone there is nothing to choose, so the buttons go unused.
    if (found.Records.empty()) {
        Dialogs().ShowMessage(parent, question.Caption, question.Text);
        service.ReleaseClaims();
        return std::nullopt;
    }
    return Dialogs().Choose(parent, question.Caption, question.Text, question.Buttons, 0);
}

} // namespace dz::recovery
