#include "platform/text/edit/model/TextEditor.h"

#include "platform/text/CustomMemo.h"
#include "platform/base/Errors.h"
#include "platform/text/edit/model/LineEnds.h"

#include <QChar>

namespace dz {

namespace {

// Letters, digits, marks and the underscore make words; a surrogate pair counts as a letter.
bool IsWordChar(char16_t c) {
    const QChar ch(c);
    return ch.isLetterOrNumber() || ch.isMark() || c == u'_' || QChar::isSurrogate(c);
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}

} // namespace

// --- text ---------------------------------------------------------------------------------------

void TextEditor::SetText(std::u16string&& text) {
    if (text.size() > static_cast<size_t>(capacity_))
        throw EOutOfResources("Text exceeds memo capacity");
    TextStore store;
    store.Assign(text);
    text = std::u16string(); // the units go before the rest of the work
    SetText(std::move(store));
}

void TextEditor::SetText(TextStore&& text) {
    if (text.Length() > capacity_)
        throw EOutOfResources("Text exceeds memo capacity");
    TextChange change;
    change.Removed = model_.Length();
    change.Inserted = text.Length();
    change.LastLine = model_.HardLineCount() - 1;
    change.Whole = true;
    const int linesBefore = model_.HardLineCount();
    if (listener_)
        listener_->TextChanging(0, change.Removed);
    model_.SetText(std::move(text));
    change.LineDelta = model_.HardLineCount() - linesBefore;
    if (listener_)
        listener_->TextChanged(change);
    history_.Clear();
    anchor_ = caret_ = 0;
    caretAtLineEnd_ = false;
}

void TextEditor::ReplaceText(int start, int removed, std::u16string_view text) {
    TextChange change;
    change.Start = start;
    change.Removed = removed;
    change.Inserted = static_cast<int>(text.size());
    change.FirstLine = model_.HardLineAt(start);
    change.LastLine = model_.HardLineAt(start + removed);
    const int linesBefore = model_.HardLineCount();
    if (listener_)
        listener_->TextChanging(start, removed);
    model_.Replace(start, removed, text);
    change.LineDelta = model_.HardLineCount() - linesBefore;
    if (listener_)
        listener_->TextChanged(change);
}

void TextEditor::Edit(int start, int removed, std::u16string_view text, UndoStep::Kind kind,
                      bool undo) {
    UndoStep step;
    if (undo) {
        step.What = kind;
        step.Start = start;
        step.Removed = model_.Store().Copy(start, removed);
        step.Inserted = std::u16string(text);
        step.Anchor = anchor_;
        step.Caret = caret_;
    }
    // The step is recorded only once the text has changed, so a change refused for memory
    // leaves no step behind to undo.
    ReplaceText(start, removed, text);
    if (undo) {
        try {
            history_.Record(std::move(step));
        } catch (...) {
            ReplaceText(start, static_cast<int>(text.size()), step.Removed);
            throw;
        }
    }
    // The end of the new text may have joined a CR to an LF, or two halves of a pair.
    PlaceCaret(start + static_cast<int>(text.size()));
    if (listener_)
        listener_->Edited(start, false);
}

bool TextEditor::ReplaceSel(std::u16string_view text, bool canUndo) {
    if (readOnly_)
        return false;
    const int start = SelStart();
    const int removed = SelEnd() - start;
    if (static_cast<long long>(model_.Length()) - removed + static_cast<long long>(text.size()) >
        capacity_)
        throw EOutOfResources("Text exceeds memo capacity");
    Edit(start, removed, text, UndoStep::Other, canUndo);
    if (!canUndo)
        history_.Clear();
    history_.Close();
    modified_ = true;
    return true;
}

// --- selection ----------------------------------------------------------------------------------

int TextEditor::ClampToCharacter(int pos) const {
    const TextStore& s = model_.Store();
    return dz::ClampToCharacter(pos, s.Length(), [&s](int i) { return s.At(i); });
}

bool TextEditor::SetSelection(int anchor, int caret) {
    anchor = ClampToCharacter(anchor);
    caret = ClampToCharacter(caret);
    const bool changed = anchor != anchor_ || caret != caret_;
    anchor_ = anchor;
    caret_ = caret;
    if (changed)
        history_.Close();
    return changed;
}

void TextEditor::PlaceCaret(int pos) {
    anchor_ = caret_ = ClampToCharacter(pos);
    caretAtLineEnd_ = false;
}

// --- steps --------------------------------------------------------------------------------------

int TextEditor::NextChar(int pos) const {
    const TextStore& s = model_.Store();
    const int n = s.Length();
    if (pos >= n)
        return n;
    // A line end and a surrogate pair are passed over whole.
    if (s.At(pos) == u'\r' && pos + 1 < n && s.At(pos + 1) == u'\n')
        return pos + 2;
    if (QChar::isHighSurrogate(s.At(pos)) && pos + 1 < n && QChar::isLowSurrogate(s.At(pos + 1)))
        return pos + 2;
    return pos + 1;
}

int TextEditor::PrevChar(int pos) const {
    const TextStore& s = model_.Store();
    if (pos <= 0)
        return 0;
    if (pos >= 2 && s.At(pos - 1) == u'\n' && s.At(pos - 2) == u'\r')
        return pos - 2;
    if (pos >= 2 && QChar::isLowSurrogate(s.At(pos - 1)) && QChar::isHighSurrogate(s.At(pos - 2)))
        return pos - 2;
    return pos - 1;
}

int TextEditor::NextWord(int pos) const {
    // To the start of the next word: past this word, then past blanks (a line end counts as
    // one stop of its own).
    const TextStore& s = model_.Store();
    const int n = s.Length();
    if (pos >= n)
        return n;
    if (s.At(pos) == u'\r' || s.At(pos) == u'\n')
        pos = NextChar(pos);
    else if (IsWordChar(s.At(pos)))
        while (pos < n && IsWordChar(s.At(pos)))
            ++pos;
    else if (!IsSpace(s.At(pos)))
        while (pos < n && !IsWordChar(s.At(pos)) && !IsSpace(s.At(pos)) && s.At(pos) != u'\r' &&
               s.At(pos) != u'\n')
            ++pos;
    while (pos < n && IsSpace(s.At(pos)))
        ++pos;
    return pos;
}

int TextEditor::PrevWord(int pos) const {
    const TextStore& s = model_.Store();
    while (pos > 0 && IsSpace(s.At(pos - 1)))
        --pos;
    if (pos <= 0)
        return 0;
    const char16_t c = s.At(pos - 1);
    if (c == u'\n' || c == u'\r')
        return PrevChar(pos);
    if (IsWordChar(c))
        while (pos > 0 && IsWordChar(s.At(pos - 1)))
            --pos;
    else
        while (pos > 0 && !IsWordChar(s.At(pos - 1)) && !IsSpace(s.At(pos - 1)) &&
               s.At(pos - 1) != u'\r' && s.At(pos - 1) != u'\n')
            --pos;
    return pos;
}

void TextEditor::WordAt(int pos, int* start, int* end) const {
    const TextStore& s = model_.Store();
    const int n = s.Length();
    int a = pos, b = pos;
    auto same = [&](char16_t c, char16_t ref) {
        if (IsWordChar(ref))
            return IsWordChar(c);
        if (IsSpace(ref))
            return IsSpace(c);
        return !IsWordChar(c) && !IsSpace(c) && c != u'\r' && c != u'\n';
    };
    if (pos < n && s.At(pos) != u'\r' && s.At(pos) != u'\n') {
        const char16_t ref = s.At(pos);
        while (a > 0 && same(s.At(a - 1), ref))
            --a;
        while (b < n && same(s.At(b), ref))
            ++b;
        // A word takes its trailing blanks along, as the classic control selects it.
        if (IsWordChar(ref))
            while (b < n && IsSpace(s.At(b)))
                ++b;
    } else if (pos > 0 && IsWordChar(s.At(pos - 1))) {
        while (a > 0 && IsWordChar(s.At(a - 1)))
            --a;
    }
    *start = a;
    *end = b;
}

// --- typing and erasing -------------------------------------------------------------------------

void TextEditor::InsertTyped(std::u16string_view text, UndoStep::Kind kind) {
    if (readOnly_ || text.empty())
        return;
    const int start = SelStart();
    const int removed = SelEnd() - start;
    const int keep = FittingLength(text, static_cast<long long>(RoomLeft()) + removed);
    if (keep < static_cast<int>(text.size())) {
        // The limit: typing stops, as the classic control does; of a string composed by an
        // input method what fits goes in, as the classic control takes it character by
        // character.
        if (listener_)
            listener_->LimitReached();
        if (keep == 0)
            return;
        text = text.substr(0, keep);
    }
    // Typing over a selection opens a step that the following keystrokes join, so one Undo
    // brings the selected text back.
    Edit(start, removed, text, kind, true);
    modified_ = true;
}

void TextEditor::InsertPasted(std::u16string text) {
    if (readOnly_ || text.empty())
        return;
    // Beyond the limit only what fits goes in, never half a line end or character pair.
    const int keep =
        FittingLength(text, static_cast<long long>(RoomLeft()) + SelEnd() - SelStart());
    if (keep < static_cast<int>(text.size())) {
        text.resize(keep);
        if (listener_)
            listener_->LimitReached();
        if (text.empty())
            return;
    }
    Edit(SelStart(), SelEnd() - SelStart(), text, UndoStep::Other, true);
    history_.Close();
    modified_ = true;
}

void TextEditor::EraseSelectionStep() {
    Edit(SelStart(), SelEnd() - SelStart(), u"", UndoStep::Other, true);
    history_.Close();
}

void TextEditor::EraseBack() {
    if (readOnly_)
        return;
    if (HasSelection()) {
        EraseSelectionStep();
    } else {
        if (caret_ == 0)
            return;
        const int from = PrevChar(caret_);
        Edit(from, caret_ - from, u"", UndoStep::Erasing, true);
    }
    modified_ = true;
}

void TextEditor::EraseForward() {
    if (readOnly_)
        return;
    if (HasSelection()) {
        EraseSelectionStep();
    } else {
        if (caret_ >= model_.Length())
            return;
        const int to = NextChar(caret_);
        Edit(caret_, to - caret_, u"", UndoStep::Erasing, true);
    }
    modified_ = true;
}

bool TextEditor::EraseSelection() {
    if (readOnly_ || !HasSelection())
        return false;
    EraseSelectionStep();
    modified_ = true;
    return true;
}

// --- history ------------------------------------------------------------------------------------

bool TextEditor::Undo() {
    if (!history_.CanUndo() || readOnly_)
        return false;
    const UndoStep& step = history_.Pop();
    // Taken before the change: listeners of the change may touch the history.
    const int start = step.Start, restored = static_cast<int>(step.Removed.size());
    try {
        ReplaceText(start, static_cast<int>(step.Inserted.size()), step.Removed);
    } catch (...) {
        history_.Redo(); // the step was not undone: it stays where it was
        throw;
    }
    modified_ = true;
    // The restored text comes back selected, as the classic control shows it.
    anchor_ = ClampToCharacter(start);
    caret_ = ClampToCharacter(start + restored);
    caretAtLineEnd_ = false;
    if (listener_)
        listener_->Edited(start, true);
    return true;
}

bool TextEditor::Redo() {
    if (!history_.CanRedo() || readOnly_)
        return false;
    const UndoStep& step = history_.Redo();
    const int start = step.Start;
    const int end = step.Start + static_cast<int>(step.Inserted.size());
    try {
        ReplaceText(step.Start, static_cast<int>(step.Removed.size()), step.Inserted);
    } catch (...) {
        history_.Pop(); // not done again: it can still be redone
        throw;
    }
    modified_ = true;
    // The caret after the text put back, where the change itself left it: moved back as Edit
    // moves it when the text joined a CR to an LF or two halves of a pair.
    PlaceCaret(end);
    if (listener_)
        listener_->Edited(start, true);
    return true;
}

// --- flags and the limit ------------------------------------------------------------------------

int TextEditor::RoomLeft() const {
    const int limit = limit_ > 0 ? std::min(limit_, capacity_) : capacity_;
    return limit - model_.Length();
}

void TextEditor::Rebuild() {
    limit_ = 0;
    history_.Clear();
    anchor_ = caret_ = 0;
    caretAtLineEnd_ = false;
}

} // namespace dz
