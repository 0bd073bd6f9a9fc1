/*
 * Turns a document model into RTF bytes in two steps. First the distinct faces and colours are
 * gathered into tables and every format is restated in table numbers; then the header, the tables
 * and the text are written. The text goes out run by run: control words are written for what
 * changes from the format before, then the characters, escaped as the current face needs. All
 * writing methods append to one buffer and share a flag telling whether a space must part a
 * control word from literal text. Running out of memory on the way surfaces as ESaveStreamError.
 */
#include "platform/text/rtf/RtfWriter.h"

#include "platform/base/TextCodec.h"
#include "platform/text/rtf/RtfErrors.h"

#include <QHash>

#include <new>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace dz {
namespace {

// A format as the writer states it: font and colours as table numbers.
struct Stated {
    int Font = 0; // \deff0 is what a reader starts with
    // Zero means that no size is stated. \fs0 is never written; SwitchTo returns to this state
    // through \plain.
    int Size = 0;
    int Fore = 0; // colour table entry 0 is "automatic"
    int Back = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    RtfVerticalAlign VerticalAlign = RtfVerticalAlign::Baseline;
    bool Hidden = false;
    bool Caps = false;
    // What the face's character set lets stand as \'hh: Windows-1251 characters in a face of
    // the Russian set; glyph numbers U+F020..U+F0FF in a symbol face (\fcharset2).
    enum class Bytes : unsigned char { None, Cyrillic, Symbol };
    // Depends on the charset alone, which is part of FontKey, so two formats with the same Font
    // number share it and SwitchTo needs no control word for it.
    Bytes ByteForm = Bytes::None;
};

Stated::Bytes ByteFormOf(int charset) {
    return charset == 204 ? Stated::Bytes::Cyrillic
           : charset == 2 ? Stated::Bytes::Symbol
                          : Stated::Bytes::None;
}

// One entry of the font table. The same name with another charset or pitch is a separate entry,
// because the charset decides how \'hh bytes are read: Arial with 204 and Arial with 0 get two
// numbers.
struct FontKey {
    QString Name;
    int Charset;
    int Pitch;
    bool operator==(const FontKey& o) const {
        return Name == o.Name && Charset == o.Charset && Pitch == o.Pitch;
    }
};
// Must cover the same fields as operator==, since QHash needs equal keys to hash alike.
size_t qHash(const FontKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.Name, k.Charset, k.Pitch);
}

class Writer {
public:
    // Keeps a reference, so the document must outlive the writer. Output and tables only grow, so
    // one Writer serves one Run.
    explicit Writer(const RtfDocument& doc) : Doc(doc) {}
    QByteArray Run();

private:
    const RtfDocument& Doc;
    QByteArray Out;
    // Code that appends to Out directly after a control word must keep this flag right: a space
    // written where no control word precedes it would be read as text.
    bool NeedDelimiter = false; // the last thing written was a control word
    std::vector<Stated> States; // per entry of Doc.Formats
    std::vector<FontKey> Fonts;
    std::vector<QRgb> Colors; // entries 1.. of the colour table

    void BuildTables();
    void Word(const char* word) {
        Out.append('\\');
        Out.append(word);
        NeedDelimiter = true;
    }
    void Word(const char* word, int value) {
        Word(word);
        AppendNumber(value);
    }
    void AppendNumber(int value);
    void Hex(unsigned char byte);
    // Without the space, \b followed by the text "old" would read as the control word \bold.
    // Between two control words none is needed, as the next backslash ends the first.
    void Literal(char c) {
        if (NeedDelimiter) {
            Out.append(' ');
            NeedDelimiter = false;
        }
        Out.append(c);
    }
    void Char(char16_t c, Stated::Bytes bytes, bool fontName = false);
    void SwitchTo(Stated& now, const Stated& want);
    void Alignment(RtfAlignment a);
};

void Writer::AppendNumber(int value) {
    char buf[16];
    int n = 0;
    // Negating as unsigned keeps the lowest int from overflowing: -2147483648 becomes 2147483648.
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    // Digits come out lowest first and are reversed below. The test stands at the end so that 0
    // still yields one digit.
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        Out.append('-');
    while (n)
        Out.append(buf[--n]);
}

// \'hh takes exactly two digits, so whatever follows needs no delimiter, even another digit.
void Writer::Hex(unsigned char byte) {
    static const char Digits[] = "0123456789abcdef";
    const char s[4] = {'\\', '\'', Digits[byte >> 4], Digits[byte & 15]};
    Out.append(s, 4);
    NeedDelimiter = false;
}

// One character of text (or of a font name, where ';' ends the name and must be escaped).
void Writer::Char(char16_t c, Stated::Bytes bytes, bool fontName) {
    // A face name is ordinary text even when the face is a symbol one, so names take the general
    // path below.
    if (bytes == Stated::Bytes::Symbol && !fontName) {
        // A symbol face reads every byte as a glyph number: characters go as \uN.
        if (c >= 0xF020 && c <= 0xF0FF) {
            // U+F0B7 goes out as \'b7.
            Hex(static_cast<unsigned char>(c - 0xF000));
            return;
        }
        if (c == '\t') {
            Word("tab");
            return;
        }
        Word("u", c > 32767 ? int(c) - 65536 : int(c));
        Hex('?');
        return;
    }
    if (c >= 0x20 && c < 0x80) {
        if (c == '\\' || c == '{' || c == '}') {
            Out.append('\\');
            Out.append(char(c));
            NeedDelimiter = false;
        } else if (fontName && c == ';') {
            // Written as \'3b, since a bare semicolon would end the font table entry early.
            Hex(';');
        } else {
            Literal(char(c));
        }
        return;
    }
    if (c == '\t') {
        Word("tab");
        return;
    }
    if (bytes == Stated::Bytes::Cyrillic && c >= 0x80) {
        const int b = UnicodeToCp1251(c);
        if (b >= 0) {
            Hex(static_cast<unsigned char>(b));
            return;
        }
    }
    // \uN takes a signed 16-bit number; the '?' stands in for readers without Unicode.
    Word("u", c > 32767 ? int(c) - 65536 : int(c));
    Hex('?');
}

void Writer::BuildTables() {
    QHash<FontKey, int> fontNumbers;
    QHash<QRgb, int> colorNumbers;
    auto colorNumber = [&](const QColor& color) {
        if (!color.isValid())
            return 0;
        // Alpha is dropped, so colours differing only in opacity share one entry.
        const QRgb rgb = color.rgb() & 0xFFFFFF;
        auto it = colorNumbers.constFind(rgb);
        if (it != colorNumbers.constEnd())
            return it.value();
        Colors.push_back(rgb);
        // Taken after the push, so the first colour gets number 1 and 0 stays "automatic", which
        // invalid colours use.
        return *colorNumbers.insert(rgb, int(Colors.size()));
    };
    // The first run's face becomes font 0, the default, so most documents name it least.
    std::vector<size_t> order;
    order.reserve(Doc.Formats.size());
    // A negative Format turns into a huge size_t here and fails the test.
    if (!Doc.Runs.empty() && size_t(Doc.Runs.front().Format) < Doc.Formats.size())
        order.push_back(size_t(Doc.Runs.front().Format));
    for (size_t i = 0; i < Doc.Formats.size(); ++i)
        order.push_back(i);
    States.assign(Doc.Formats.size(), Stated());
    // The first run's format is visited twice; the second visit finds its face and colours already
    // numbered and adds nothing.
    for (size_t i : order) {
        const RtfCharFormat& f = Doc.Formats[i];
        const FontKey key{f.FontName, f.FontCharset, f.FontPitch};
        auto it = fontNumbers.constFind(key);
        if (it == fontNumbers.constEnd()) {
            it = fontNumbers.insert(key, int(Fonts.size()));
            Fonts.push_back(key);
        }
        Stated& s = States[i];
        s.Font = it.value();
        s.Size = qMax(0, f.FontSize);
        s.Fore = colorNumber(f.Color);
        s.Back = colorNumber(f.BackColor);
        s.Bold = f.Bold;
        s.Italic = f.Italic;
        s.Underline = f.Underline;
        s.Strike = f.StrikeOut;
        s.VerticalAlign = f.VerticalAlign;
        s.Hidden = f.Hidden;
        s.Caps = f.Caps;
        s.ByteForm = ByteFormOf(f.FontCharset);
    }
    // Keeps \deff0 pointing at an existing entry when the document has no formats.
    if (Fonts.empty())
        Fonts.push_back(FontKey{QString(), 204, 0});
}

// States only what differs; \plain when the size must go back to "the reader's own".
void Writer::SwitchTo(Stated& now, const Stated& want) {
    // \plain resets all character formatting, so the state is reset too and the comparisons below
    // restate what is wanted. Going from bold at size 24 to bold at size 0 in font 0 gives
    // \plain\b.
    if (want.Size == 0 && now.Size != 0) {
        Word("plain");
        now = Stated();
    }
    if (now.Font != want.Font)
        Word("f", want.Font);
    if (now.Size != want.Size)
        Word("fs", want.Size);
    if (now.Bold != want.Bold)
        Word(want.Bold ? "b" : "b0");
    if (now.Italic != want.Italic)
        Word(want.Italic ? "i" : "i0");
    if (now.Underline != want.Underline)
        Word(want.Underline ? "ul" : "ulnone");
    if (now.Strike != want.Strike)
        Word(want.Strike ? "strike" : "strike0");
    if (now.VerticalAlign != want.VerticalAlign)
        Word(want.VerticalAlign == RtfVerticalAlign::Super ? "super"
             : want.VerticalAlign == RtfVerticalAlign::Sub ? "sub"
                                                           : "nosupersub");
    if (now.Hidden != want.Hidden)
        Word(want.Hidden ? "v" : "v0");
    if (now.Caps != want.Caps)
        Word(want.Caps ? "caps" : "caps0");
    if (now.Fore != want.Fore)
        Word("cf", want.Fore);
    if (now.Back != want.Back)
        Word("highlight", want.Back);
    now = want;
}

void Writer::Alignment(RtfAlignment a) {
    // \pard clears the previous alignment, which is why Left needs no word of its own.
    Word("pard");
    switch (a) {
    case RtfAlignment::Left:
        break;
    case RtfAlignment::Center:
        Word("qc");
        break;
    case RtfAlignment::Right:
        Word("qr");
        break;
    case RtfAlignment::Justify:
        Word("qj");
        break;
    }
}

QByteArray Writer::Run() {
    BuildTables();
    const QString& text = Doc.Text;
    Out.reserve(text.size() + text.size() / 4 + 256);

    Out.append("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl");
    for (size_t i = 0; i < Fonts.size(); ++i) {
        Out.append('{');
        Word("f", int(i));
        Word("fnil");
        Word("fcharset", Fonts[i].Charset);
        Word("fprq", Fonts[i].Pitch);
        Out.append(' ');
        // The space just written ends \fprq, so a name starting with a digit is not taken into its
        // number.
        NeedDelimiter = false;
        for (QChar c : Fonts[i].Name)
            Char(c.unicode(), ByteFormOf(Fonts[i].Charset), true);
        Out.append(";}");
    }
    // The empty first entry is colour 0, so the colours that follow count from 1.
    Out.append("}\r\n{\\colortbl ;");
    for (QRgb rgb : Colors) {
        Word("red", qRed(rgb));
        Word("green", qGreen(rgb));
        Word("blue", qBlue(rgb));
        Out.append(';');
    }
    Out.append("}\r\n\\viewkind4\\uc1");
    NeedDelimiter = true;

    size_t paragraph = 0;
    RtfAlignment alignment =
        Doc.Paragraphs.empty() ? RtfAlignment::Left : Doc.Paragraphs[0].Alignment;
    Alignment(alignment);
    // Alignment carries over from paragraph to paragraph, so it is stated only on a change.
    // Paragraphs beyond the model's list keep the last one.
    auto startParagraph = [&](size_t index) {
        const RtfAlignment want =
            index < Doc.Paragraphs.size() ? Doc.Paragraphs[index].Alignment : alignment;
        if (want != alignment) {
            alignment = want;
            Alignment(alignment);
        }
    };

    Stated now;
    const QChar* chars = text.constData();
    const int textLength = int(text.size());
    // Writes text[pos, end) in the current format; a CR LF counts as one line end even when
    // its LF lies just past end. Returns where writing stopped.
    auto writeText = [&](int pos, int end) {
        while (pos < end) {
            const char16_t c = chars[pos].unicode();
            if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) {
                // May step one past end when a run stops between CR and LF. The caller goes on
                // from the returned position, so the LF does not make a second \par.
                pos +=
                    c == u'\r' && pos + 1 < textLength && chars[pos + 1].unicode() == u'\n' ? 2 : 1;
                Word("par");
                Out.append("\r\n");
                // The line break already ends \par and is not text to a reader, so no space may
                // follow.
                NeedDelimiter = false;
                startParagraph(++paragraph);
                continue;
            }
            if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}' &&
                now.ByteForm != Stated::Bytes::Symbol) {
                // Stretches of plain ASCII go out in one piece.
                int stop = pos + 1;
                while (stop < end) {
                    const char16_t d = chars[stop].unicode();
                    if (d < 0x20 || d >= 0x7F || d == '\\' || d == '{' || d == '}')
                        break;
                    ++stop;
                }
                if (NeedDelimiter) {
                    Out.append(' ');
                    NeedDelimiter = false;
                }
                for (int k = pos; k < stop; ++k)
                    Out.append(char(chars[k].unicode()));
                pos = stop;
                continue;
            }
            Char(c, now.ByteForm);
            ++pos;
        }
        return pos;
    };
    int pos = 0;
    // pos only moves forward. The text of a skipped run stays behind it and is written by a later
    // writeText call, in the format then current.
    for (const RtfRun& run : Doc.Runs) {
        // Runs are trusted only as far as they fit the text and the formats.
        if (run.Format < 0 || size_t(run.Format) >= States.size())
            continue;
        const int start = qBound(0, run.Start, textLength);
        // The sum is taken in 64 bits so that a huge Length cannot overflow: Start 10 with Length
        // 2147483647 in a text of 50 ends at 50. A negative Length gives an empty run.
        const int end =
            int(qBound(qint64(start), qint64(run.Start) + run.Length, qint64(textLength)));
        pos = writeText(pos, start); // text no run covers keeps the format before it
        // Covers empty runs and those whose text earlier runs have already written, so overlaps do
        // not repeat characters.
        if (end <= pos)
            continue;
        SwitchTo(now, States[size_t(run.Format)]);
        pos = writeText(pos, end);
    }
    // Text after the last run keeps that run's format.
    writeText(pos, textLength);
    Word("par");
    Out.append("\r\n}");
    return Out;
}

} // namespace

// Both ways a container can fail to grow become one error, and no partial output is returned.
QByteArray WriteRtf(const RtfDocument& document) {
    try {
        return Writer(document).Run();
    } catch (const std::bad_alloc&) {
        throw ESaveStreamError();
    } catch (const std::length_error&) {
        throw ESaveStreamError();
    }
}

} // namespace dz
