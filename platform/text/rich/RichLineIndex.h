#pragma once
// The display lines of a QTextDocument while word wrap is on: how many lines each block is
// laid out in, with running totals, so the line queries of the rich text area cost a binary
// search instead of a walk over the document. Counts are read from the blocks' layouts when a
// query needs them; an edit marks only the blocks it touched, a width or font change all of
// them. Blocks that are not laid out yet (the view lays out only the lines it shows) are laid
// out here: a query spends at most a few milliseconds on that, so a large document is counted
// in slices while the program is idle (CountSome), each uncounted block standing for one line
// meanwhile.

#include <functional>
#include <vector>

class QTextDocument;

namespace dz {

class RichLineIndex {
public:
    explicit RichLineIndex(QTextDocument* document) : document_(document) {}

    // Every block's count is unknown again (the wrap width, font or wrap mode changed).
    void Reset();
    // The document changed from doc position from on: removed characters became added ones.
    void ContentsChanged(int from, int removed, int added);

    // Total display lines (at least 1).
    int Count();
    // The first display line of a block.
    int FirstLineOf(int block);
    // The block holding a display line (clamped to the document) and the line's number inside
    // that block.
    int BlockOfLine(int line, int* lineInBlock);
    // Lays out the whole document now, so the counts are exact rather than estimated.
    void FinishLayout();
    // Whether some block still counts with an estimate.
    bool Estimated();
    // Counts uncounted blocks for about ms milliseconds; returns whether some are left.
    bool CountSome(int ms);
    // The width the view wraps at; the counts start again when it changes.
    std::function<int()> Width;
    // Called when a query had to answer with estimates.
    std::function<void()> OnEstimate;

    // How long a query may spend laying out blocks before it answers with estimates.
    static constexpr int QueryBudgetMs = 3;

private:
    void Update(int budgetMs = QueryBudgetMs);

    QTextDocument* document_;
    std::vector<int> counts_; // per block; -1 until read from its layout
    std::vector<int> firstLine_; // running totals, size blocks + 1
    int unknownFrom_ = 0, unknownTo_ = 0; // hull of the blocks whose counts are unknown
    int totalsFrom_ = 0; // firstLine_ is valid up to and including this block
    int width_ = -1; // the wrap width the counts were taken at
    bool reset_ = true;
};

} // namespace dz
