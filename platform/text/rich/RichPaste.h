#pragma once
// What a paste or a drop puts into the rich text area. Rich content keeps its character
// formatting, as far as an RTF document states it (RichFormats.h), but is flattened into
// plain lines (tables, lists, frames and pictures have no place in a text of lines); when it
// does not fit into the room left under the typing limit, as much of its plain text as fits
// goes in instead.

class QMimeData;
class QTextCursor;

namespace dz {

// Replaces the cursor's selection by the pasted content as one undo step; room is how many
// characters (a line end counting two) may go in. The cursor ends after what went in.
void InsertPasted(QTextCursor& cursor, const QMimeData& source, bool rich, int room);

} // namespace dz
