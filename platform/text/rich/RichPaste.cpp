#include "platform/text/rich/RichPaste.h"
#include "platform/text/rich/RichFormats.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace dz {

namespace {

// Lines of pasted plain text: CR LF, lone CR, lone LF and the Unicode separators each end one.
QStringList PlainLines(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// The runs of a rich fragment as lines of (text, format) pieces; pictures and other objects
// are left out.
struct Piece {
    QString Text;
    QTextCharFormat Format;
};
using Line = QList<Piece>;

// A document that never loads what pasted HTML refers to: a style sheet, an image or any
// other resource is refused without its URL being opened, whether it names a file, a device
// or a pipe (which would be read without end or block), or the network.
class ResourceFreeDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Formats come as the area will show and save them (RichFormats.h): sizes relative to the
// area's font are worked out on it.
QList<Line> RichLines(const QString& html, const QFont& areaFont) {
    ResourceFreeDocument document;
    document.setDefaultFont(areaFont);
    document.setHtml(html);
    QList<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines.append(Line());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            const QStringList parts = text.split(QChar::LineSeparator);
            const QTextCharFormat pasted = fragment.charFormat();
            const QTextCharFormat format = StatableFormat(pasted, pasted.font());
            for (int i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    lines.append(Line());
                if (!parts[i].isEmpty())
                    lines.last().append({parts[i], format});
            }
        }
    }
    return lines;
}

int LengthOf(const QList<Line>& lines) {
    int length = 2 * (static_cast<int>(lines.size()) - 1);
    for (const Line& line : lines)
        for (const Piece& piece : line)
            length += piece.Text.size();
    return length;
}

// The first characters of text lines that fit into room, never half a pair.
QStringList Fitted(QStringList lines, int room) {
    QStringList out;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            if (room < 2)
                break;
            room -= 2;
        }
        QString line = lines[i].left(room);
        if (line.size() < lines[i].size() && !line.isEmpty() && line.back().isHighSurrogate())
            line.chop(1);
        room -= line.size();
        out.append(line);
        if (line.size() < lines[i].size())
            break;
    }
    return out;
}

} // namespace

void InsertPasted(QTextCursor& cursor, const QMimeData& source, bool rich, int room) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QList<Line> richLines =
        rich && source.hasHtml() ? RichLines(source.html(), cursor.document()->defaultFont()) : QList<Line>();
    if (!richLines.isEmpty() && LengthOf(richLines) <= room) {
        for (int i = 0; i < richLines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            for (const Piece& piece : richLines[i])
                cursor.insertText(piece.Text, piece.Format);
        }
    } else {
        QString text;
        if (source.hasText()) {
            text = source.text();
        } else {
            ResourceFreeDocument document;
            document.setHtml(source.html());
            text = document.toPlainText();
        }
        const QStringList lines = Fitted(PlainLines(text), room);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(lines[i]);
        }
    }
    cursor.endEditBlock();
}

} // namespace dz
