#pragma once
// TRichEdit: the rich text area, a QTextDocument with character formatting shown in a
// QPlainTextEdit, keeping the edit-control contract of TCustomMemo. The document holds one
// block per line; the contract's positions count each block break as the two characters CR LF,
// so a position maps to the document by its block number. Display lines while wrapping come
// from the blocks' layouts through RichLineIndex.
//
// QPlainTextEdit rather than QTextEdit: QTextEdit lays out the whole document to size its view
// (without word wrap it even measures every line at once, some 30 s for a 20 MB text), while
// QPlainTextEdit lays out the lines it shows. It draws every character format (face, size,
// style, colours); paragraph formats are kept in the document but not shown.
//
// The font and the text colour are the document's defaults: text that carries its own
// formatting (read from an RTF file, pasted as rich text) keeps it; text without any follows
// them. The background is the whole area's.

#include "platform/base/Colors.h"
#include "platform/text/CustomMemo.h"

#include <QFont>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <vector>

class QTextBlock;
class QTextCursor;
class QTimer;

namespace dz {

class RichLineIndex;

class TRichEdit : public QPlainTextEdit, public TCustomMemo {
    Q_OBJECT
public:
    // What the area holds at most, in characters, once a file has been loaded (the largest
    // limit the program asks for); SetText beyond it throws EOutOfResources.
    static constexpr int Capacity = 2147483632;
    // The typing limit of a new area, before any file has been loaded: the platform's
    // default for its rich-edit control.
    static constexpr int DefaultMaxLength = 32767;

    explicit TRichEdit(QWidget* parent = nullptr);
    ~TRichEdit() override;

    // --- TCustomMemo ----------------------------------------------------------------------
    std::u16string Text() const override;
    // Plain text without formatting of its own; CR LF, lone CR and lone LF each end a line.
    void SetText(const std::u16string& text) override;
    int TextLength() const override;
    std::u16string TextRange(int start, int count) const override;

    int SelStart() const override;
    void SetSelStart(int pos) override;
    int SelLength() const override;
    void SetSelLength(int len) override;
    std::u16string SelText() const override;
    void SetSel(int start, int end) override;
    bool ReplaceSel(const std::u16string& text, bool canUndo) override;
    void ScrollCaret() override;

    int FindText(const std::u16string& what, int from, bool matchCase, bool down) const override;
    // Only the matched characters change: each replacement takes the format of the text it
    // replaces, as ReplaceSel does, and every other character keeps its own. The calls between
    // BeginReplaceAll and EndReplaceAll are one step for Undo.
    bool ReplaceEach(const std::vector<int>& starts, int length, const std::u16string& with) override;
    void BeginReplaceAll() override;
    void EndReplaceAll() override;

    int LineCount() const override;
    int LineFromChar(int pos) const override;
    int LineIndex(int line) const override;
    int LineLength(int pos) const override;
    void FinishLayout() override;
    int LinesCount() const override;
    std::u16string Line(int index) const override;

    bool CanUndo() const override;
    void Undo() override;
    void ClearUndo() override;
    void CutToClipboard() override;
    void CopyToClipboard() override;
    void PasteFromClipboard() override;
    void SelectAll() override;

    bool Modified() const override { return modified_; }
    void SetModified(bool modified) override { modified_ = modified; }
    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool readOnly) override;
    void SetFocus() override;

    // --- the area's own properties ----------------------------------------------------------
    // Off at the start. A change keeps the text, its formatting, the selection and Modified.
    bool WordWrap() const;
    void SetWordWrap(bool wordWrap);

    // Limits what typing and pasting may grow the text to; text set by the program is never
    // limited by it.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int maxLength) { maxLength_ = maxLength; }

    // The default character format: the font of text without a font of its own.
    QFont Font() const;
    void SetFont(const QFont& font);
    // The colour of text without a colour of its own.
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);
    // The background of the whole area.
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    // Replaces the whole content by what fill writes through the cursor it is given (the
    // cursor starts in the empty document with the default format). Like SetText: the undo
    // history is emptied, the caret goes to 0 and Modified is left alone.
    void SetContent(const std::function<void(QTextCursor&)>& fill);

    // The document position of a text position, and back.
    int ToDocument(int pos) const;
    int FromDocument(int position) const;

    // The document's characters in its own positions (a paragraph break is one U+2029), for
    // a journal of the edits: how many there are, and a range of them.
    int DocumentLength() const;
    std::u16string DocumentRange(int from, int count) const;
    // Replaces document positions [from, from + removed) by text (U+2029 starts a paragraph),
    // as the program's own change: Modified and the journal are left alone, and the undo
    // history is emptied. False, with nothing changed, when the range is not in the document.
    bool ReplaceDocumentRange(int from, int removed, const std::u16string& text);

signals:
    // Any change of the text by the user or by the contract's editing calls.
    void Changed();
    // The same change in document positions: removed characters at from were replaced by
    // added ones (the document holds them now).
    void DocumentEdited(int from, int removed, int added);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    class Programmatic;
    // Room left under MaxLength for an edit that replaces the selection.
    int RoomForTyping() const;
    void ApplyPalette();
    void ContentsChange(int from, int removed, int added);
    // The text of a block with its line end, as the search reads it. The last block read is
    // kept until the text changes or the program goes back to its event loop, so that a run
    // of searches in one long line (Replace All, Find Next pressed again) copies it once.
    const std::u16string& SearchLine(const QTextBlock& block) const;
    void ForgetSearchLine() const;

    std::unique_ptr<RichLineIndex> lines_;
    QTimer* layoutTimer_; // lays out the rest of a wrapped document in the background
    mutable std::u16string searchLine_;
    mutable int searchLineBlock_ = -1; // the block searchLine_ holds, -1 for none
    QTimer* searchLineTimer_;          // lets searchLine_ go once the event loop runs again
    std::unique_ptr<QTextCursor> replaceAll_; // holds the edit block of a Replace All open
    int maxLength_ = DefaultMaxLength;
    TColor fontColor_ = clWindowText;
    TColor color_ = clWindow;
    bool modified_ = false;
    int programmatic_ = 0; // nesting of changes made by the program itself (not "modified")
};

} // namespace dz
