#pragma once
// Replacing many occurrences in the rich text area's document (Replace All) so that only the
// replaced characters change: every other character keeps its format, every paragraph its
// own, and the cost follows the length of the paragraphs touched, not the number of
// occurrences in them.

#include <vector>

class QString;
class QTextCursor;

namespace dz {

// Characters [From, To) of the document, in its own positions.
struct DocumentSpan {
    int From = 0;
    int To = 0;
};

// Replaces each span (ascending, none overlapping the next) by replacement, which takes the
// format of the last character it replaces, as an insertion over a cursor's selection does.
// The spans of one paragraph are taken out together and put back with one insertion for each
// run of one format; a span that reaches over a paragraph's end is replaced on its own. The
// edits go through cursor, last span first; it ends after the last replacement. The caller
// holds them in one edit block if they are to be undone as one step.
void ReplaceSpans(QTextCursor& cursor, const std::vector<DocumentSpan>& spans, const QString& replacement);

} // namespace dz
