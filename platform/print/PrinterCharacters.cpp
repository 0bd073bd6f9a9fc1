#include "platform/print/PrinterCharacters.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace dz {

namespace {

// Text in which every UTF-16 unit is a character of its own (no surrogates, nothing that
// could combine with what precedes it); most printed text is, and needs no boundary finder.
bool IsSimple(std::u16string_view text) {
    for (char16_t c : text) {
        if (c >= 0x0300)
            return false;
    }
    return true;
}

} // namespace

std::vector<int> CharacterEnds(std::u16string_view text) {
    std::vector<int> ends;
    const int size = static_cast<int>(text.size());
    if (IsSimple(text)) {
        ends.reserve(size);
        for (int i = 1; i <= size; ++i)
            ends.push_back(i);
        return ends;
    }
    const QString string = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), size);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    for (int at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    if (ends.empty() || ends.back() != size)
        ends.push_back(size);
    return ends;
}

} // namespace dz
