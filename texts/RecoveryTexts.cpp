/*
 * Supplies the wording for offering unsaved work again after a run that ended without saving, as
 * two constant tables chosen by the language setting. The caller assembles the question from
 * several fields and fills in the marks, so the pieces have to fit together within each language.
 */
#include "texts/RecoveryTexts.h"

namespace dz {

namespace {

// Order must follow the fields of RecoveryTexts. The time is %3 in Entry but %2 in EntryNoFile,
// which has no folder. The last two texts are lower-case fragments because they serve as the
// reason in Skipped.
const RecoveryTexts English = {
    "Recover unsaved work",
    "The editor ended without saving these documents. Their unsaved changes were kept:",
    "%1 in %2, last edited %3",
    "%1 (not saved in any file yet), last edited %2",
    " (the file changed on disk since)",
    "These records cannot be read and are skipped:",
    "Recover them now? Later keeps them for the next start.",
    "&Recover",
    "&Discard",
    "&Later",
    "The unsaved changes of \"%1\" cannot be recovered: %2",
    "Unsaved changes are no longer kept for recovery in this run: \"%1\" cannot be written (%2). "
    "Editing goes on; save your documents as usual.",
    "the copy of the file they were made on has changed",
    "the record is damaged",
};

// The Ask text quotes the «Позже» button, so the two must change together.
const RecoveryTexts Russian = {
    "Восстановление несохранённой работы",
    "Редактор завершился, не сохранив эти документы. Их несохранённые изменения сохранены:",
    "%1 в папке %2, последнее изменение %3",
    "%1 (ещё не сохранён в файл), последнее изменение %2",
    " (файл на диске с тех пор изменился)",
    "Эти записи не читаются и пропущены:",
    "Восстановить их сейчас? «Позже» оставит их до следующего запуска.",
    "&Восстановить",
    "&Удалить",
    "&Позже",
    "Несохранённые изменения «%1» восстановить нельзя: %2",
    "Несохранённые изменения в этом сеансе больше не сохраняются для восстановления: "
    "«%1» не записывается (%2). Редактирование продолжается; сохраняйте документы как обычно.",
    "копия файла, к которой они относятся, изменилась",
    "запись повреждена",
};

} // namespace

// Both tables are static, so the caller never frees the result.
const RecoveryTexts& RecoveryTextsFor(const std::string& language) {
    return language == "russian" ? Russian : English;
}

} // namespace dz
