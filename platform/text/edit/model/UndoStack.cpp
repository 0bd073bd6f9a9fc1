/*
 * Keeps two stacks of steps, one to undo and one to redo, and moves steps between them. Record
 * folds a change into the last step or pushes a new one, and either way empties the redo stack.
 * Folding needs open_, which Record sets and Pop, Redo and Close reset.
 */
#include "platform/text/edit/model/UndoStack.h"

namespace dz {

namespace {
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
} // namespace

void UndoStack::Record(UndoStep&& step) {
    // Clear() leaves open_ as it is, so the empty check is what guards back().
    if (open_ && !steps_.empty()) {
        UndoStep& last = steps_.back();
        if (step.What == UndoStep::Typing && last.What == UndoStep::Typing &&
            step.Removed.empty() && !step.Inserted.empty() &&
            step.Start == last.Start + static_cast<int>(last.Inserted.size())) {
            // A word ends where a non-blank follows a blank.
            const bool newWord = !last.Inserted.empty() && IsBlank(last.Inserted.back()) &&
                                 !IsBlank(step.Inserted.front());
            if (!newWord) {
                last.Inserted += step.Inserted;
                // The append, which may throw, comes first, so a failure loses no undone step.
                undone_.clear();
                return;
            }
        }
        if (step.What == UndoStep::Erasing && last.What == UndoStep::Erasing &&
            step.Inserted.empty() && last.Inserted.empty()) {
            // Erasing "c" at 7 and then "b" at 6 gives 6 + 1 == 7, so one step holds "bc" at 6.
            if (step.Start + static_cast<int>(step.Removed.size()) == last.Start) {
                // Backspace: the erased text grows to the left.
                last.Removed.insert(0, step.Removed);
                last.Start = step.Start;
                undone_.clear();
                return;
            }
            if (step.Start == last.Start) {
                // Delete: it grows to the right.
                last.Removed += step.Removed;
                undone_.clear();
                return;
            }
        }
    }
    steps_.push_back(std::move(step));
    undone_.clear();
    if (steps_.size() > MaxSteps)
        steps_.pop_front();
    open_ = steps_.back().What != UndoStep::Other;
}

// Needs CanUndo(): back() on an empty deque is undefined.
const UndoStep& UndoStack::Pop() {
    undone_.push_back(std::move(steps_.back()));
    steps_.pop_back();
    open_ = false;
    return undone_.back();
}

const UndoStep& UndoStack::Redo() {
    steps_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    open_ = false; // typing after a Redo starts a step of its own
    return steps_.back();
}

} // namespace dz
