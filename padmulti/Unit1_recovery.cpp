// TForm1: the recovery of unsaved work. Every modified document keeps a record of its
// unsaved edits (recovery/); at start-up the records of runs that ended without saving are
// offered back in one question.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileIOPaths.h"
#include "platform/edit/TMemo.h"
#include "presets/Presets.h"
#include "recovery/DocumentJournal.h"
#include "recovery/RecoveryService.h"
#include "texts/RecoveryTexts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

using dz::recovery::RecoveryService;

namespace {

QString Tr(const char* text) { return QString::fromUtf8(text); }

QString NameOf(const RecoveryService::Record& record) {
    const std::string& path = record.Journal.Header.Path;
    return path.empty() ? Untitled : DisplayName(dz::PathFromNative(path));
}

QString Describe(const RecoveryService::Record& record, const dz::RecoveryTexts& t) {
    const std::string& path = record.Journal.Header.Path;
    const QString when = QLocale::system().toString(
        QDateTime::fromMSecsSinceEpoch(record.Journal.LastTime), QLocale::ShortFormat);
    QString line = QStringLiteral("\u2022 ");
    if (path.empty())
        return line + Tr(t.EntryNoFile).arg(Untitled, when);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    line += Tr(t.Entry).arg(NameOf(record), dz::PathForDisplay(dz::PathFromNative(folder)), when);
    if (record.FileChanged)
        line += Tr(t.ChangedOnDisk);
    return line;
}

} // namespace

void TForm1::EnableRecovery() {
    if (!Recovery)
        Recovery = std::make_shared<RecoveryService>("padmulti", dz::recovery::DocumentKind::Plain,
                                                     [this] { return static_cast<QWidget*>(this); });
}

void TForm1::OfferRecovery() {
    if (!Recovery)
        return;
    RecoveryService::Found found = Recovery->FindLeftRecords();
    if (found.Records.empty() && found.Damaged.empty()) {
        Recovery->ReleaseClaims();
        return;
    }
    const dz::RecoveryTexts& t = dz::RecoveryTextsFor(dz::Presets.Language);
    QStringList lines;
    if (!found.Records.empty()) {
        lines << Tr(t.Intro) << QString();
        for (const RecoveryService::Record& record : found.Records)
            lines << Describe(record, t);
    }
    if (!found.Damaged.empty()) {
        if (!lines.isEmpty())
            lines << QString();
        lines << Tr(t.Unreadable);
        for (const std::string& name : found.Damaged) {
            lines << QStringLiteral("\u2022 ") + QString::fromStdString(Recovery->PathOf(name + ".journal"));
            Recovery->SetAsideDamaged(name);
        }
    }
    if (found.Records.empty()) {
        dz::Dialogs().ShowMessage(this, Tr(t.Caption), lines.join(QLatin1Char('\n')));
        Recovery->ReleaseClaims();
        return;
    }
    lines << QString() << Tr(t.Ask);
    const int answer = dz::Dialogs().Choose(this, Tr(t.Caption), lines.join(QLatin1Char('\n')),
                                            {Tr(t.Recover), Tr(t.Discard), Tr(t.Later)});
    QStringList problems;
    if (answer == 0) {
        for (const RecoveryService::Record& record : found.Records) {
            std::u16string text;
            QString why;
            if (!Recovery->RebuildText(record, text, why)) {
                problems << Tr(t.Skipped).arg(NameOf(record), why);
                Recovery->SetAsideDamaged(record.Name);
                continue;
            }
            // Set up as Open sets up a document, with the recovered text, left modified so
            // that nothing reaches the file until the user saves.
            const dz::recovery::JournalHeader& header = record.Journal.Header;
            TForm4* document = CreateDocument();
            document->FileName = header.Path.empty() ? Untitled : dz::PathFromNative(header.Path);
            document->SetCaption(header.Path.empty() ? Untitled : DisplayName(document->FileName));
            document->Encoding = static_cast<dz::TextEncoding>(header.Encoding);
            ApplyPresets(*document);
            if (document->Journal)
                document->Journal->BeginLoad();
            document->Memo1->SetText(std::move(text));
            if (document->Journal)
                document->Journal->Adopt(record);
            document->Memo1->SetModified(true);
            ApplyWordWrapMark();
        }
    } else if (answer == 1) {
        for (const RecoveryService::Record& record : found.Records)
            Recovery->DiscardRecord(record);
    }
    if (Recovery->On())
        Recovery->Writer().Wait(); // the records carried over have left their old names
    Recovery->ReleaseClaims();
    if (!problems.isEmpty())
        dz::Dialogs().ShowMessage(this, Tr(t.Caption), problems.join(QLatin1Char('\n')));
}
