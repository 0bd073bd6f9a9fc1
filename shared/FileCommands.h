#pragma once
// Pure rules of the file commands: the name Save as writes to, and the save question's text.

#include <string>

namespace dz {

// The name Save as writes: the chosen name itself when its fourth character from the end (or
// its first, for names of three characters or fewer) is a full stop, else the name with
// ".txt" appended. Only that one position counts, so "a.b/c" is kept and "x.html" becomes
// "x.html.txt".
std::u16string SaveAsFileName(const std::u16string& chosen);

// The save question for a language. Any language other than Russian asks in English, so a
// hand-edited presets file never leaves the user without the question.
const char* SaveQuestionText(const std::string& language);

} // namespace dz
