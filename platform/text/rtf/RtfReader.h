#pragma once
// Reading a document file's bytes into the model, as the rich text area streams a file in.

#include "platform/text/rtf/RtfDocument.h"

#include <QByteArray>

namespace dz {

// Bytes that start with "{\rtf" are read as RTF: what word processors write, with unknown
// control words and destinations skipped, \uN with \ucN, fonts, sizes, styles, super- and
// subscript (\super, \sub, \nosupersub), hidden text (\v), capitals (\caps), colours and
// alignment. \'hh and 8-bit bytes are decoded in the code page of the current font (its \cpg,
// else its \fcharset: 0 is Windows-1252, 204 Windows-1251, 77 Mac Roman, ...), else in the
// document's \ansicpg (\mac, \pc, \pca), else in Windows-1251; double-byte code pages read
// lead and trail bytes as pairs. Text in a symbol font (\fcharset2) is glyph numbers, read as
// U+F0xx as other word processors do, except in list labels (\listtext, \pntext, kept as
// text), where a symbol bullet becomes the character it shows (Symbol's 0xB7 is •). Line and
// paragraph separators (\u8232, \u8233) end a paragraph like \par. A document that breaks off (unbalanced
// or truncated) keeps what was read up to the break. Anything else, and broken RTF of which
// nothing could be read, is plain text: decoded as the editor decodes text files (UTF-16
// with or without a byte-order mark, UTF-8 when valid, else Windows-1251; a leading
// byte-order mark is no character of the text) with every lone CR or LF and every line or
// paragraph separator made CR LF, in one default format. A UTF-8 byte-order mark before
// "{\rtf" is passed over.
// One paragraph mark at the very end of an RTF document does not add an empty paragraph.
// Hostile input is safe: bounded nesting, tables and numbers, linear time.
// Throws ELoadStreamError ("Failed to Load Stream") when the text is too large to hold.
RtfDocument ReadRtf(const QByteArray& bytes);

// The strict RTF reader under ReadRtf. Returns false (document empty) when the bytes do not
// start an RTF document or when the document broke off before any text was read.
bool ParseRtf(const char* data, size_t size, RtfDocument& document);

// The plain-text reading of ReadRtf's fallback.
RtfDocument ReadPlainText(const QByteArray& bytes);

// The most characters a text may hold (the rich text area's largest length limit).
constexpr qsizetype MaxRtfTextLength = 2147483632;

} // namespace dz
