#pragma once
// The status line both programs keep in their status bar: the clock, the memory load, the
// line count and the caret's line and column, labelled in the current language.
//
// It runs ten times a second in padmulti and at every 10 ms tick in padsingle, so it asks the
// text area only its line queries (no copy of the text, no scan of it) and touches the panel
// only when the text has changed, so an idle program does not repaint.

#include <QString>
#include <functional>
#include <string>

class QLabel;

namespace dz {

class TCustomMemo;

// N, L and C of the status line.
struct TCaretPlace {
    int Lines = 0;  // line count, an empty last line left out
    int Line = 0;   // line of the selection start, from 1
    int Column = 0; // column of the selection start in its line, from 1
};

// The place of the selection start in memo, in its lines (display lines while word wrap is
// on); all zeros when there is no text area.
TCaretPlace StatusCaretPlace(const TCustomMemo* memo);

// The whole status text, or a null QString for a language that has no labels (anything but
// "english" and "russian", compared byte for byte).
QString StatusText(const std::string& language, const QString& time, int memoryLoad, const TCaretPlace& place);

// Where the clock and the memory load come from; by default the system clock in the
// locale's long time format and the machine's memory status. Tests pass fixed ones.
struct TStatusSources {
    std::function<QString()> Time;
    std::function<int()> MemoryLoad;
};
const TStatusSources& SystemStatusSources();

// Composes the status text for memo (nullptr: no document) in Presets.Language and puts it
// into panel when it differs from what the panel shows; for a language without labels the
// panel is left as it was. Returns whether the panel's text changed.
bool UpdateStatusLine(const TCustomMemo* memo, QLabel& panel,
                      const TStatusSources& sources = SystemStatusSources());

} // namespace dz
