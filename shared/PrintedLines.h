#pragma once
// The lines a print job prints, taken from a text area before the job starts, so the job
// goes on unchanged whatever happens to the text area meanwhile.

#include "platform/text/CustomMemo.h"

#include <string>
#include <vector>

namespace dz {

// A printed line holds at most this many characters; the rest of a longer line is left out.
constexpr int MaxPrintedLineLength = 4096;

// The text area's lines without their line ends, each cut to MaxPrintedLineLength. While
// word wrap is on every display line is a line of its own. An empty last line is left out,
// so a text ending with a line end gives no blank line for it.
std::vector<std::u16string> PrintedLines(TCustomMemo& memo);

} // namespace dz
