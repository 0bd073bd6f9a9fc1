#include "shared/Search.h"

#include <vector>

namespace dz {

namespace {

// Replace All hands its work to the text area in pieces of about this many characters of
// the original text: one call per piece instead of one per occurrence keeps a text with
// 100,000 occurrences linear, and the piece bound keeps the memory for the replaced copy
// (TCustomMemo::ReplaceEach) small on very large texts.
constexpr int ReplaceAllPiece = 4 * 1024 * 1024;

int Length(const std::u16string& text) { return static_cast<int>(text.size()); }

// Whether the selection is exactly what (case as the search treats it).
bool SelectionIs(const TCustomMemo& memo, const std::u16string& what, bool matchCase) {
    if (memo.SelLength() != Length(what))
        return false;
    if (matchCase)
        return memo.SelText() == what;
    // Ask the store itself so the comparison folds case exactly as its search does: the last
    // match ending at the selection's end starts at the selection's start only when the
    // selection is one.
    const int start = memo.SelStart();
    return memo.FindText(what, start + Length(what), false, false) == start;
}

} // namespace

bool FindNext(TCustomMemo& memo, const std::u16string& what, const SearchOptions& options) {
    if (what.empty())
        return false;
    const int from = options.Down ? memo.SelStart() + memo.SelLength() : memo.SelStart();
    const int found = memo.FindText(what, from, options.MatchCase, options.Down);
    if (found < 0)
        return false;
    memo.SetSelStart(found);
    memo.SetSelLength(Length(what));
    return true;
}

ReplaceOutcome Replace(TCustomMemo& memo, const std::u16string& what, const std::u16string& with,
                       bool matchCase) {
    if (what.empty())
        return {0, true};
    if (!SelectionIs(memo, what, matchCase) && !FindNext(memo, what, {matchCase, true}))
        return {0, true};
    const int start = memo.SelStart();
    if (!memo.ReplaceSel(with, false))
        return {0, true}; // read-only: nothing changed
    memo.SetSelStart(start + Length(with));
    return {1, false};
}

ReplaceOutcome ReplaceAll(TCustomMemo& memo, const std::u16string& what, const std::u16string& with,
                          bool matchCase) {
    return detail::ReplaceAllInPieces(memo, what, with, matchCase, ReplaceAllPiece);
}

ReplaceOutcome detail::ReplaceAllInPieces(TCustomMemo& memo, const std::u16string& what,
                                          const std::u16string& with, bool matchCase,
                                          int pieceLength) {
    ReplaceOutcome outcome{0, true};
    if (what.empty())
        return outcome;
    const int whatLength = Length(what);

    // Occurrences never overlap and the search after a replacement starts right after it,
    // so the occurrences are those of the text as it stands, taken left to right from the
    // starting point; a piece of them goes to the text area in one call.
    std::vector<int> hits; // positions of the occurrences in the current piece
    int caret = -1;        // where the caret ends: after the last replacement
    int moved = 0;         // how far the last piece moved what follows it
    int refusedAt = -1;    // the occurrence a refused change stopped at

    struct Bracket { // one Replace All for the text area, also when an allocation fails
        TCustomMemo& Memo;
        explicit Bracket(TCustomMemo& memo) : Memo(memo) { Memo.BeginReplaceAll(); }
        ~Bracket() { Memo.EndReplaceAll(); }
    };
    {
        Bracket bracket(memo);
        // Replaces the piece; false when the text area refused it.
        auto flush = [&]() {
            if (hits.empty())
                return true;
            const int lengthBefore = memo.TextLength();
            if (!memo.ReplaceEach(hits, whatLength, with)) {
                refusedAt = hits.front();
                return false;
            }
            outcome.Replaced += static_cast<int>(hits.size());
            // Asked of the text area rather than worked out from the lengths of what and with:
            // an area may store a line end in with as more characters than it has.
            moved = memo.TextLength() - lengthBefore;
            caret = hits.back() + whatLength + moved;
            hits.clear();
            return true;
        };

        int from = memo.SelStart() + memo.SelLength();
        if (SelectionIs(memo, what, matchCase)) {
            hits.push_back(memo.SelStart());
            from = hits.back() + whatLength;
        }
        bool refused = false;
        for (;;) {
            int found = memo.FindText(what, from, matchCase, true);
            if (found < 0)
                break;
            if (!hits.empty() && found + whatLength - hits.front() > pieceLength) {
                if (!flush()) {
                    refused = true;
                    break;
                }
                found += moved;
            }
            hits.push_back(found);
            from = found + whatLength;
        }
        if (!refused)
            flush();
    }
    if (refusedAt >= 0) {
        // Refused (read-only): show the occurrence it stopped at, as a single step would.
        memo.SetSelStart(refusedAt);
        memo.SetSelLength(whatLength);
    } else if (caret >= 0 && (memo.SelStart() != caret || memo.SelLength() != 0)) {
        // Where the text area did not leave it there itself (moving the caret again in a long
        // line costs the rich area a layout of the line).
        memo.SetSelStart(caret);
    }
    return outcome;
}

} // namespace dz
