#pragma once
// TextEditor: the editing side of the plain edit control, without a window. It works on a
// TextModel (the text with its lines, owned by the caller) and owns what editing adds to it:
// the selection (anchor and caret), the undo history, the modified and read-only flags, the
// typing limit and the capacity, and the operations on them (typing, pasting, erasing,
// replacing a range, undo and redo, steps by character and by word).
//
// It knows nothing of pixels or display lines beyond one flag of the caret's: the widget
// (TMemo) maps keys and the mouse onto these operations and follows every change through the
// Listener (caches, painting, scrolling, its signals). Its operations leave the selection
// within the text and off the middle of a CR LF pair or a surrogate pair (ReplaceText alone
// leaves placing it to the caller).

#include "platform/text/TextLoader.h"
#include "platform/text/edit/model/TextModel.h"
#include "platform/text/edit/model/UndoStack.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace dz {

// One change of the store, as the listener sees it.
struct TextChange {
    int Start = 0, Removed = 0, Inserted = 0;
    // The hard lines that held the removed range before the change (the one after LastLine
    // may have been joined to it), and how many hard lines the change added (negative when
    // it took some away).
    int FirstLine = 0, LastLine = 0, LineDelta = 0;
    bool Whole = false; // the whole text was replaced (SetText)
};

class TextEditor {
public:
    // The largest text held, in characters (UTF-16 code units): 512 Mi - 1, so that any
    // position plus any length stays below 2^31.
    static constexpr int DefaultCapacity = PlainTextCapacity;

    // Follows the changes, in this order for each: TextChanging, the store changes,
    // TextChanged; then, for Edit, Undo and Redo, Edited once the caret is placed.
    class Listener {
    public:
        virtual ~Listener() = default;
        // Just before the store replaces `removed` characters at `start` (still readable).
        virtual void TextChanging(int start, int removed) = 0;
        // Just after the store changed; the selection is not yet moved and may lie beyond
        // the text.
        virtual void TextChanged(const TextChange& change) = 0;
        // Edit, Undo or Redo has changed the text (starting at `start`) and placed the caret.
        // fromHistory: Undo or Redo.
        virtual void Edited(int start, bool fromHistory) = 0;
        // Typing or pasting met the typing limit or the capacity: part of it or all of it was
        // left out.
        virtual void LimitReached() = 0;
    };

    explicit TextEditor(TextModel& model, Listener* listener = nullptr)
        : model_(model), listener_(listener) {}
    void SetListener(Listener* listener) { listener_ = listener; }

    TextModel& Model() { return model_; }
    const TextModel& Model() const { return model_; }
    int Length() const { return model_.Length(); }

    // --- text ---------------------------------------------------------------------------------
    // Replaces the whole text (taken over without a copy); empties the undo history and puts
    // the caret at 0; Modified stays. Throws EOutOfResources("Text exceeds memo capacity")
    // beyond the capacity, leaving everything as it was.
    void SetText(std::u16string&& text);
    void SetText(TextStore&& text);
    // Replaces [start, start + removed) by text and tells the listener; no undo, the
    // selection and the flags left alone. The range must lie within the text.
    void ReplaceText(int start, int removed, std::u16string_view text);
    // Replaces a range, recording the change in the history when undo is set (grouped by
    // kind), and puts the caret after the new text (moved back should the text end in a CR
    // before an LF or in half a surrogate pair). Leaves the flags alone.
    void Edit(int start, int removed, std::u16string_view text, UndoStep::Kind kind, bool undo);
    // EM_REPLACESEL: the selection replaced as one step of its own, or without undo (the
    // history is then emptied). Never held to the typing limit. False, and nothing changed,
    // when read-only; throws EOutOfResources("Text exceeds memo capacity") beyond the capacity.
    bool ReplaceSel(std::u16string_view text, bool canUndo);

    // --- selection ----------------------------------------------------------------------------
    int Anchor() const { return anchor_; }
    int Caret() const { return caret_; }
    int SelStart() const { return std::min(anchor_, caret_); }
    int SelEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }
    // Both ends clipped to the text and off the middle of a pair; true when the selection
    // moved (the current typing or erasing step is then closed).
    bool SetSelection(int anchor, int caret);
    // The caret is shown at the end of a wrapped display line rather than at the start of the
    // next one (the same position). Set by the widget (End, clicks past a line's end);
    // cleared by every edit.
    bool CaretAtLineEnd() const { return caretAtLineEnd_; }
    void SetCaretAtLineEnd(bool atEnd) { caretAtLineEnd_ = atEnd; }
    // pos clipped to the text and moved off the middle of a CR LF pair or a surrogate pair,
    // so no edit at the caret can leave half of one behind.
    int ClampToCharacter(int pos) const;

    // --- steps --------------------------------------------------------------------------------
    // One character on: a CR LF pair and a surrogate pair are passed over whole.
    int NextChar(int pos) const;
    int PrevChar(int pos) const;
    // Ctrl+Right: past this word (or run of punctuation), then past the blanks after it; a
    // line end is a stop of its own.
    int NextWord(int pos) const;
    // Ctrl+Left: back over blanks, then to the start of the word (or run) before them.
    int PrevWord(int pos) const;
    // The word a double click at pos selects, with the blanks that follow it.
    void WordAt(int pos, int* start, int* end) const;

    // --- typing and erasing (all refused while read-only) --------------------------------------
    // Typed text over the selection; beyond the room left what fits goes in and the listener
    // hears LimitReached. Typing joins the open step of the history (words, see UndoStack).
    void InsertTyped(std::u16string_view text, UndoStep::Kind kind = UndoStep::Typing);
    // Text from outside (clipboard, an input method's commit holding line ends) over the
    // selection: one undo step, cut to the room left, never inside a pair.
    void InsertPasted(std::u16string text);
    // Backspace and Delete: the selection, or the character before / after the caret (a line
    // end or a surrogate pair whole); runs of them group into one step.
    void EraseBack();
    void EraseForward();
    // The selection removed as one step of its own (Cut, Delete with a selection); false
    // when there is none or the text is read-only.
    bool EraseSelection();

    // --- history ------------------------------------------------------------------------------
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    // Takes the last step back and selects the text it brings back; false when there is
    // none or the text is read-only.
    bool Undo();
    // Does the last undone step again, the caret after it; false when there is none or the
    // text is read-only. A new change drops what could be redone.
    bool Redo();
    void ClearUndo() { history_.Clear(); }

    // --- flags and the limit ------------------------------------------------------------------
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // EM_LIMITTEXT: what typing and pasting may grow the text to; 0 = no limit below the
    // capacity.
    int Limit() const { return limit_; }
    void SetLimit(int limit) { limit_ = std::max(0, limit); }
    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity) { capacity_ = std::clamp(capacity, 0, DefaultCapacity); }
    // Characters typing or pasting may still add (negative when the text is already beyond
    // the limit).
    int RoomLeft() const;
    // The classic control is rebuilt (a word-wrap change): the text and Modified stay; the
    // limit, the history and the selection start afresh.
    void Rebuild();

private:
    // Replaces the selection by nothing as a step of its own.
    void EraseSelectionStep();
    void PlaceCaret(int pos);

    TextModel& model_;
    Listener* listener_;
    UndoStack history_;
    int anchor_ = 0, caret_ = 0;
    bool caretAtLineEnd_ = false;
    bool modified_ = false, readOnly_ = false;
    int limit_ = 0;
    int capacity_ = DefaultCapacity;
};

} // namespace dz
