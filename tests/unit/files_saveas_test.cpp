/*
 * Checks the two pure text helpers behind saving, which turn a chosen path or a language name
 * straight into a string.
 */
#include "shared/FileCommands.h"

#include <gtest/gtest.h>

using namespace dz;

// In "page.html" the fourth character from the end is "h", so ".txt" is added; in "page.htm" it is
// the full stop, so the name stays.
TEST(SaveAsFileName, LooksAtTheFourthCharacterFromTheEndOnly) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/docs/notes", u"/docs/notes.txt"},
        {u"/docs/page.html", u"/docs/page.html.txt"},
        {u"/docs/page.htm", u"/docs/page.htm"},
        {u"/docs/notes.txt", u"/docs/notes.txt"},
        {u"/docs/x.doc", u"/docs/x.doc"},
        {u"/docs/x.c", u"/docs/x.c.txt"},
        {u"/a.b/c", u"/a.b/c"}, // the full stop of a folder counts
        {u".ab", u".ab"},       // three characters: the first one counts
        {u"a.b", u"a.b.txt"},
        {u"a", u"a.txt"},
        {u"", u".txt"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(SaveAsFileName(chosen), written);
}

TEST(SaveQuestionText, RussianOrElseEnglish) {
    EXPECT_STREQ(SaveQuestionText("english"), "Do you want to save file ?");
    EXPECT_STREQ(SaveQuestionText("russian"), "Вы хотите сохранить файл ?");
    // The language name is matched with its case, and whatever fails to match gets the English
    // question.
    EXPECT_STREQ(SaveQuestionText("Russian"), "Do you want to save file ?");
    EXPECT_STREQ(SaveQuestionText(""), "Do you want to save file ?");
}
