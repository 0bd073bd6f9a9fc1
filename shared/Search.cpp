#include "shared/Search.h"

#include <vector>

namespace dz {

namespace {

// Replace All hands its work to the text area in pieces of about this many characters of
// the original text: one replace-selection per piece instead of one per occurrence keeps a
// text with 100,000 occurrences linear, and the piece bound keeps the memory for the
// replaced copy small on very large texts.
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
    // starting point; a piece of them is replaced with one replace-selection.
    std::vector<int> hits; // positions of the occurrences in the current piece
    int shift = 0;         // how far the last flush moved what follows it
    std::u16string piece;  // the replaced text of one piece

    auto flush = [&]() {
        shift = 0;
        if (hits.empty())
            return true;
        const int start = hits.front(), end = hits.back() + whatLength;
        piece.clear(); // keeps its memory for the next piece
        int at = start;
        for (int hit : hits) {
            if (hit > at)
                piece += memo.TextRange(at, hit - at);
            piece += with;
            at = hit + whatLength;
        }
        memo.SetSel(start, end);
        if (!memo.ReplaceSel(piece, false)) {
            // Refused (read-only): show the occurrence it stopped at, as a single step would.
            memo.SetSelStart(start);
            memo.SetSelLength(whatLength);
            return false;
        }
        memo.SetSelStart(start + Length(piece));
        outcome.Replaced += static_cast<int>(hits.size());
        shift = Length(piece) - (end - start);
        hits.clear();
        return true;
    };

    int from = memo.SelStart() + memo.SelLength();
    if (SelectionIs(memo, what, matchCase)) {
        hits.push_back(memo.SelStart());
        from = hits.back() + whatLength;
    }
    for (;;) {
        int found = memo.FindText(what, from, matchCase, true);
        if (found < 0)
            break;
        if (!hits.empty() && found + whatLength - hits.front() > pieceLength) {
            if (!flush())
                return outcome;
            found += shift;
        }
        hits.push_back(found);
        from = found + whatLength;
    }
    flush();
    return outcome;
}

} // namespace dz
