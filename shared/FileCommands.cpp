#include "shared/FileCommands.h"

namespace dz {

std::u16string SaveAsFileName(const std::u16string& chosen) {
    const std::size_t length = chosen.size();
    // Position L-3 counted from 1 is index L-4; below position 1 the first character counts.
    const std::size_t index = length >= 4 ? length - 4 : 0;
    if (index < length && chosen[index] == u'.')
        return chosen;
    return chosen + u".txt";
}

const char* SaveQuestionText(const std::string& language) {
    if (language == "russian")
        return "Вы хотите сохранить файл ?";
    return "Do you want to save file ?";
}

} // namespace dz
