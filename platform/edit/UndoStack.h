#pragma once
// The edit control's undo history: several steps; typing is grouped into words (a word and
// the blanks after it) and runs of Backspace or Delete into one step each.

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
    void Clear() { steps_.clear(); }
    // Ends the current group: the next typing starts a step of its own (caret moved etc.).
    void Close() { open_ = false; }
    void Record(UndoStep step);
    UndoStep Pop();

private:
    std::deque<UndoStep> steps_;
    bool open_ = false;
};

} // namespace dz
