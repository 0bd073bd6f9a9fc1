#include "texts/FileTexts.h"

namespace dz {

namespace {

const FileTexts English = {
    "Reading \"%1\"",
    "Cancel",
    "Confirm",
    "The file \"%1\" has been changed or removed by another program since it was opened or last saved.\n\n"
    "Do you want to save it anyway?",
    "&Yes",
    "&No",
    "A save of \"%1\" was interrupted. It has now been completed.",
    "A save of \"%1\" was interrupted and could not be completed. The file's old contents have been put back.",
    "A save of \"%1\" was interrupted. Its old contents are kept in \"%2\".",
    " The new contents are kept in \"%1\".",
};

const FileTexts Russian = {
    "Чтение «%1»",
    "Отмена",
    "Подтверждение",
    "Файл «%1» изменён или удалён другой программой после того, как был открыт или сохранён в последний раз.\n\n"
    "Всё равно сохранить его?",
    "&Да",
    "&Нет",
    "Сохранение «%1» было прервано. Теперь оно завершено.",
    "Сохранение «%1» было прервано, и завершить его нельзя. Прежнее содержимое файла восстановлено.",
    "Сохранение «%1» было прервано. Его прежнее содержимое хранится в «%2».",
    " Новое содержимое хранится в «%1».",
};

} // namespace

const FileTexts& FileTextsFor(const std::string& language) { return language == "russian" ? Russian : English; }

} // namespace dz
