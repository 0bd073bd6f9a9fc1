/*
 * Builds one caption table per edition from a shared block of menu rows plus the edition's own
 * rows, and pushes one language column of it into a form. LanguageTable picks the table, and both
 * apply routines walk it from top to bottom, handing each row to the caller's TTextTargets. The
 * two vectors are filled during static initialization, so calls belong after that, not in another
 * source file's static initializers.
 */
#include "texts/LanguageTables.h"

#include <initializer_list>
#include <iterator>

namespace dz {

namespace {

// The menu of either edition: the same items with the same texts; only where they sit in the
// menu tree differs, which the tables do not care about.
const TTextRow MenuRows[] = {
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
    {"Selectall1", "Select all", "Выделить всё"},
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

// The menu rows followed by the edition's own.
std::vector<TTextRow> WithMenuRows(std::initializer_list<TTextRow> rows) {
    // MenuRows holds only pointers to literals, so it is ready before the vectors below are built
    // from it. Copying a row copies three pointers, not the texts.
    std::vector<TTextRow> table(std::begin(MenuRows), std::end(MenuRows));
    // Appending keeps the menu rows first, and so they are applied first.
    table.insert(table.end(), rows);
    return table;
}

// The 29 menu rows plus these 10 make 39. A target missing from a table gets no SetCaption call,
// so its caption stays as it was.
const std::vector<TTextRow> PadmultiTable = WithMenuRows({
    {"Form3", "About", "О программе"},
    {"Form3.StaticText2", "Dadodez v1.1", "Dadodez в1.1"},
    {"Form3.StaticText3", "Tevrin Dadodez", "Теврин Dadodez"},
    {"Form3.StaticText4", "Version 1.1", "Версия 1.1"},
    {"Form3.StaticText5", "Written by the Tevrin Dadodez team", "Авторы: команда Теврин Dadodez"},
    {"Form3.StaticText6", "Copyright © 2026 Tevrin Company", "© 2026 Tevrin Company. Все права защищены"},
    {"Form3.StaticText7", "Total memory:", "Всего памяти:"},
    {"Form3.StaticText8", "Memory load:", "Загружено памяти:"},
    {"Goto_dialog.Label1", "Enter string number", "Введите номер строки"},
    {"Goto_dialog", "Go to string", "Перейти к строке"},
});

// 36 rows: the 29 shared ones and 7 for static texts.
const std::vector<TTextRow> PadsingleTable = WithMenuRows({
    {"Form3.StaticText2", "Dadodez v1.0", "Dadodez в1.0"},
    {"Form3.StaticText3", "Tevrin Dadodez", "Теврин Dadodez"},
    {"Form3.StaticText4", "Version 1.0", "Версия 1.0"},
    {"Form3.StaticText5", "Rich text edition by the Tevrin team", "Редакция для RTF: команда Теврин"},
    {"Form3.StaticText6", "Copyright © 2025 Tevrin Company", "© 2025 Tevrin Company. Все права защищены"},
    {"Form3.StaticText7", "Total memory:", "Всего памяти:"},
    {"Form3.StaticText8", "Memory load:", "Загружено памяти:"},
});

} // namespace

// Not derived from the tables: the About box rows spell the version out again in both languages,
// so a new version means changing those texts too.
const char* EditionVersion(TEdition edition) { return edition == TEdition::Padsingle ? "1.0" : "1.1"; }

const std::vector<TTextRow>& LanguageTable(TEdition edition) {
    return edition == TEdition::Padsingle ? PadsingleTable : PadmultiTable;
}

// Each row becomes one call, for example SetCaption("Saveas1", "Save as..."). The strings passed
// are temporaries that end with the call, so an implementation has to copy what it keeps.
void ApplyEnglishTexts(TEdition edition, TTextTargets& targets) {
    for (const TTextRow& row : LanguageTable(edition))
        targets.SetCaption(row.Target, row.English);
}

// Reads the same rows as the English routine, so switching language overwrites the same set of
// targets and leaves none in the former language.
void ApplyRussianTexts(TEdition edition, TTextTargets& targets) {
    for (const TTextRow& row : LanguageTable(edition))
        targets.SetCaption(row.Target, row.Russian);
}

} // namespace dz
