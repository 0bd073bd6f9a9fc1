#pragma once
// Writing the model as an RTF document, as the rich text area streams its content out.

#include "platform/text/rtf/RtfDocument.h"

#include <QByteArray>

namespace dz {

// A complete RTF document: "{\rtf1\ansi\ansicpg1251\deff0", a font table (each face with
// \fcharset and \fprq), a colour table, "\viewkind4\uc1", then the paragraphs with their
// alignment and the character formatting of every run (face, size, styles, super- and
// subscript, hidden text, capitals, colours). Every character is kept: ASCII as
// itself (braces and backslashes escaped), tabs as \tab, Windows-1251 characters in a face
// of the Russian character set as \'hh, glyph numbers U+F020..U+F0FF in a symbol face
// (\fcharset2) as \'hh and its other characters, ASCII included, as \uN\'3f; everything else
// as \uN\'3f (surrogate pairs as two).
// Each paragraph ends with \par, the last one included, which ReadRtf does not count as an
// extra empty paragraph; so ReadRtf(WriteRtf(doc)) == doc. A lone CR or LF in the text is
// written as a paragraph break. Throws ESaveStreamError when the output cannot be held.
QByteArray WriteRtf(const RtfDocument& document);

} // namespace dz
