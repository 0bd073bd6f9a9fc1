#pragma once
// The texts of the recovery of unsaved work, in English and Russian: the question offering
// records left by a run that ended without saving, and the messages about records that could
// not be read or kept. UTF-8; %1, %2... are filled in by the caller.

#include <string>

namespace dz {

struct RecoveryTexts {
    const char* Caption;       // the question's caption
    const char* Intro;         // before the list of documents
    const char* Entry;         // one document: %1 name, %2 folder, %3 when last edited
    const char* EntryNoFile;   // one document that never had a file: %1 name, %2 when
    const char* ChangedOnDisk; // appended to an entry whose file changed since
    const char* Unreadable;    // heading of the records that cannot be read
    const char* Ask;           // after the list
    const char* Recover;       // the three buttons, with their access keys
    const char* Discard;
    const char* Later;
    const char* Skipped;       // %1 name, %2 why: a record that could not be recovered
    const char* Disabled;      // %1 the file, %2 the system's text: keeping records stopped
    const char* WhyBaseChanged; // the loaded file's copy no longer matches
    const char* WhyDamaged;     // the record cannot be read
};

// The table for a language setting: Russian for "russian", English for anything else, so a
// hand-edited presets file never leaves the user without the question.
const RecoveryTexts& RecoveryTextsFor(const std::string& language);

} // namespace dz
