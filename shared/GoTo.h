#pragma once
// The go-to-line operation of the Go to dialog, on any text area. Lines are the text area's
// own: display lines while word wrap is on.

#include "platform/text/CustomMemo.h"

#include <string>

namespace dz {

// The number of lines, leaving out a last line that is empty: a text ending with a line end
// has as many lines as line ends, an empty text none.
int GoToLineCount(const TCustomMemo& memo);

enum class GoToOutcome {
    Moved,      // the caret is at the start of the line asked for (or of the last line for n <= 0)
    Stayed,     // fewer than two lines: the caret does not move and nothing is said
    NoSuchLine, // n beyond the last line: the caret does not move; the user is told
};

// Puts the caret, with nothing selected, at the first character of line n (counted from 1);
// n <= 0 means the last line. Works only on texts of two lines or more.
GoToOutcome GoToLine(TCustomMemo& memo, int n);

// The line number typed in the dialog, converted as the run time converts integers; throws
// EConvertError ("'%s' is not a valid integer value") for anything else.
int GoToLineNumber(const std::string& fieldText);

// The text of the "no such line" box for a language: English or Russian, or nullptr for any
// other language (no box is shown then).
const char* NoSuchLineText(const std::string& language);

} // namespace dz
