/*
 * Checks the caption tables of both editions in both languages. ApplyEnglishTexts and
 * ApplyRussianTexts push their captions into a Recorder, and ExpectTable compares the recorded
 * calls, in order, with the shared menu rows followed by the edition's own rows. Rows whose
 * wording is left open here are read straight from LanguageTable through Text and held to looser
 * rules.
 */
#include "texts/LanguageTables.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace dz;

namespace {

using Applied = std::vector<std::pair<std::string, std::string>>;

// Stands in for the real caption targets and keeps each call in the order it arrives, so a
// missing, doubled or misplaced row shows up as well as a wrong text.
class Recorder : public TTextTargets {
public:
    Applied Calls;
    void SetCaption(const std::string& target, const std::string& text) override { Calls.emplace_back(target, text); }
};

// The rows below are filled by position, so the order target, English, Russian must stay as it is.
struct Row {
    std::string Target, English, Russian;
};

// The menu rows, the same in both editions.
const std::vector<Row> MenuRows = {
    {"File1", "File", "Файл"},
    {"Create1", "Create", "Создать"},
    {"Open1", "Open", "Открыть"},
    {"Save1", "Save", "Сохранить"},
    {"Saveas1", "Save as...", "Сохранить как..."},
    {"PrinterSetup1", "Printer setup...", "Параметры страницы..."},
    {"Print1", "Print", "Печать"},
    {"Exit1", "Exit", "Выход"},
    {"Eidt1", "Edit", "Правка"},
    {"Undo1", "Undo", "Отменить"},
    {"Cut1", "Cut", "Вырезать"},
    {"Copy1", "Copy", "Копировать"},
    {"Paste1", "Paste", "Вставить"},
    {"Find1", "Find", "Найти"},
    {"Replace1", "Replace", "Заменить"},
    {"Goto1", "Go to...", "Перейти к..."},
    {"Selectall1", "Select all", "Выделить вс\u0451"},
    {"Format1", "Format", "Формат"},
    {"Font1", "Font", "Шрифт"},
    {"Wordwrap1", "Word wrap", "Перенос по словам"},
    {"Language1", "Language", "Язык"},
    {"English1", "English", "Английский"},
    {"Russian1", "Russian", "Русский"},
    {"View1", "View", "Вид"},
    {"Statusbar2", "Status bar", "Строка состояния"},
    {"Background1", "Background", "Фон"},
    {"extcolor1", "Text color", "Цвет текста"},
    {"Help1", "Help", "Справка"},
    {"About1", "About", "О программе"},
};

// The rows after the menu. The author and copyright lines are the edition's own wording:
// an empty text here means "any", checked by AuthorAndCopyrightLines below.
const std::vector<Row> PadmultiRows = {
    {"Form3", "About", "О программе"},
    {"Form3.StaticText2", "Dadodez v1.1", "Dadodez \u04321.1"},
    {"Form3.StaticText3", "Tevrin Dadodez", "Теврин Dadodez"},
    {"Form3.StaticText4", "Version 1.1", "Версия 1.1"},
    {"Form3.StaticText5", "", ""},
    {"Form3.StaticText6", "", ""},
    {"Form3.StaticText7", "Total memory:", "Всего памяти:"},
    {"Form3.StaticText8", "Memory load:", "Загружено памяти:"},
    {"Goto_dialog.Label1", "Enter string number", "Введите номер строки"},
    {"Goto_dialog", "Go to string", "Перейти к строке"},
};
// Unlike the other edition, this one has no row for the Form3 caption and none for Goto_dialog.
// With the 29 menu rows that makes 36 calls here against 39 there, and a row added to only one
// side fails on the count.
const std::vector<Row> PadsingleRows = {
    {"Form3.StaticText2", "Dadodez v1.0", "Dadodez \u04321.0"},
    {"Form3.StaticText3", "Tevrin Dadodez", "Теврин Dadodez"},
    {"Form3.StaticText4", "Version 1.0", "Версия 1.0"},
    {"Form3.StaticText5", "", ""},
    {"Form3.StaticText6", "", ""},
    {"Form3.StaticText7", "Total memory:", "Всего памяти:"},
    {"Form3.StaticText8", "Memory load:", "Загружено памяти:"},
};

void ExpectTable(TEdition edition, const std::vector<Row>& ownRows) {
    std::vector<Row> expected = MenuRows;
    expected.insert(expected.end(), ownRows.begin(), ownRows.end());
    Recorder english, russian;
    ApplyEnglishTexts(edition, english);
    ApplyRussianTexts(edition, russian);
    // The counts must match before the loop, which indexes the recorded calls by the expected rows
    // and would otherwise read past their end. A failed ASSERT returns from this helper, which is
    // why it has to return void.
    ASSERT_EQ(english.Calls.size(), expected.size());
    ASSERT_EQ(russian.Calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].Target);
        EXPECT_EQ(english.Calls[i].first, expected[i].Target);
        EXPECT_EQ(russian.Calls[i].first, expected[i].Target);
        // The English column decides for both languages, so a row left open must have both texts
        // empty; its target and place were still checked above.
        if (!expected[i].English.empty()) {
            EXPECT_EQ(english.Calls[i].second, expected[i].English);
            EXPECT_EQ(russian.Calls[i].second, expected[i].Russian);
        }
    }
}

// Returns the text of the first row with this target.
std::string Text(TEdition edition, const std::string& target, bool russian) {
    for (const TTextRow& row : LanguageTable(edition))
        if (row.Target == target)
            return russian ? row.Russian : row.English;
    // Not empty, so a missing target passes the emptiness check below; it is caught because both
    // languages then give this same text, and because it holds no year.
    return "<missing>";
}

} // namespace

// Every target of each edition's tables, in table order, with its exact texts (the Cyrillic
// "в" and "ё" written as code points, so a Latin look-alike in the table fails).
TEST(LanguageTables, PadmultiEveryTargetInOrder) { ExpectTable(TEdition::Padmulti, PadmultiRows); }
TEST(LanguageTables, PadsingleEveryTargetInOrder) { ExpectTable(TEdition::Padsingle, PadsingleRows); }

TEST(LanguageTables, AuthorAndCopyrightLinesAreEachEditionsOwnPerLanguage) {
    for (const char* target : {"Form3.StaticText5", "Form3.StaticText6"}) {
        SCOPED_TRACE(target);
        std::vector<std::string> texts;
        // Collects four texts per target: English then Russian for Padmulti, then the same for
        // Padsingle.
        for (TEdition edition : {TEdition::Padmulti, TEdition::Padsingle})
            for (bool russian : {false, true})
                texts.push_back(Text(edition, target, russian));
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_FALSE(texts[i].empty());
            // Starting at i + 1 compares each of the six pairs once and never a text with itself.
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_NE(texts[i], texts[j]);
        }
    }
    for (TEdition edition : {TEdition::Padmulti, TEdition::Padsingle})
        for (bool russian : {false, true}) {
            const std::string copyright = Text(edition, "Form3.StaticText6", russian);
            // Only the digits "20" are asked for, so the exact year may change without touching
            // this test.
            EXPECT_NE(copyright.find("20"), std::string::npos) << copyright << ": no year";
            // The name must appear in Latin letters in the Russian text too, although the Russian
            // StaticText3 row writes it in Cyrillic.
            EXPECT_NE(copyright.find("Tevrin"), std::string::npos) << copyright;
        }
}
