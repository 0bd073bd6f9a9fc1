#pragma once
// The contract of a multi-line text area, as the form code and the shared routines (find,
// replace, go to, status line, printing) use it. The plain edit control (edit/TMemo.h) and
// the rich text area implement it.
//
// Positions are zero-based offsets into Text(), in which every line end is CR LF and counts
// as two characters; the breaks that word wrap shows are not characters. The line queries
// count display lines while word wrap is on, as the edit-control messages do.
//
// A position between the two halves of a CR LF pair or of a surrogate pair is no place for
// the caret: every position the text area is given (SetSelStart, SetSelLength, SetSel) is
// clipped to the text and then moved back to the start of the pair it would split
// (ClampToCharacter below), and FindText never reports a match that starts or ends inside one.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace dz {

// Whether the position between before and at splits a CR LF pair or a surrogate pair.
inline bool InsidePair(char16_t before, char16_t at) {
    return (before == u'\r' && at == u'\n') ||
           (before >= 0xD800 && before <= 0xDBFF && at >= 0xDC00 && at <= 0xDFFF);
}

// pos clipped to [0, length] and moved off the middle of a pair; charAt(i) reads the text.
template <class CharAt>
int ClampToCharacter(int pos, int length, CharAt&& charAt) {
    pos = std::clamp(pos, 0, length);
    if (pos > 0 && pos < length && InsidePair(charAt(pos - 1), charAt(pos)))
        --pos;
    return pos;
}

class TCustomMemo {
public:
    virtual ~TCustomMemo() = default;

    // --- text ---------------------------------------------------------------------------
    // The whole text, lines joined by CR LF.
    virtual std::u16string Text() const = 0;
    // Replaces the whole text; clears undo, puts the caret at 0; Modified is left alone.
    // Throws EOutOfResources("Text exceeds memo capacity") when the text is too large.
    virtual void SetText(const std::u16string& text) = 0;
    virtual int TextLength() const = 0;
    // Characters [start, start + count), clipped to the text.
    virtual std::u16string TextRange(int start, int count) const = 0;

    // --- selection ----------------------------------------------------------------------
    virtual int SelStart() const = 0;
    // Collapses the selection to a caret at pos (clipped to the text).
    virtual void SetSelStart(int pos) = 0;
    virtual int SelLength() const = 0;
    // Extends the selection from SelStart over len characters and scrolls it into view.
    virtual void SetSelLength(int len) = 0;
    virtual std::u16string SelText() const = 0;
    // EM_SETSEL: anchor at start, caret at end; end == -1 means the end of the text.
    virtual void SetSel(int start, int end) = 0;
    // EM_REPLACESEL; the caret ends after the new text (clamped, should the new text end in
    // a CR before an LF). Without undo the undo history is emptied. Returns false when the
    // text area refused the change (read-only), in which case nothing changed.
    virtual bool ReplaceSel(const std::u16string& text, bool canUndo) = 0;
    // EM_SCROLLCARET.
    virtual void ScrollCaret() = 0;

    // --- search on the store (no copy of the whole text) ---------------------------------
    // First offset >= from (down) or the last offset whose match ends <= from (up) at which
    // the text holds what; -1 when there is none or what is empty.
    virtual int FindText(const std::u16string& what, int from, bool matchCase, bool down) const = 0;

    // --- Replace All ----------------------------------------------------------------------
    // Replaces the length characters at each of starts (ascending, none reaching into the
    // next) by with, leaving the caret after the last replacement. Returns false, with nothing
    // changed, when the text area refuses the change (read-only). Here the stretch from the
    // first to the last is rebuilt and replaced at once, which suits plain text and, as
    // ReplaceSel without undo, empties the undo history; an area with formatting replaces the
    // matched characters alone, so that every other character keeps its format.
    virtual bool ReplaceEach(const std::vector<int>& starts, int length, const std::u16string& with);
    // The calls of one Replace All come between these two: an area that keeps its undo history
    // through ReplaceEach takes all of them back in one step.
    virtual void BeginReplaceAll() {}
    virtual void EndReplaceAll() {}

    // --- lines (display lines while word wrap is on) -----------------------------------
    // EM_GETLINECOUNT: at least 1, an empty last line included.
    virtual int LineCount() const = 0;
    // EM_LINEFROMCHAR: the line holding pos (pos beyond the text: the last line).
    virtual int LineFromChar(int pos) const = 0;
    // EM_LINEINDEX: offset of the first character of line, or -1 beyond the last line.
    virtual int LineIndex(int line) const = 0;
    // EM_LINELENGTH: length of the line holding pos, line end excluded.
    virtual int LineLength(int pos) const = 0;
    // Completes any line layout still running in the background, so that the display-line
    // queries are exact rather than estimated; commands that act on a line number call it.
    virtual void FinishLayout() {}
    // Lines->Count: hard lines, leaving out an empty last line. Lines[i] without line end.
    virtual int LinesCount() const = 0;
    virtual std::u16string Line(int index) const = 0;

    // --- editing commands ---------------------------------------------------------------
    virtual bool CanUndo() const = 0;
    virtual void Undo() = 0;
    virtual void ClearUndo() = 0;
    virtual void CutToClipboard() = 0;
    virtual void CopyToClipboard() = 0;
    virtual void PasteFromClipboard() = 0;
    virtual void SelectAll() = 0;

    // --- state --------------------------------------------------------------------------
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    // The text area exists as a window (it always does once constructed here).
    virtual bool HandleAllocated() const { return true; }
    virtual void SetFocus() = 0;
};

inline bool TCustomMemo::ReplaceEach(const std::vector<int>& starts, int length, const std::u16string& with) {
    if (starts.empty())
        return true;
    const int start = starts.front(), end = starts.back() + length;
    std::u16string replaced;
    replaced.reserve(static_cast<size_t>(end - start) + starts.size() * with.size());
    int at = start;
    for (int hit : starts) {
        if (hit > at)
            replaced += TextRange(at, hit - at);
        replaced += with;
        at = hit + length;
    }
    SetSel(start, end);
    return ReplaceSel(replaced, false);
}

} // namespace dz
