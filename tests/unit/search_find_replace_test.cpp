/*
 * Drives search and replace on a text area and checks the selection, text, replacement count and
 * beep they leave. The table cases run on two subjects, a fake and the real control, with
 * Subject::Make building a memo that holds the text and starting selection. Positions are offsets
 * in UTF-16 units, so a line end or a surrogate pair takes two. Only the fake counts whole-text
 * copies and ReplaceSel calls, so those limits are really tested there alone. A last test compares
 * the piecewise replacement with a plain find-and-replace loop over random texts.
 */
#include "shared/Search.h"

#include "FakeMemo.h"
#include "platform/text/edit/TMemo.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using namespace dz;
using dz::testing::FakeMemo;

namespace {

// The tables run on the fake and on the real edit control, so the fake cannot drift from
// what the control does (positions inside pairs, case folding).
struct Subject {
    const char* Name;
    // Takes the text, selection start and selection length; the caller owns the memo it returns.
    std::function<std::unique_ptr<TCustomMemo>(const std::u16string&, int, int)> Make;
};

// Creates the QApplication that Qt requires before any widget exists. The first real control made
// triggers it, and later calls find the instance and return.
void EnsureApplication() {
    if (QApplication::instance())
        return;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast the call.
    static int argc = 1;
    static char name[] = "search_find_replace_test";
    static char* argv[] = {name, nullptr};
    // A platform set in the environment is kept; with none, the offscreen one lets the test run
    // without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    new QApplication(argc, argv); // lives until the process ends
}

const Subject Subjects[] = {
    {"fake",
     [](const std::u16string& text, int start, int length) -> std::unique_ptr<TCustomMemo> {
         auto memo = std::make_unique<FakeMemo>(text);
         memo->SetSelStart(start);
         // Set after the start, because the length is counted from wherever the start came to
         // rest.
         memo->SetSelLength(length);
         return memo;
     }},
    {"TMemo",
     [](const std::u16string& text, int start, int length) -> std::unique_ptr<TCustomMemo> {
         EnsureApplication();
         auto memo = std::make_unique<TMemo>();
         memo->SetText(text);
         memo->SetSelStart(start);
         memo->SetSelLength(length);
         return memo;
     }},
};

// Reads through TextRange, which does not add to WholeTextCopies, so a test can compare the text
// first and still expect that count to be zero.
std::u16string AllText(const TCustomMemo& memo) { return memo.TextRange(0, memo.TextLength()); }
// The real control has no such counter and gives 0, so the expectation holds for it without
// testing anything.
int WholeTextCopies(const TCustomMemo& memo) {
    auto* fake = dynamic_cast<const FakeMemo*>(&memo);
    return fake ? fake->WholeTextCopies : 0;
}

struct Sel {
    int Start, Length;
    bool operator==(const Sel& o) const { return Start == o.Start && Length == o.Length; }
};
// Lets a failed comparison print the two selections as (start,length).
std::ostream& operator<<(std::ostream& os, const Sel& s) {
    return os << "(" << s.Start << "," << s.Length << ")";
}
Sel SelOf(const TCustomMemo& m) { return {m.SelStart(), m.SelLength()}; }

// Marks a press that finds nothing. No real selection has a negative start, so it cannot be
// mistaken for one.
constexpr Sel Beep{-1, -1};

// A search case with several presses in a row, each starting from the selection the one before
// left behind.
struct FindCase {
    const char* Name;
    std::u16string Text;
    Sel Start;
    std::u16string What;
    SearchOptions Options;
    std::vector<Sel> Presses; // the selection after each press, or Beep
};

} // namespace

TEST(FindNext, PressesSelectTheNextOccurrenceOrBeepAndKeepTheSelection) {
    // The first option is match case, the second is searching down. In "xabab" from 0, a downward
    // press selects {1, 2}, the next starts at that selection's end and selects {3, 2}, and the
    // third beeps. Upwards, a match must end at or before the selection start: with the caret at 4
    // in "abxab" the occurrence at 3 reaches past it, so the one at 0 is selected.
    const SearchOptions exactDown{true, true}, anyCaseDown{false, true}, exactUp{true, false};
    const FindCase cases[] = {
        {"passes over the selection", u"xabab", {0, 0}, u"ab", exactDown, {{1, 2}, {3, 2}, Beep}},
        {"no wrap to the top", u"abxx", {3, 0}, u"ab", exactDown, {Beep}},
        {"match case ticked", u"Foo", {0, 0}, u"foo", exactDown, {Beep}},
        {"match case unticked", u"xFOO", {0, 0}, u"foo", anyCaseDown, {{1, 3}, Beep}},
        {"empty search text", u"abc", {0, 0}, u"", exactDown, {Beep}},
        {"empty document", u"", {0, 0}, u"a", exactDown, {Beep}},
        {"longer than the rest", u"abcab", {3, 0}, u"abc", exactDown, {Beep}},
        {"across a line end", u"ab\r\ncd", {0, 0}, u"b\r\nc", exactDown, {{1, 4}}},
        {"up from a selected occurrence", u"abxab", {3, 2}, u"ab", exactUp, {{0, 2}, Beep}},
        {"up from the caret inside one", u"abxab", {4, 0}, u"ab", exactUp, {{0, 2}}},
        {"up ignores what follows", u"xxab", {1, 0}, u"ab", exactUp, {Beep}},
        // A lone CR or LF never matches half of a line end, nor half a pair a surrogate.
        {"LF not inside a line end", u"x\r\ny\nz", {0, 0}, u"\n", exactDown, {{4, 1}, Beep}},
        {"CR not inside a line end", u"a\r\nb\rc", {0, 0}, u"\r", exactDown, {{4, 1}, Beep}},
        {"up, CR not inside a line end", u"a\rb\r\nc", {6, 0}, u"\r", exactUp, {{1, 1}, Beep}},
        {"text ending in a CR", u"ab\r\nab\r", {0, 0}, u"b\r", exactDown, {{5, 2}, Beep}},
        {"text starting with an LF", u"\r\nab\nab", {0, 0}, u"\nab", exactDown, {{4, 3}, Beep}},
        {"half a surrogate pair", u"\xD83D\xDE00 \xDE00", {0, 0}, u"\xDE00", exactDown, {{3, 1}, Beep}},
        {"a whole surrogate pair", u"a\xD83D\xDE00", {0, 0}, u"\xD83D\xDE00", exactDown, {{1, 2}, Beep}},
        // Case folding beyond ASCII.
        {"Cyrillic, any case", u"Привет ПРИВЕТ", {0, 0}, u"привет", anyCaseDown, {{0, 6}, {7, 6}, Beep}},
        {"Cyrillic, match case", u"Ёлка ёлка", {0, 0}, u"ёлка", exactDown, {{5, 4}, Beep}},
        {"beyond 16 bits, any case", u"x\xD801\xDC00y", {0, 0}, u"\xD801\xDC28Y", anyCaseDown, {{1, 3}, Beep}},
        {"beyond 16 bits, match case", u"x\xD801\xDC00", {0, 0}, u"\xD801\xDC28", exactDown, {Beep}},
    };
    for (const Subject& subject : Subjects)
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << subject.Name << ": " << c.Name);
            auto memo = subject.Make(c.Text, c.Start.Start, c.Start.Length);
            // Moves on only when a press finds something, so after a beep the comparison below
            // demands the earlier selection unchanged.
            Sel expected = c.Start;
            for (const Sel& press : c.Presses) {
                const bool found = FindNext(*memo, c.What, c.Options);
                EXPECT_EQ(found, !(press == Beep));
                if (found)
                    expected = press;
                EXPECT_EQ(SelOf(*memo), expected);
            }
            // Searching must leave the text alone, and must read it without copying the whole of
            // it.
            EXPECT_EQ(AllText(*memo), c.Text);
            EXPECT_EQ(WholeTextCopies(*memo), 0);
        }
}

// Start and end are each pulled back separately. For {2, 2} in the surrogate case, the start moves
// from 2 to 1 and the length then reaches 3, past the pair, giving {1, 2}. For {0, 2} in "a\r\nb"
// the end falls between CR and LF and drops to 1. Positions beyond the text are cut to its length,
// so {5, 3} in "ab" becomes {2, 0}.
TEST(Selection, PositionsInsideAPairMoveToItsStart) {
    // (text, start, length) given -> the selection the text area keeps.
    const struct {
        std::u16string Text;
        Sel Given, Kept;
    } cases[] = {
        {u"a\r\nb", {2, 0}, {1, 0}},
        {u"a\r\nb", {0, 2}, {0, 1}},
        {u"a\xD83D\xDE00" u"b", {2, 2}, {1, 2}},
        {u"ab", {5, 3}, {2, 0}},
    };
    for (const Subject& subject : Subjects)
        for (const auto& c : cases) {
            SCOPED_TRACE(subject.Name);
            auto memo = subject.Make(c.Text, c.Given.Start, c.Given.Length);
            EXPECT_EQ(SelOf(*memo), c.Kept);
        }
}

// The match lies at 70000, above 65535; an offset cut to 16 bits would come out as 4464.
TEST(FindNext, FindsBeyondTheSixteenBitRange) {
    std::u16string text(70000, u'.');
    text += u"needle";
    FakeMemo memo(text, 10);
    ASSERT_TRUE(FindNext(memo, u"needle", {true, true}));
    EXPECT_EQ(SelOf(memo), (Sel{70000, 6}));
}

namespace {
// Shared by the Replace and ReplaceAll tables. Replaced and Beep are separate because ReplaceAll
// beeps even after replacing something.
struct ReplaceCase {
    const char* Name;
    std::u16string Text;
    Sel Start;
    std::u16string What, With;
    bool MatchCase;
    bool ReadOnly;
    std::u16string ResultText;
    Sel Result;
    int Replaced;
    bool Beep;
};
} // namespace

// A selection that already equals the search text is replaced at once; otherwise the same press
// searches on from the selection's end and replaces what it finds. In "abab" with {0, 1} selected,
// "a" is not "ab", so the search goes on from 1, finds {2, 2} and gives "abQ" with the caret at 3.
// When nothing is replaced, the selection stays and the press beeps.
TEST(Replace, OnePressReplacesOneOccurrenceWithoutUndo) {
    const ReplaceCase cases[] = {
        {"selection is the search text", u"xabab", {1, 2}, u"ab", u"Q", true, false, u"xQab", {2, 0}, 1, false},
        {"finds the next one and replaces it", u"xabab", {0, 0}, u"ab", u"Q", true, false, u"xQab", {2, 0}, 1, false},
        {"selection of other text", u"abab", {0, 1}, u"ab", u"Q", true, false, u"abQ", {3, 0}, 1, false},
        {"nothing after the selection", u"abxx", {2, 1}, u"ab", u"Q", true, false, u"abxx", {2, 1}, 0, true},
        {"case differs, match case ticked", u"xAB", {1, 2}, u"ab", u"Q", true, false, u"xAB", {1, 2}, 0, true},
        {"case differs, match case unticked", u"xAB", {1, 2}, u"ab", u"Q", false, false, u"xQ", {2, 0}, 1, false},
        {"found regardless of case", u"xAB", {0, 0}, u"ab", u"Q", false, false, u"xQ", {2, 0}, 1, false},
        {"empty replacement deletes", u"xabab", {0, 0}, u"ab", u"", true, false, u"xab", {1, 0}, 1, false},
        {"read-only text refuses", u"xabab", {1, 2}, u"ab", u"Q", true, true, u"xabab", {1, 2}, 0, true},
        {"empty search text", u"xabab", {0, 0}, u"", u"Q", true, false, u"xabab", {0, 0}, 0, true},
        {"a line end stays whole", u"a\r\nb\n", {0, 0}, u"\n", u"X", true, false, u"a\r\nbX", {5, 0}, 1, false},
        {"only half a line end", u"a\r\nb", {0, 0}, u"\r", u"", true, false, u"a\r\nb", {0, 0}, 0, true},
        {"Cyrillic, any case", u"ДА", {0, 0}, u"да", u"нет", false, false, u"нет", {3, 0}, 1, false},
    };
    for (const Subject& subject : Subjects)
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << subject.Name << ": " << c.Name);
            auto memo = subject.Make(c.Text, c.Start.Start, c.Start.Length);
            memo->SetReadOnly(c.ReadOnly);
            const ReplaceOutcome outcome = Replace(*memo, c.What, c.With, c.MatchCase);
            EXPECT_EQ(AllText(*memo), c.ResultText);
            EXPECT_EQ(SelOf(*memo), c.Result);
            EXPECT_EQ(outcome.Replaced, c.Replaced);
            EXPECT_EQ(outcome.Beep, c.Beep);
            EXPECT_FALSE(memo->CanUndo()); // Undo never brings a replaced text back
            EXPECT_EQ(WholeTextCopies(*memo), 0);
        }
}

// Replaced text is not searched again: "aaa" with "a" to "aa" stops after three replacements at
// six characters, and deleting "ab" from "aabb" leaves the newly joined "ab" alone. The caret ends
// behind the last replacement, not at the end of the text, as "-ab-ab-" shows with 2. In read-only
// text the first occurrence found stays selected, hence {2, 1} for "xxaa".
TEST(ReplaceAll, ReplacesFromTheSelectionToTheEndAndAlwaysBeeps) {
    const ReplaceCase cases[] = {
        {"replacement holds the search text", u"aaa", {0, 0}, u"a", u"aa", true, false, u"aaaaaa", {6, 0}, 3, true},
        {"only after a mid-text caret", u"ab ab ab ab", {4, 0}, u"ab", u"X", true, false, u"ab ab X X", {9, 0}, 2, true},
        {"the selection first", u"xabab", {1, 2}, u"ab", u"Q", true, false, u"xQQ", {3, 0}, 2, true},
        {"empty replacement", u"-ab-ab-", {0, 0}, u"ab", u"", true, false, u"---", {2, 0}, 2, true},
        {"regardless of case", u"Ab aB AB", {0, 0}, u"ab", u"q", false, false, u"q q q", {5, 0}, 3, true},
        {"match case ticked", u"Ab aB ab", {0, 0}, u"ab", u"q", true, false, u"Ab aB q", {7, 0}, 1, true},
        {"nothing to replace", u"xyz", {1, 1}, u"ab", u"q", true, false, u"xyz", {1, 1}, 0, true},
        {"deleting brings no new match", u"aabb", {0, 0}, u"ab", u"", true, false, u"ab", {1, 0}, 1, true},
        {"read-only text ends the loop", u"aaa", {0, 1}, u"a", u"aa", true, true, u"aaa", {0, 1}, 0, true},
        {"read-only, stops at the first", u"xxaa", {0, 0}, u"a", u"aa", true, true, u"xxaa", {2, 1}, 0, true},
        {"lone CRs, not those of line ends", u"a\r\nb\rc\r\n\r", {0, 0}, u"\r", u"", true, false, u"a\r\nbc\r\n", {7, 0}, 2, true},
        {"lone LFs, not those of line ends", u"\n\r\n\n", {0, 0}, u"\n", u"-", true, false, u"-\r\n-", {4, 0}, 2, true},
        {"beyond 16 bits, any case", u"\xD801\xDC00.\xD801\xDC28", {0, 0}, u"\xD801\xDC00", u"d", false, false, u"d.d", {3, 0}, 2, true},
    };
    for (const Subject& subject : Subjects)
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << subject.Name << ": " << c.Name);
            auto memo = subject.Make(c.Text, c.Start.Start, c.Start.Length);
            memo->SetReadOnly(c.ReadOnly);
            const ReplaceOutcome outcome = ReplaceAll(*memo, c.What, c.With, c.MatchCase);
            EXPECT_EQ(AllText(*memo), c.ResultText);
            EXPECT_EQ(SelOf(*memo), c.Result);
            EXPECT_EQ(outcome.Replaced, c.Replaced);
            EXPECT_EQ(outcome.Beep, c.Beep);
            if (auto* fake = dynamic_cast<FakeMemo*>(memo.get())) {
                // However many occurrences there are, these short texts must be changed in a
                // single edit. It can be none, as when nothing matches.
                EXPECT_LE(fake->ReplaceSelCalls, 1);
            }
            EXPECT_EQ(WholeTextCopies(*memo), 0);
        }
}

// The loop as the dialog's steps describe it, one occurrence at a time: the pieces that
// ReplaceAll hands to the text area must come to exactly the same text and caret.
TEST(ReplaceAll, PiecesGiveTheSameResultAsReplacingOneAtATime) {
    std::mt19937 random(7);
    // So few characters make matches, whole line ends and lone CRs or LFs turn up often in texts
    // of at most 39 characters.
    const std::u16string alphabet = u"abAB\r\n";
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        for (int i = random() % 40; i > 0; --i)
            text += alphabet[random() % alphabet.size()];
        const std::u16string what = round % 3 ? u"ab" : u"a";
        // A quarter of the rounds delete, a quarter insert text that itself holds the search text,
        // and the rest insert a plain letter.
        const std::u16string with = round % 4 == 0 ? u"" : round % 4 == 1 ? u"abab" : u"Z";
        const bool matchCase = round % 2;
        // An empty text must not reach the modulo, which would divide by zero.
        const int start = text.empty() ? 0 : static_cast<int>(random() % text.size());
        const int length = random() % 3;

        FakeMemo expected(text, start, 0);
        expected.SetSelLength(length);
        // Folding ASCII letters is enough here because the alphabet has no others. With match case
        // on, the text comes back unchanged.
        auto fold = [matchCase](std::u16string t) {
            for (auto& ch : t)
                if (!matchCase && ch >= u'A' && ch <= u'Z')
                    ch = static_cast<char16_t>(ch - u'A' + u'a');
            return t;
        };
        int replaced = 0;
        for (;;) {
            // The selection counts as the first occurrence if it matches, and then no search is
            // made. After a replacement the selection is empty, so FindNext has to supply the next
            // one, and the loop ends when it finds none.
            if (fold(expected.SelText()) != fold(what) && !FindNext(expected, what, {matchCase, true}))
                break;
            expected.ReplaceSel(with, false);
            ++replaced;
        }

        // The small sizes make the work split at many places, near and within matches; 1 << 20 far
        // exceeds the longest text, so nothing needs splitting.
        for (int piece : {1, 3, 8, 1 << 20}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " piece " << piece);
            // A fresh memo for each size, with the selection set in the same two steps as for the
            // expected one, so both begin from the same adjusted position.
            FakeMemo memo(text, start, 0);
            memo.SetSelLength(length);
            const ReplaceOutcome outcome = detail::ReplaceAllInPieces(memo, what, with, matchCase, piece);
            EXPECT_EQ(memo.Store(), expected.Store());
            EXPECT_EQ(SelOf(memo), SelOf(expected));
            EXPECT_EQ(outcome.Replaced, replaced);
        }
    }
}
