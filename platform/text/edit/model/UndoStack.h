#pragma once
// The edit control's undo history, kept by TextEditor: several steps; typing is grouped into
// words (a word and the blanks after it) and runs of Backspace or Delete into one step each.
// Undone steps wait for Redo until the next change.

#include <deque>
#include <string>

namespace dz {

struct UndoStep {
    enum Kind { Typing, Erasing, Other };
    Kind What = Other;
    int Start = 0;
    std::u16string Removed;  // the text the change took out
    std::u16string Inserted; // the text it put in at Start
    int Anchor = 0, Caret = 0; // the selection before the change
};

class UndoStack {
public:
    static constexpr size_t MaxSteps = 1000;

    bool CanUndo() const { return !steps_.empty(); }
    bool CanRedo() const { return !undone_.empty(); }
    void Clear() {
        steps_.clear();
        undone_.clear();
    }
    // Ends the current group: the next typing starts a step of its own (caret moved etc.).
    void Close() { open_ = false; }
    // A new change: the undone steps can no longer be redone. When memory runs out the
    // history is left as it was (and step unchanged).
    void Record(UndoStep&& step);
    // The last step, now undone; it stays valid until the next call.
    const UndoStep& Pop();
    // The last undone step, done again; it stays valid until the next call.
    const UndoStep& Redo();

private:
    std::deque<UndoStep> steps_;
    std::deque<UndoStep> undone_; // the most recently undone last
    bool open_ = false;
};

} // namespace dz
