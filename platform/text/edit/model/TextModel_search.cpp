// Finding text in the model: a skip search over the store's blocks, case folded where the
// case does not count, that never starts or ends a match inside a CR LF pair or a surrogate pair.

#include "platform/text/edit/model/TextModel.h"

#include "platform/text/CaseFold.h"
#include "platform/text/CustomMemo.h"

#include <QChar>
#include <algorithm>
#include <cstring>

namespace dz {

namespace {

// The unit at i of s[0, m) with its case folded. A surrogate is folded with its partner
// inside s (letters beyond the 16-bit range have case too); a lone one stays as it is.
char16_t FoldedUnit(const char16_t* s, int i, int m, const char16_t* fold) {
    const char16_t c = s[i];
    if (!QChar::isSurrogate(c))
        return fold[c];
    if (QChar::isHighSurrogate(c) && i + 1 < m && QChar::isLowSurrogate(s[i + 1]))
        return QChar::highSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(c, s[i + 1])));
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(s[i - 1]))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(s[i - 1], c)));
    return c;
}

struct Matcher {
    std::u16string Pattern; // folded when the case does not count
    const char16_t* Fold = nullptr;
    // Case folding where the pattern holds surrogates depends on the neighbouring unit, which
    // the skip tables cannot know: every start is then tried.
    bool PairFolding = false;
    int Skip[256];
    int SkipBack[256];

    Matcher(std::u16string_view what, bool matchCase) : Pattern(what) {
        const int m = static_cast<int>(Pattern.size());
        if (!matchCase) {
            Fold = CaseFoldTable();
            PairFolding = std::any_of(what.begin(), what.end(),
                                      [](char16_t c) { return QChar::isSurrogate(c); });
            for (int i = 0; i < m; ++i)
                Pattern[i] = FoldedUnit(what.data(), i, m, Fold);
        }
        for (int& s : Skip)
            s = PairFolding ? 1 : m;
        for (int& s : SkipBack)
            s = PairFolding ? 1 : m;
        if (PairFolding)
            return;
        for (int i = 0; i + 1 < m; ++i)
            Skip[Pattern[i] & 0xFF] = m - 1 - i;
        for (int i = m - 1; i > 0; --i)
            SkipBack[Pattern[i] & 0xFF] = i;
    }
    // The unit at p[i] of a candidate match starting at p, as compared with the pattern.
    char16_t Key(const char16_t* p, int i) const {
        if (!Fold)
            return p[i];
        return PairFolding ? FoldedUnit(p, i, static_cast<int>(Pattern.size()), Fold) : Fold[p[i]];
    }
    bool MatchAt(const char16_t* p) const {
        const int m = static_cast<int>(Pattern.size());
        for (int i = m - 1; i >= 0; --i)
            if (Key(p, i) != Pattern[i])
                return false;
        return true;
    }
    // First match start in [from, n - m] of p[0, n), or -1.
    int First(const char16_t* p, int n, int from) const {
        const int m = static_cast<int>(Pattern.size());
        for (int i = from; i + m <= n;) {
            const char16_t last = Key(p + i, m - 1);
            if (last == Pattern[m - 1] && MatchAt(p + i))
                return i;
            i += Skip[last & 0xFF];
        }
        return -1;
    }
    // Last match start in [0, upTo] of p[0, n), or -1.
    int Last(const char16_t* p, int n, int upTo) const {
        const int m = static_cast<int>(Pattern.size());
        for (int i = std::min(upTo, n - m); i >= 0;) {
            const char16_t first = Key(p + i, 0);
            if (first == Pattern[0] && MatchAt(p + i))
                return i;
            i -= SkipBack[first & 0xFF];
        }
        return -1;
    }
};

} // namespace

bool TextModel::InsidePair(int pos) const {
    return pos > 0 && pos < Length() && dz::InsidePair(store_.At(pos - 1), store_.At(pos));
}

int TextModel::Find(std::u16string_view what, int from, bool matchCase, bool down) const {
    const int m = static_cast<int>(what.size());
    const int n = Length();
    if (m == 0 || m > n)
        return -1;
    from = std::clamp(from, 0, n);
    const Matcher matcher(what, matchCase);
    // A match never starts or ends between the halves of a CR LF pair or a surrogate pair:
    // such a match would select, replace or delete half of one.
    auto whole = [&](int at) { return !InsidePair(at) && !InsidePair(at + m); };
    // Search [lo, hi) in windows of the text as UTF-16 units, each overlapping the next by
    // m - 1 characters so a match across their seam is seen in one of them. The windows start
    // small and double up to a bound: a match near the start (the next of many, as Replace All
    // asks) costs a short copy, a long search few.
    const int lo = down ? from : 0;
    const int hi = down ? n : from;
    if (hi - lo < m)
        return -1;
    constexpr int FirstWindow = 1 << 8, Window = 1 << 20;
    int window = FirstWindow;
    std::vector<char16_t> chars;
    // Matches inside the window [a, b), in the search's direction, starting at or before
    // limit (when >= 0).
    auto inWindow = [&](int a, int b, int limit) -> int {
        chars.resize(size_t(b - a));
        store_.CopyTo(a, b - a, chars.data());
        const char16_t* p = chars.data();
        const int length = b - a;
        if (down) {
            for (int at = matcher.First(p, length, 0); at >= 0 && (limit < 0 || at <= limit);
                 at = matcher.First(p, length, at + 1))
                if (whole(a + at))
                    return a + at;
        } else {
            for (int at = matcher.Last(p, length, length); at >= 0;
                 at = at > 0 ? matcher.Last(p, length, at - 1) : -1)
                if (whole(a + at))
                    return a + at;
        }
        return -1;
    };
    if (down) {
        for (int a = lo; hi - a >= m; a += std::min(window, hi - a), window = std::min(2 * window, Window)) {
            const int b = static_cast<int>(std::min<long long>(hi, 0LL + a + window + m - 1));
            const int at = inWindow(a, b, b < hi ? window - 1 : -1);
            store_.UnloadBorrowed(a, b);
            if (at >= 0)
                return at;
            if (b == hi)
                break;
        }
        return -1;
    }
    for (int b = hi; b - lo >= m; b -= std::min(window, b - lo), window = std::min(2 * window, Window)) {
        const int a = static_cast<int>(std::max<long long>(lo, 0LL + b - window - m + 1));
        const int at = inWindow(a, b, -1);
        store_.UnloadBorrowed(a, b);
        if (at >= 0)
            return at;
        if (a == lo)
            break;
    }
    return -1;
}

} // namespace dz
