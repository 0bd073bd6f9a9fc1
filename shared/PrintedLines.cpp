#include "shared/PrintedLines.h"

#include <algorithm>

namespace dz {

std::vector<std::u16string> PrintedLines(TCustomMemo& memo) {
    // The line queries count display lines while word wrap is on and hard lines otherwise,
    // which is what the printout follows; they must be exact, not estimated.
    memo.FinishLayout();
    int count = memo.LineCount();
    if (count > 0 && memo.LineLength(memo.LineIndex(count - 1)) == 0 &&
        memo.LineIndex(count - 1) >= memo.TextLength())
        --count;
    std::vector<std::u16string> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int start = memo.LineIndex(i);
        const int length = std::min(memo.LineLength(start), MaxPrintedLineLength);
        lines.push_back(memo.TextRange(start, length));
    }
    return lines;
}

} // namespace dz
