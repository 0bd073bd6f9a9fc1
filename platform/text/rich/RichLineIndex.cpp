/*
 * Keeps a line count per text block and running totals over those counts, and answers line queries
 * from the totals. Edits and resets only mark what is stale; each query first calls Update, which
 * lays out uncounted blocks within a time budget and then repairs the totals from the lowest
 * changed block on. An uncounted block stands for one line, so answers can shift between calls
 * until the counting is done.
 */
#include "platform/text/rich/RichLineIndex.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace dz {

void RichLineIndex::Reset() { reset_ = true; }

void RichLineIndex::ContentsChanged(int from, int, int added) {
    if (reset_)
        return;
    const int blocks = document_->blockCount();
    const int oldBlocks = static_cast<int>(counts_.size());
    const int last = std::max(0, document_->characterCount() - 1);
    const int first = document_->findBlock(std::clamp(from, 0, last)).blockNumber();
    const int end = document_->findBlock(std::clamp(from + added, 0, last)).blockNumber();
    // The blocks [first, end] now stand where the old blocks [first, oldEnd] stood.
    const int oldEnd = end - (blocks - oldBlocks);
    // Enter inside block 4 of 10 gives blocks 11, first 4, end 5 and oldEnd 4, so one old count
    // makes way for two unknown ones. An oldEnd of first - 1 means that no old block is replaced;
    // a range that does not fit the old list leads to a full recount.
    if (first < 0 || end < first || oldEnd < first - 1 || oldEnd >= oldBlocks) {
        reset_ = true;
        return;
    }
    counts_.erase(counts_.begin() + first, counts_.begin() + oldEnd + 1);
    counts_.insert(counts_.begin() + first, end - first + 1, -1);
    if (static_cast<int>(counts_.size()) != blocks) {
        reset_ = true;
        return;
    }
    firstLine_.resize(blocks + 1);
    const int shift = blocks - oldBlocks;
    // A hull bound past the replaced blocks moves by shift along with the blocks it marks; then
    // the hull is widened to take in the new ones.
    if (unknownFrom_ < unknownTo_) {
        if (unknownFrom_ > oldEnd)
            unknownFrom_ += shift;
        if (unknownTo_ > oldEnd)
            unknownTo_ += shift;
        unknownFrom_ = std::min(unknownFrom_, first);
        unknownTo_ = std::clamp(std::max(unknownTo_, end + 1), unknownFrom_, blocks);
    } else {
        unknownFrom_ = first;
        unknownTo_ = end + 1;
    }
    // firstLine_[first] sums only the counts before first, so it still holds after the edit.
    totalsFrom_ = std::min(totalsFrom_, first);
}

void RichLineIndex::Update(int budgetMs) {
    const int blocks = document_->blockCount();
    // The view re-wraps at a new width without telling (a scroll bar coming or going).
    const int width = Width ? Width() : 0;
    if (width != width_) {
        width_ = width;
        reset_ = true;
    }
    if (reset_ || static_cast<int>(counts_.size()) != blocks) {
        counts_.assign(blocks, -1);
        firstLine_.assign(blocks + 1, 0);
        unknownFrom_ = 0;
        unknownTo_ = blocks;
        totalsFrom_ = 0;
        reset_ = false;
    }
    if (unknownFrom_ < unknownTo_) {
        QAbstractTextDocumentLayout* documentLayout = document_->documentLayout();
        QElapsedTimer clock;
        clock.start();
        QTextBlock block;
        int at = -2;
        int stoppedAt = unknownTo_;
        for (int i = unknownFrom_; i < unknownTo_; ++i) {
            if (counts_[i] >= 0)
                continue;
            // The clock is read only at block numbers divisible by 64, so a slice can overrun its
            // budget; a negative budget turns the check off.
            if (budgetMs >= 0 && (i & 63) == 0 && clock.elapsed() > budgetMs) {
                stoppedAt = i;
                break;
            }
            block = at == i - 1 ? block.next() : document_->findBlockByNumber(i);
            at = i;
            if (block.layout()->lineCount() <= 0)
                documentLayout->blockBoundingRect(block); // lays the block out
            // At least 1, so that the totals rise strictly and a display line belongs to exactly
            // one block.
            counts_[i] = std::max(1, block.layout()->lineCount());
            totalsFrom_ = std::min(totalsFrom_, i);
        }
        unknownFrom_ = stoppedAt;
        if (unknownFrom_ >= unknownTo_)
            unknownFrom_ = unknownTo_ = 0;
        else if (OnEstimate)
            OnEstimate();
    }
    if (totalsFrom_ < blocks) {
        for (int i = totalsFrom_; i < blocks; ++i)
            firstLine_[i + 1] = firstLine_[i] + (counts_[i] > 0 ? counts_[i] : 1);
        totalsFrom_ = blocks;
    }
}

int RichLineIndex::Count() {
    Update();
    return std::max(1, firstLine_.back());
}

int RichLineIndex::FirstLineOf(int block) {
    Update();
    return firstLine_[std::clamp(block, 0, static_cast<int>(counts_.size()) - 1)];
}

int RichLineIndex::BlockOfLine(int line, int* lineInBlock) {
    Update();
    line = std::clamp(line, 0, Count() - 1);
    // The last block whose first line is at or before line.
    const auto it = std::upper_bound(firstLine_.begin() + 1, firstLine_.end() - 1, line);
    const int block = static_cast<int>(it - firstLine_.begin()) - 1;
    if (lineInBlock)
        *lineInBlock = line - firstLine_[block];
    return block;
}

void RichLineIndex::FinishLayout() { Update(-1); }

bool RichLineIndex::CountSome(int ms) {
    const std::function<void()> onEstimate = std::move(OnEstimate);
    OnEstimate = nullptr; // the caller goes on by itself
    Update(ms);
    OnEstimate = onEstimate;
    return unknownFrom_ < unknownTo_;
}

bool RichLineIndex::Estimated() {
    Update();
    return unknownFrom_ < unknownTo_;
}

} // namespace dz
