/*
 * Puts the results of file checks before the user in the language of Presets.Language. The two
 * Confirm functions either return, which lets the save go on, or leave through Abort, so they must
 * run before anything is written. RecoveredFileIdentity prepares the identity that a later
 * ConfirmSaveOverChangedFile compares with the disk.
 */
#include "shared/SaveChecks.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/base/Errors.h"
#include "platform/files/FileIOPaths.h"
#include "presets/Presets.h"
#include "texts/FileTexts.h"

namespace dz {

namespace {

QString Shown(const std::string& nativePath) { return PathForDisplay(PathFromNative(nativePath)); }

} // namespace

void ConfirmSaveOverChangedFile(QWidget* parent, const QString& fileName, const FileIdentity& known) {
    if (!ChangedSince(known, NativePath(fileName)))
        return;
    const FileTexts& texts = FileTextsFor(Presets.Language);
    const QString text = QString::fromUtf8(texts.Changed).arg(PathForDisplay(fileName));
    // No is the default: the key pressed to get rid of a box keeps the other program's file.
    const int answer = Dialogs().Choose(parent, QString::fromUtf8(texts.ChangedCaption), text,
                                        {QString::fromUtf8(texts.Yes), QString::fromUtf8(texts.No)}, 1);
    // Yes is button 0; any other answer ends the command.
    if (answer != 0)
        Abort();
}

void ReportNotTextFile(QWidget* parent, const QString& fileName) {
    const FileTexts& texts = FileTextsFor(Presets.Language);
    Dialogs().ShowMessage(parent, ApplicationTitle(), QString::fromUtf8(texts.NotText).arg(PathForDisplay(fileName)));
}

// Asks on every call: the caller has to know already that the file is not text.
void ConfirmSaveOfNotTextFile(QWidget* parent, const QString& fileName) {
    const FileTexts& texts = FileTextsFor(Presets.Language);
    const QString text = QString::fromUtf8(texts.SaveNotText).arg(PathForDisplay(fileName));
    const int answer = Dialogs().Choose(parent, QString::fromUtf8(texts.ChangedCaption), text,
                                        {QString::fromUtf8(texts.Yes), QString::fromUtf8(texts.No)}, 1);
    if (answer != 0)
        Abort();
}

FileIdentity RecoveredFileIdentity(const std::string& path, int64_t size, int64_t mtimeNs) {
    if (path.empty() || size < 0)
        return {};
    const FileIdentity now = CurrentIdentity(path);
    // The record holds one nanosecond count, so the two time fields are joined first: 5 s and 20
    // ns give 5000000020. A file of equal size but another time fails here.
    if (now.Known && int64_t(now.Size) == size &&
        now.ModifiedSeconds * 1000000000 + now.ModifiedNanoseconds == mtimeNs)
        return now;
    FileIdentity gone; // no file has inode 0
    // Without Known the next save would go ahead with no question.
    gone.Known = true;
    gone.Size = uint64_t(size);
    return gone;
}

void ReportInterruptedSaves(QWidget* parent, const std::vector<InterruptedSave>& saves) {
    const FileTexts& texts = FileTextsFor(Presets.Language);
    for (const InterruptedSave& save : saves) {
        QString text;
        switch (save.Outcome) {
        case InterruptedSave::Finished:
            text = QString::fromUtf8(texts.Finished).arg(Shown(save.Target));
            break;
        case InterruptedSave::Restored:
            text = QString::fromUtf8(texts.Restored).arg(Shown(save.Target));
            break;
        case InterruptedSave::Kept:
            // Both paths go into one arg call, so a "%2" inside the target's name is not taken for
            // the second placeholder.
            text = QString::fromUtf8(texts.Kept).arg(Shown(save.Target), Shown(save.Copy));
            if (!save.NewCopy.empty())
                text += QString::fromUtf8(texts.KeptNew).arg(Shown(save.NewCopy));
            break;
        }
        Dialogs().ShowMessage(parent, ApplicationTitle(), text);
    }
}

} // namespace dz
