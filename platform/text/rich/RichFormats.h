#pragma once
// Character formats of the rich text area that Qt's formats do not carry as such: hidden text,
// and formats from elsewhere (pasted HTML) brought to what an RTF document can state, so that
// what the area shows is what it saves and reads back.

#include <QTextCharFormat>

class QFont;

namespace dz {

// Hidden text keeps its characters and its place in the text but shows nothing and takes no
// room: it is drawn at a vanishing size in no colour. Its own size and colour are kept beside,
// for UnhiddenFormat.
void HideText(QTextCharFormat& format);
bool IsHiddenText(const QTextCharFormat& format);
// The format as hidden text would show if it were not hidden (the same format otherwise).
QTextCharFormat UnhiddenFormat(const QTextCharFormat& format);

// A pasted format reduced to what RTF states, as it shows: sizes in pixels or relative ones
// (headings, <big>, "large") become point sizes (to the half point) of the size shown, whose
// font shown is (the format resolved on the area's font); a fully transparent colour is no
// colour and any other is opaque; a weight is bold or not; superscript, subscript and all
// capitals are kept; what RTF has no word for (other capitals, vertical alignments, spacing,
// overline) is dropped, so the text shows as it will be saved.
QTextCharFormat StatableFormat(const QTextCharFormat& pasted, const QFont& shown);

} // namespace dz
