/*
 * Checks the go-to-line command from the typed text to the caret. GoToLineNumber turns the field's
 * text into a number or throws, GoToLine moves the caret of a FakeMemo and reports an outcome, and
 * NoSuchLineText supplies the message for a line that is not there. The memo cases compare outcome
 * and caret together, since a refused jump must leave the caret where it was.
 */
#include "shared/GoTo.h"

#include "platform/base/Errors.h"
#include "FakeMemo.h"

#include <gtest/gtest.h>

using namespace dz;
using dz::testing::FakeMemo;

namespace {
// Five lines starting at 0, 5, 11, 15 and 17; the fourth is empty.
const std::u16string FiveLines = u"abc\r\ndefg\r\nhi\r\n\r\nxyz";
constexpr int Caret = 7; // somewhere on line 2, away from every line start
} // namespace

TEST(GoTo, CaretRulesOnTheFiveLineText) {
    struct Case {
        std::u16string Text;
        int N;
        GoToOutcome Outcome;
        int CaretAfter;
    };
    const Case cases[] = {
        {FiveLines, 1, GoToOutcome::Moved, 0},
        {FiveLines, 2, GoToOutcome::Moved, 5},
        {FiveLines, 4, GoToOutcome::Moved, 15},
        {FiveLines, 5, GoToOutcome::Moved, 17},
        {FiveLines, 6, GoToOutcome::NoSuchLine, Caret},
        {FiveLines, 0, GoToOutcome::Moved, 17},
        {FiveLines, -3, GoToOutcome::Moved, 17},
        {FiveLines + u"\r\n", 5, GoToOutcome::Moved, 17}, // an empty last line is not counted
        {FiveLines + u"\r\n", 6, GoToOutcome::NoSuchLine, Caret},
        {FiveLines + u"\r\n", 0, GoToOutcome::Moved, 17},
        {u"one line only", 1, GoToOutcome::Stayed, Caret},
        {u"one line only", 0, GoToOutcome::Stayed, Caret},
        {u"one line only", 2, GoToOutcome::NoSuchLine, Caret},
        {u"", 1, GoToOutcome::NoSuchLine, 0},
        {u"", 0, GoToOutcome::Stayed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "N=" << c.N << " length " << c.Text.size());
        // An empty text has no room for a caret at 7 or a selected character, so both start at 0
        // there.
        const int selLength = c.Text.empty() ? 0 : 1; // a selection, to see it go or stay
        FakeMemo memo(c.Text, c.Text.empty() ? 0 : Caret, selLength);
        EXPECT_EQ(GoToLine(memo, c.N), c.Outcome);
        EXPECT_EQ(memo.SelStart(), c.CaretAfter);
        // Only a real move drops the selection; Stayed and NoSuchLine keep its one character.
        EXPECT_EQ(memo.SelLength(), c.Outcome == GoToOutcome::Moved ? 0 : selLength);
    }
}

TEST(GoTo, CountsDisplayLinesWhenWrapped) {
    FakeMemo memo(u"abcdefghi\r\nxyz"); // the first line shows as three of three characters
    memo.WrapWidth = 3;
    // The display lines start at 0, 3, 6 and 11: nine letters in threes, then two characters of
    // line break before "xyz".
    EXPECT_EQ(GoToLineCount(memo), 4);
    EXPECT_EQ(GoToLine(memo, 2), GoToOutcome::Moved);
    EXPECT_EQ(memo.SelStart(), 3);
    EXPECT_EQ(GoToLine(memo, 4), GoToOutcome::Moved);
    EXPECT_EQ(memo.SelStart(), 11);
    EXPECT_EQ(GoToLine(memo, 5), GoToOutcome::NoSuchLine);
}

TEST(GoTo, ReachesLinesBeyondTheSixteenBitRange) {
    std::u16string text(70000, u'x');
    text += u"\r\nlast";
    FakeMemo memo(text);
    EXPECT_EQ(GoToLine(memo, 2), GoToOutcome::Moved);
    // 70000 letters plus the two of the line break; a position cut to 16 bits would come out as
    // 4466.
    EXPECT_EQ(memo.SelStart(), 70002);
}

TEST(GoTo, FieldTextIsConvertedAsTheRunTimeDoes) {
    EXPECT_EQ(GoToLineNumber("$A"), 10);
    EXPECT_EQ(GoToLineNumber(" 7"), 7);
    EXPECT_EQ(GoToLineNumber("-3"), -3);
    // A blank is accepted before the number but not after it, and an empty field is an error
    // rather than 0.
    for (const char* bad : {"12a", "1 2", "", "7 "}) {
        try {
            GoToLineNumber(bad);
            // Reached only when nothing was thrown; it does not end the test, so the remaining
            // inputs are still tried.
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), std::string("'") + bad + "' is not a valid integer value");
        }
    }
}

TEST(GoTo, NoSuchLineTextFollowsTheLanguage) {
    EXPECT_STREQ(NoSuchLineText("english"), "No such string");
    EXPECT_STREQ(NoSuchLineText("russian"), "Нет такой строки");
    // Unlike the save question there is no English fallback: an unknown name gives a null pointer,
    // which a caller has to expect.
    for (const char* other : {"English", "", "german"})
        EXPECT_EQ(NoSuchLineText(other), nullptr) << other;
}
