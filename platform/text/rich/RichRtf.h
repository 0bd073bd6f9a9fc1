#pragma once
// The rich text area's stream in and out: its content to and from the RTF library's document
// model (platform/text/rtf), character formats, line ends and paragraph alignment included.
//
// Reading keeps what the model leaves to the text area (no face, no size, automatic colour)
// unset, so that text follows the area's font and colour. Writing stores every run as it
// shows: its own formatting over the area's font and colour, so another program shows the
// document as the user saw it.

#include "platform/text/rtf/RtfDocument.h"

namespace dz {

class TRichEdit;

// Replaces the whole content of edit by the document (undo emptied, caret at 0, Modified
// left alone).
void LoadRtfDocument(TRichEdit& edit, const RtfDocument& document);

// The content of edit as a document.
RtfDocument SaveRtfDocument(const TRichEdit& edit);

} // namespace dz
