#include "platform/text/rich/RichReplace.h"

#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace dz {

namespace {

// The new text of a stretch, in runs of one format each.
class Rebuilt {
public:
    void Add(QStringView text, int index, const QTextCharFormat& format) {
        if (text.isEmpty())
            return;
        if (runs_.empty() || runs_.back().Index != index)
            runs_.push_back({QString(), index, format});
        runs_.back().Text += text;
    }
    void Insert(QTextCursor& cursor) const {
        for (const Run& run : runs_)
            cursor.insertText(run.Text, run.Format);
    }

private:
    struct Run {
        QString Text;
        int Index; // the format's number in the document
        QTextCharFormat Format;
    };
    std::vector<Run> runs_;
};

struct Fragment {
    int Start;
    int Index;
    QTextCharFormat Format;
};

// Replaces spans [first, last] of the list, all inside block: the stretch from the first to
// the end of the last is taken out and put back rebuilt.
void ReplaceInBlock(QTextCursor& cursor, const QTextBlock& block, const DocumentSpan* first,
                    const DocumentSpan* last, const QString& replacement) {
    const int blockStart = block.position();
    const int from = first->From, to = last->To;
    const QString text = block.text();
    // The formats of the stretch, fragment by fragment.
    std::vector<Fragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() + fragment.length() <= from)
            continue;
        if (fragment.position() >= to)
            break;
        fragments.push_back({fragment.position(), fragment.charFormatIndex(), fragment.charFormat()});
    }
    size_t at = 0; // the fragment holding the position last asked for
    auto fragmentAt = [&](int pos) -> const Fragment& {
        while (at + 1 < fragments.size() && fragments[at + 1].Start <= pos)
            ++at;
        return fragments[at];
    };
    Rebuilt rebuilt;
    int pos = from;
    for (const DocumentSpan* span = first; span <= last; ++span) {
        // The characters before the span, each run keeping its format.
        while (pos < span->From) {
            const Fragment& fragment = fragmentAt(pos);
            const int end = at + 1 < fragments.size() ? std::min(fragments[at + 1].Start, span->From) : span->From;
            rebuilt.Add(QStringView(text).mid(pos - blockStart, end - pos), fragment.Index, fragment.Format);
            pos = end;
        }
        const Fragment& ending = fragmentAt(span->To - 1);
        rebuilt.Add(replacement, ending.Index, ending.Format);
        pos = span->To;
    }
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    rebuilt.Insert(cursor);
}

} // namespace

void ReplaceSpans(QTextCursor& cursor, const std::vector<DocumentSpan>& spans, const QString& replacement) {
    QTextDocument* document = cursor.document();
    QTextCursor after; // the end of the last replacement, through the edits before it
    // From the last span to the first, so that every position is still the one it was.
    size_t end = spans.size();
    while (end > 0) {
        const DocumentSpan& last = spans[end - 1];
        const QTextBlock block = document->findBlock(last.From);
        const int blockEnd = block.position() + block.length() - 1; // before its paragraph mark
        size_t begin = end - 1;
        if (last.To > blockEnd) {
            // Over a paragraph's end: as a cursor's insertion over the selection does it.
            cursor.setPosition(last.From);
            cursor.setPosition(last.To, QTextCursor::KeepAnchor);
            cursor.insertText(replacement);
        } else {
            while (begin > 0 && spans[begin - 1].From >= block.position() && spans[begin - 1].To <= blockEnd)
                --begin;
            ReplaceInBlock(cursor, block, &spans[begin], &last, replacement);
        }
        if (after.isNull())
            after = cursor;
        end = begin;
    }
    if (!after.isNull())
        cursor.setPosition(after.position());
}

} // namespace dz
