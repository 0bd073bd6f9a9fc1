/*
 * Keeps the wording of the file messages in two constant tables and picks one by the language
 * setting. The caller gets a reference that stays valid for the whole run, reads the field it
 * needs and fills in the numbered marks itself.
 */
#include "texts/FileTexts.h"

namespace dz {

namespace {

// Texts reach the fields of FileTexts by position alone. Adjacent literals join into one text, so
// a comma lost between two entries would merge them, move the later ones up a field and leave
// KeptNew null.
const FileTexts English = {
    "Reading \"%1\"",
    "Cancel",
    "Confirm",
    "The file \"%1\" has been changed or removed by another program since it was opened or last saved.\n\n"
    "Do you want to save it anyway?",
    "&Yes",
    "&No",
    "\"%1\" is not a text file: it holds zero bytes or other control characters.\n\n"
    "Saving it here would damage it, because every line break byte in it would be written as CR LF.",
    "\"%1\" is not a text file. Saving it would damage it: every line break byte in it would be written "
    "as CR LF.\n\nDo you want to save it anyway?",
    "A save of \"%1\" was interrupted. It has now been completed.",
    "A save of \"%1\" was interrupted and could not be completed. The file's old contents have been put back.",
    "A save of \"%1\" was interrupted. Its old contents are kept in \"%2\".",
    " The new contents are kept in \"%1\".",
};

// Keeps the English table's order and mark numbers, since callers fill either table the same way.
const FileTexts Russian = {
    "Чтение «%1»",
    "Отмена",
    "Подтверждение",
    "Файл «%1» изменён или удалён другой программой после того, как был открыт или сохранён в последний раз.\n\n"
    "Всё равно сохранить его?",
    "&Да",
    "&Нет",
    "Файл «%1» не текстовый: в нём есть нулевые байты или другие управляющие символы.\n\n"
    "Сохранение здесь испортит его: каждый байт перевода строки в нём будет записан как CR LF.",
    "Файл «%1» не текстовый. Сохранение испортит его: каждый байт перевода строки в нём будет записан "
    "как CR LF.\n\nВсё равно сохранить его?",
    "Сохранение «%1» было прервано. Теперь оно завершено.",
    "Сохранение «%1» было прервано, и завершить его нельзя. Прежнее содержимое файла восстановлено.",
    "Сохранение «%1» было прервано. Его прежнее содержимое хранится в «%2».",
    " Новое содержимое хранится в «%1».",
};

} // namespace

// The match is exact: "Russian" or an empty string gives English.
const FileTexts& FileTextsFor(const std::string& language) { return language == "russian" ? Russian : English; }

} // namespace dz
