#pragma once
// TMemo: the plain multi-line edit control. The text lives in a UTF-16 store in which every
// line end is CR LF (two characters), so the positions of the edit-control contract are the
// store's positions. Wrapping is computed from cached character advances and kept per hard
// line in a prefix-sum index, so the line queries stay cheap on texts of any size; a width or
// font change re-wraps in the background, the visible lines first.
//
// The text and its lines are a TextModel; editing it (selection, undo, the flags, the typing
// limit) is a TextEditor's, which needs no window. TMemo maps keys, the mouse, input methods
// and the clipboard onto the editor, and paints and scrolls the view.

#include "platform/base/Colors.h"
#include "platform/text/TextLoader.h"
#include "platform/text/CustomMemo.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <memory>
#include <string>

class QMenu;

namespace dz {

class TMemoPrivate;

class TMemo : public QAbstractScrollArea, public TCustomMemo {
    Q_OBJECT
public:
    // The largest text the control holds, in characters (UTF-16 code units): 512 Mi - 1.
    // Any position plus any length stays below 2^31, and such a text takes 1 GiB of store.
    static constexpr int DefaultCapacity = PlainTextCapacity;

    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // --- TCustomMemo ----------------------------------------------------------------------
    std::u16string Text() const override;
    void SetText(const std::u16string& text) override;
    // Takes the string over without copying it (large loads).
    void SetText(std::u16string&& text);
    // Takes a text made elsewhere (the loader's) over as it is.
    void SetText(TextStore&& text);
    // Whether the text is text's.
    bool HoldsText(const TextStore& text) const;
    // A copy of the text as it is kept (for another text area: SetText takes it over).
    TextStore CopyText() const;
    // After a pass over much of the text (TextRange piece by piece): the memory of the part
    // [start, start + count) that was read straight from its file may go until it is needed.
    void UnloadRange(int start, int count) const;
    // Appends [start, start + count) of the text to out, encoded (for a save; spares the
    // UTF-16 copy of text kept a byte a character).
    void EncodeRange(int start, int count, TextEncoder& encoder, std::string& out) const;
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

    int LineCount() const override;
    int LineFromChar(int pos) const override;
    int LineIndex(int line) const override;
    int LineLength(int pos) const override;
    int LinesCount() const override;
    std::u16string Line(int index) const override;

    bool CanUndo() const override;
    void Undo() override;
    void ClearUndo() override;
    void CutToClipboard() override;
    void CopyToClipboard() override;
    void PasteFromClipboard() override;
    void SelectAll() override;

    bool Modified() const override;
    void SetModified(bool modified) override;
    bool ReadOnly() const override;
    void SetReadOnly(bool readOnly) override;
    void SetFocus() override;

    // --- the control's own properties -------------------------------------------------------
    // Word wrap starts on. A change keeps the text and Modified, puts the caret at 0, empties
    // the undo history and restores the default limit (MaxLength 0).
    bool WordWrap() const;
    void SetWordWrap(bool wordWrap);

    // EM_LIMITTEXT: limits what typing and pasting may grow the text to; text set by the
    // program (SetText, ReplaceSel) is never limited by it. 0 = the default: no limit below
    // the capacity.
    int MaxLength() const;
    void SetMaxLength(int maxLength);

    // Redo (Ctrl+Y, Ctrl+Shift+Z): what Undo took back, done again, until the next change.
    bool CanRedo() const;
    void Redo();

    // The font (face, size, style, pitch); its colour is FontColor.
    QFont Font() const;
    void SetFont(const QFont& font);
    TColor FontColor() const;
    void SetFontColor(TColor color);
    // Background colour.
    TColor Color() const;
    void SetColor(TColor color);

    // Hide the selection while the control lacks the focus (default true).
    bool HideSelection() const;
    void SetHideSelection(bool hide);

    // The capacity in characters (DefaultCapacity unless changed); SetText beyond it throws
    // EOutOfResources("Text exceeds memo capacity").
    int Capacity() const;
    void SetCapacity(int capacity);

    // Geometry for input methods and assistive technologies, in viewport coordinates: the box
    // of the character at pos (a caret-wide box at a line's end), and the position nearest to
    // a point.
    QRect CharacterRect(int pos) const;
    int PositionAt(const QPoint& point) const;

    // True while a background re-wrap is still running, i.e. the display-line counts of some
    // lines are still estimates. The counts are exact once it returns false.
    bool WrapPending() const;
    // Finishes any pending re-wrap at once.
    void FinishWrap();
    void FinishLayout() override { FinishWrap(); }

signals:
    // Any change of the text (typing, editing commands, SetText, ReplaceSel, Undo).
    void Changed();
    // The selection or the caret moved.
    void SelectionChanged();
    // Precisely what changed, for listeners that follow edits (emitted before Changed):
    // removed characters at start were replaced by inserted ones.
    void TextEdited(int start, int removed, int inserted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TMemoPrivate;
    friend class TMemoAccessible; // reads geometry and the caret for assistive technologies
    std::unique_ptr<TMemoPrivate> d;
};

} // namespace dz
