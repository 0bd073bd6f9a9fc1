#pragma once
// Find next, Replace and Replace All of the Edit menu, on any text area. The routines search
// on the text area's own store (TCustomMemo::FindText) and never copy the whole text per
// press. They do not beep themselves: each tells the caller whether its search failed, so
// the forms give the beep and the routines stay testable without a display.

#include "platform/text/CustomMemo.h"

#include <string>

namespace dz {

struct SearchOptions {
    bool MatchCase = false; // the dialogs' box starts unticked
    bool Down = true;       // the dialogs start with direction Down
};

// Selects the next occurrence of what: downward from the end of the selection, or upward
// from its start (the last occurrence ending there or before). No wrap. An empty what is
// found nowhere. Returns false when nothing was found; selection and caret are then kept.
bool FindNext(TCustomMemo& memo, const std::u16string& what, const SearchOptions& options);

struct ReplaceOutcome {
    int Replaced = 0;  // occurrences replaced
    bool Beep = false; // the last search failed or the text area refused the change
};

// One press of Replace: a selection that already is what is replaced at once; otherwise the
// next occurrence after the selection is found and replaced. The replacement cannot be
// undone; the caret ends right after it.
ReplaceOutcome Replace(TCustomMemo& memo, const std::u16string& what, const std::u16string& with,
                       bool matchCase);

// Replace All: the selection when it is what, then every occurrence after it to the end of
// the text. Text a replacement inserted is never searched again, so the loop ends even when
// with contains what; occurrences before the starting point are left alone. Always ends
// with a beep (its last search fails), also when a read-only text refused the change. The
// text area replaces the occurrences through TCustomMemo::ReplaceEach, which says what
// becomes of formats and of the undo history.
ReplaceOutcome ReplaceAll(TCustomMemo& memo, const std::u16string& what, const std::u16string& with,
                          bool matchCase);

namespace detail {
// ReplaceAll with the size of its pieces given, so tests can make pieces tiny.
ReplaceOutcome ReplaceAllInPieces(TCustomMemo& memo, const std::u16string& what,
                                  const std::u16string& with, bool matchCase, int pieceLength);
} // namespace detail

} // namespace dz
