#pragma once
// The texts of reading and saving files beyond the save question, in English and Russian: the
// progress window of a slow read, the question asked before a save writes over a file that
// another program changed, replaced or removed since it was opened or last saved, the message
// at open and the question before a save of a file that is not text, and the messages at start
// about saves in place that were cut off. UTF-8; %1, %2... are filled in by
// the caller.

#include <string>

namespace dz {

struct FileTexts {
    const char* Reading;        // %1 the file: the progress window of a slow read
    const char* CancelReading;  // its button
    const char* ChangedCaption; // the caption of both questions
    const char* Changed;        // %1 the file
    const char* Yes;            // the two buttons, with their access keys
    const char* No;
    const char* NotText;        // %1 the file: told once, when it is opened
    const char* SaveNotText;    // %1 the file: asked before a save writes over it
    const char* Finished;       // %1 the file: the save was completed from its copy
    const char* Restored;       // %1 the file: the old contents were put back
    const char* Kept;           // %1 the file, %2 the copy of the old contents
    const char* KeptNew;        // appended to Kept: %1 the copy of the new contents
};

// The table for a language setting: Russian for "russian", English for anything else.
const FileTexts& FileTextsFor(const std::string& language);

} // namespace dz
