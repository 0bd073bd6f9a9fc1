/*
 * Moves a text area's caret to a line given by number, and supplies the number's conversion and
 * the refusal text. GoToLine completes the layout before counting, since the count and the line
 * starts depend on it.
 */
#include "shared/GoTo.h"

#include "platform/base/StrToInt.h"

namespace dz {

int GoToLineCount(const TCustomMemo& memo) {
    int count = memo.LineCount();
    if (count > 0 && memo.LineLength(memo.LineIndex(count - 1)) == 0)
        --count;
    return count;
}

GoToOutcome GoToLine(TCustomMemo& memo, int n) {
    // Line numbers count display lines: they must be exact, not a background estimate.
    memo.FinishLayout();
    const int count = GoToLineCount(memo);
    // Tested before the short-text case: in a one-line text, 2 is NoSuchLine while 1 or 0 is
    // Stayed.
    if (n > count)
        return GoToOutcome::NoSuchLine;
    if (count < 2)
        return GoToOutcome::Stayed;
    const int line = n >= 1 ? n : count;
    memo.SetSelStart(memo.LineIndex(line - 1));
    return GoToOutcome::Moved;
}

int GoToLineNumber(const std::string& fieldText) { return StrToInt(fieldText); }

const char* NoSuchLineText(const std::string& language) {
    if (language == "english")
        return "No such string";
    if (language == "russian")
        return "Нет такой строки";
    return nullptr;
}

} // namespace dz
