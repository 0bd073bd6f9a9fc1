#pragma once
// The labels of list items that a document gives no label for: its list table says how each
// level is numbered (decimal, Roman, letters, a bullet) and what its label text is.

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace dz {

// The levels of a list, as the format has them.
constexpr int RtfMaxListLevels = 9;

// A level of a list: how its items are labelled when the document gives no label itself.
struct RtfListLevel {
    int Format = 0; // \levelnfc: 0 decimal, 1 and 2 upper and lower Roman, 3 and 4 upper and
                    // lower letters, 22 decimal with a leading zero, 23 bullet, 255 none
    int Start = 1;
    int Font = -1;
    QString Text; // its length first, then characters; 0..8 stand for the level numbers
};
using RtfList = std::vector<RtfListLevel>;

// A number as a level of the given format writes it: 1 "I", 2 "i", 3 "A", 4 "a" (on past z
// as "AA", "BB"), 22 "01", anything else decimal.
QString RtfListNumberText(int format, int number);

// The numbers each list (by its \ls number) has reached on each level.
class RtfListNumbering {
public:
    // The label of the next item at level of list (its \ls number ls): the level's text with
    // the numbers of the levels in place, bullets through bullet(font, character) where that
    // gives a character; empty where the level has no label. Counts the item, and starts the
    // levels below it again.
    QString NextLabel(const RtfList& list, int ls, int level,
                      const std::function<char16_t(int font, char16_t c)>& bullet);

private:
    QHash<int, std::array<int, RtfMaxListLevels>> counters_;
};

} // namespace dz
