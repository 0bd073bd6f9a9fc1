#include "shared/Search.h"

namespace dz {

namespace {

// Replace All hands its work to the text area in pieces of about this many characters of
// the original text: one replace-selection per piece instead of one per occurrence keeps a
// text with 100,000 occurrences linear, and the piece bound keeps the memory for the
// replaced copy small on very large texts.
constexpr int ReplaceAllPiece = 8 * 1024 * 1024;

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
    int pieceStart = -1; // original position of the first occurrence in the piece
    int pieceEnd = 0;    // original position right after the last occurrence in it
    std::u16string piece;
    int pieceCount = 0;

    auto flush = [&]() {
        if (pieceStart < 0)
            return true;
        memo.SetSel(pieceStart, pieceEnd);
        if (!memo.ReplaceSel(piece, false)) {
            // Refused (read-only): show the occurrence it stopped at, as a single step would.
            memo.SetSelStart(pieceStart);
            memo.SetSelLength(whatLength);
            return false;
        }
        memo.SetSelStart(pieceStart + Length(piece));
        outcome.Replaced += pieceCount;
        pieceStart = -1;
        piece.clear();
        pieceCount = 0;
        return true;
    };
    auto add = [&](int position) {
        if (pieceStart < 0) {
            pieceStart = position;
        } else {
            piece += memo.TextRange(pieceEnd, position - pieceEnd);
        }
        piece += with;
        pieceEnd = position + whatLength;
        ++pieceCount;
    };

    int from = memo.SelStart() + memo.SelLength();
    if (SelectionIs(memo, what, matchCase)) {
        add(memo.SelStart());
        from = pieceEnd;
    }
    for (;;) {
        const int found = memo.FindText(what, from, matchCase, true);
        if (found < 0)
            break;
        int at = found;
        if (pieceStart >= 0 && found + whatLength - pieceStart > pieceLength) {
            // What follows the piece moves by the piece's change in length.
            const int shift = Length(piece) - (pieceEnd - pieceStart);
            if (!flush())
                return outcome;
            at += shift;
        }
        add(at);
        from = pieceEnd;
    }
    flush();
    return outcome;
}

} // namespace dz
