// TMemo: keyboard, input methods, mouse and the context menu.

#include "platform/text/edit/model/LineEnds.h"
#include "platform/text/edit/PrimarySelection.h"
#include "platform/text/edit/TMemoPrivate.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>

namespace dz {

// --- moving ---------------------------------------------------------------------------------

int TMemoPrivate::NextCursor(int pos) const {
    // The editor's own step is the least the caret moves: the results below are joined to it with
    // max, so a shaped layout or the run geometry can lengthen the step to a whole cluster but
    // can't shorten it or leave the caret where it was.
    const int next = NextChar(pos);
    int start = 0;
    const int hard = Model.HardLineAt(Clamp(pos), &start);
    // Compared as an offset in the hard line. With a line starting at 10 and 2 characters long, a
    // step from 12 gives at least 13, and 13 - 10 is more than 2, so no layout is asked about a
    // position outside its text.
    if (next - start > Model.HardLineLength(hard))
        return next; // past the line end
    // The layout counts from the start of its hard line, so start is taken off before the call and
    // added back after it.
    if (Model.LaidOutWhole(hard))
        return std::max(next, start + LayoutFor(hard)->nextCursorPosition(pos - start));
    const TextModel::DisplayLine line = Model.DisplayAtChar(pos);
    const int step = Geometry.NextCursor(Model.Store(), *Metrics, line.Start, line.End, pos);
    return std::max(next, step); // a character on plain runs
}

// Mirrors NextCursor with min in place of max: the caret goes back at least as far as the editor's
// step, and further where a cluster begins earlier.
int TMemoPrivate::PrevCursor(int pos) const {
    const int previous = PrevChar(pos);
    int start = 0;
    const int hard = Model.HardLineAt(Clamp(pos), &start);
    if (pos <= start)
        return previous; // back over the line end
    if (Model.LaidOutWhole(hard))
        return std::min(previous, start + LayoutFor(hard)->previousCursorPosition(pos - start));
    // Looked up by the character before pos. Where a line wraps, pos itself belongs to the
    // following display line, which has nothing to its left. The check above ensures pos > start,
    // so pos - 1 is still in this hard line.
    const TextModel::DisplayLine line = Model.DisplayAtChar(pos - 1);
    const int step = Geometry.PrevCursor(Model.Store(), *Metrics, line.Start, line.End, pos);
    // A negative step means the geometry has no answer, and the editor's step is used alone.
    return step >= 0 ? std::min(previous, step) : previous;
}

// Up, Down and the page keys pass keepX so that a run of them aims at one x. Any other move
// forgets it, and the next vertical move measures it afresh. With extend the anchor stays and only
// the caret end moves.
void TMemoPrivate::MoveCaret(int pos, bool extend, bool keepX) {
    if (!keepX)
        DesiredX = -1;
    SetSelection(extend ? Editor.Anchor() : pos, pos, true);
}

// --- keyboard -------------------------------------------------------------------------------

bool TMemo::event(QEvent* event) {
    // Tab types a tab here rather than move the focus (Shift+Tab still moves it).
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The base class would treat a plain Tab as focus movement before keyPressEvent saw it, so
        // the key is handed over here and reported as handled.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier |
                                                                Qt::AltModifier |
                                                                Qt::ShiftModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Shortcuts are matched first, then moving and editing keys, then plain text. Key events arrive
// accepted, so a branch that just returns has consumed the key; ignore() lets it go on to the
// parent widget.
void TMemo::keyPressEvent(QKeyEvent* event) {
    TMemoPrivate& p = *d;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;

    // Redo by both of the keys Linux programs use for it.
    const QKeyCombination combination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
    if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
        combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        Redo();
        return;
    }
    if (event == QKeySequence::Undo) {
        Undo();
        return;
    }
    if (event == QKeySequence::Cut) {
        CutToClipboard();
        return;
    }
    if (event == QKeySequence::Copy) {
        CopyToClipboard();
        return;
    }
    if (event == QKeySequence::Paste) {
        PasteFromClipboard();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }

    switch (event->key()) {
    case Qt::Key_Left:
        // A plain arrow with a selection drops the selection and goes to its edge without a
        // further step: with 5 to 9 selected, Left puts the caret at 5 and Right at 9. With Ctrl
        // or Shift the move starts from the caret instead.
        if (!shift && p.Editor.HasSelection() && !ctrl)
            p.MoveCaret(p.Editor.SelStart(), false);
        else
            p.MoveCaret(ctrl ? p.Editor.PrevWord(p.Editor.Caret()) : p.PrevCursor(p.Editor.Caret()),
                        shift);
        // Where a line wraps, one position is both the end of a display line and the start of the
        // next. Clearing this flag chooses the start of the next.
        p.Editor.SetCaretAtLineEnd(false);
        return;
    case Qt::Key_Right:
        if (!shift && p.Editor.HasSelection() && !ctrl)
            p.MoveCaret(p.Editor.SelEnd(), false);
        else
            p.MoveCaret(ctrl ? p.Editor.NextWord(p.Editor.Caret()) : p.NextCursor(p.Editor.Caret()),
                        shift);
        p.Editor.SetCaretAtLineEnd(false);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Ctrl with Up or Down scrolls the view by one step and leaves the caret where it is.
        if (ctrl && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            verticalScrollBar()->triggerAction(event->key() == Qt::Key_Up
                                                   ? QAbstractSlider::SliderSingleStepSub
                                                   : QAbstractSlider::SliderSingleStepAdd);
            return;
        }
        const TextModel::DisplayLine line = p.CaretLine();
        // Measured only at the first of a run of vertical moves. Passing through a short line then
        // doesn't lose the column: the caret returns to the old x on the next long line.
        if (p.DesiredX < 0)
            p.DesiredX = p.XOf(line, p.Editor.Caret());
        const int page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown
                             ? p.VisibleLines()
                             : 1;
        const int step = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp ? -page : page;
        const int current = p.Model.DisplayIndex(line.Hard, line.Sub);
        const int target = std::clamp(current + step, 0, p.Model.DisplayCount() - 1);
        if (page > 1) {
            // Page keys scroll the view by the same amount.
            p.SetTopDisplay(std::max(0, p.TopDisplay() + (target - current)));
        }
        // Wrapping is worked out in the background, so the target line is settled before its
        // bounds are read; otherwise they could still change under the caret.
        p.Model.SettleDisplay(target);
        const TextModel::DisplayLine to = p.Model.Display(target);
        const int pos = p.PosAtX(to, p.DesiredX);
        // At the end of a wrapped line the position is also the start of the line below. Without
        // the flag the caret would be drawn one line too low, and the next Down would start from
        // there. It is set before MoveCaret, which scrolls to the caret.
        p.Editor.SetCaretAtLineEnd(!to.Last && pos == to.End);
        p.MoveCaret(pos, shift, true);
        return;
    }
    case Qt::Key_Home: {
        // The display line the caret is shown on, which after End is the one it ends.
        const int to = ctrl ? 0 : p.CaretLine().Start;
        // Cleared only after CaretLine was read, since the flag decides which display line that
        // is.
        p.Editor.SetCaretAtLineEnd(false);
        p.MoveCaret(to, shift);
        return;
    }
    case Qt::Key_End: {
        if (ctrl) {
            p.Editor.SetCaretAtLineEnd(false);
            p.MoveCaret(p.Model.Length(), shift);
            return;
        }
        const TextModel::DisplayLine line = p.CaretLine();
        // A wrapped line's end needs the flag to show the caret on this line; on the line marked
        // Last the position is not shared.
        p.Editor.SetCaretAtLineEnd(!line.Last);
        p.MoveCaret(line.End, shift);
        return;
    }
    case Qt::Key_Backspace:
        if (!ctrl && !(event->modifiers() & Qt::AltModifier))
            p.Editor.EraseBack();
        else if (ctrl && !p.Editor.ReadOnly()) {
            // Ctrl+Backspace erases the selection if there is one, else back to the word's start.
            // If the caret is at 7 and PrevWord gives 4, then 4 to 7 is selected and erased.
            const int from = p.Editor.HasSelection() ? p.Editor.SelStart()
                                                     : p.Editor.PrevWord(p.Editor.Caret());
            // The word is selected only to be erased: not a selection of the user's.
            p.SetSelection(p.Editor.HasSelection() ? p.Editor.SelEnd() : p.Editor.Caret(), from,
                           false, false);
            p.Editor.EraseBack();
        }
        return;
    case Qt::Key_Delete:
        if (shift && !ctrl)
            CutToClipboard();
        else if (!ctrl)
            p.Editor.EraseForward();
        return;
    case Qt::Key_Insert:
        if (ctrl && !shift)
            CopyToClipboard();
        else if (shift && !ctrl)
            PasteFromClipboard();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Line ends are stored as CR LF, so Enter types both characters. In a read-only text the
        // key is passed on, so that a parent such as a dialog can act on it.
        if (!p.Editor.ReadOnly())
            p.Editor.InsertTyped(u"\r\n");
        else
            event->ignore();
        return;
    case Qt::Key_Tab:
        if (!p.Editor.ReadOnly())
            p.Editor.InsertTyped(u"\t");
        return;
    default:
        break;
    }

    const QString text = event->text();
    if (!text.isEmpty() && !ctrl && !(event->modifiers() & Qt::AltModifier)) {
        std::u16string typed;
        // Control characters and DEL are dropped. Escape, for instance, can carry the text 0x1B:
        // nothing is left to type, so the event is ignored below and reaches the parent. Surrogate
        // halves pass the test, so characters outside the basic plane stay whole.
        for (QChar c : text)
            if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
                typed += c.unicode();
        if (!typed.empty()) {
            if (p.Editor.ReadOnly())
                QApplication::beep();
            else
                p.Editor.InsertTyped(typed);
            return;
        }
    }
    event->ignore();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    // As Qt's own text widgets take the event: the selection goes, the commit string replaces
    // the range given around the caret (an empty one deletes it), a Selection attribute
    // places the caret, and the preedit text is shown at the caret.
    TMemoPrivate& p = *d;
    const QString commit = event->commitString();
    // True when the event changes the text or the preedit. An event that repeats the same preedit
    // is no input, but it is still handled if it carries attributes, as one of them may place the
    // caret.
    const bool input = !commit.isEmpty() || event->preeditString() != p.Preedit ||
                       event->replacementLength() > 0;
    if (p.Editor.ReadOnly() || (!input && event->attributes().isEmpty())) {
        event->ignore();
        return;
    }
    // A plain commit over the selection replaces it as typing does, in one step.
    const bool plainCommit =
        !commit.isEmpty() && event->replacementStart() == 0 && event->replacementLength() == 0;
    // Done before the caret is read below, because erasing moves it and the replacement range is
    // counted from it.
    if (input && !plainCommit && p.Editor.HasSelection())
        p.Editor.EraseSelection();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        const int caret = p.Editor.Caret();
        // The start is relative to the caret and may be negative: with the caret at 10, start -3
        // and length 3, the range is 7 to 10. Both ends are brought to character boundaries, and
        // the end can't fall before the start.
        const int from = p.Editor.ClampToCharacter(p.Clamp(caret + event->replacementStart()));
        const int to = std::max(from, p.Editor.ClampToCharacter(
                                          p.Clamp(from + std::max(0, event->replacementLength()))));
        const bool control = std::any_of(commit.begin(), commit.end(), [](QChar c) {
            return c.unicode() < 0x20 || c.unicode() == 0x7F;
        });
        if (plainCommit) {
            if (control) // line ends and other controls: a paste, never a lone CR or LF in the store
                p.Editor.InsertPasted(WithCrLfLineEnds(commit));
            else
                p.Editor.InsertTyped(
                    std::u16string(reinterpret_cast<const char16_t*>(commit.utf16()), commit.size()));
        } else {
            // The range is selected only to be replaced: not a selection of the user's.
            p.SetSelection(from, to, false, false);
            const int before = p.Model.Length();
            if (commit.isEmpty())
                p.Editor.EraseSelection();
            else
                p.Editor.InsertPasted(WithCrLfLineEnds(commit));
            // Measured from the text's length, since line ends made CR LF or the typing limit can
            // make it differ from the commit's size. If 3 of 100 characters are replaced and the
            // length is then 101, 101 - 97 = 4 were inserted; a caret at the range's end, 10, goes
            // to 10 - 3 + 4 = 11.
            const int inserted = p.Model.Length() - (before - (to - from));
            // The caret moves with the text it stood in: before the range it stays, after it it
            // follows, inside it it goes to the end of the new text.
            const int at = caret < from ? caret : caret >= to ? caret - (to - from) + inserted : from + inserted;
            p.SetSelection(at, at, true, false);
        }
    }
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            continue;
        // Relative to the line ImCursorPosition counts from.
        const int lineStart = p.Model.DisplayAtChar(p.Editor.Caret()).Start;
        // Handled after the commit, so the offsets apply to the new text. With the line starting
        // at 40, start 5 and length 3 put the anchor at 45 and the caret at 48.
        p.SetSelection(p.Clamp(lineStart + a.start), p.Clamp(lineStart + a.start + a.length), true, false);
    }
    // The preedit is kept here and not put in the store, so it makes no undo step. The next event
    // is compared with it.
    p.Preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    const TMemoPrivate& p = *d;
    switch (query) {
    case Qt::ImEnabled:
        return !p.Editor.ReadOnly();
    case Qt::ImCursorRectangle:
        // The caret's rectangle is in viewport coordinates, while the query is answered in those
        // of the widget.
        return QRectF(p.CaretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return p.TextFont;
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
        // Cursor, anchor and surrounding text all count from the caret's display line and must
        // stay in agreement. An anchor on another line is held to this line's edge: with the line
        // at 40 to 60, caret 45 gives 5 and anchor 10 gives 0.
        const TextModel::DisplayLine line = p.Model.DisplayAtChar(p.Editor.Caret());
        const int pos = query == Qt::ImCursorPosition ? p.Editor.Caret() : p.Editor.Anchor();
        return std::clamp(pos, line.Start, line.End) - line.Start;
    }
    case Qt::ImSurroundingText: {
        const TextModel::DisplayLine line = p.Model.DisplayAtChar(p.Editor.Caret());
        const std::u16string text = p.Model.Store().Copy(line.Start, line.End - line.Start);
        return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
    }
    case Qt::ImCurrentSelection: {
        const std::u16string text = SelText();
        return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
    }
    case Qt::ImMaximumTextLength:
        // A limit of zero or less means none, answered with an invalid value rather than a length
        // of 0.
        return p.Editor.Limit() > 0 ? QVariant(p.Editor.Limit()) : QVariant();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- mouse ----------------------------------------------------------------------------------

void TMemo::mousePressEvent(QMouseEvent* event) {
    TMemoPrivate& p = *d;
    if (event->button() == Qt::MiddleButton && PlatformHasPrimarySelection()) {
        // X11: the middle button pastes the primary selection at the click, as a paste
        // (limit, undo); a read-only text takes nothing.
        const QString text = p.Editor.ReadOnly() ? QString() : PrimarySelectionText();
        // The text was fetched before the caret is moved, because SetSelection deals with the
        // primary selection too.
        if (!text.isEmpty()) {
            const int at = p.PosAt(event->position().toPoint());
            p.Editor.SetCaretAtLineEnd(false);
            p.DesiredX = -1;
            p.SetSelection(at, at);
            p.Editor.InsertPasted(WithCrLfLineEnds(text));
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    const int pos = p.PosAt(point);
    // Counts as a third click only if it is soon enough after the double click and close enough to
    // it. The timer is then invalidated, so a fourth click is an ordinary one.
    if (p.SinceDoubleClick.isValid() && p.SinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (point - p.DoubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // The third click: the whole line, its line end included.
        p.SinceDoubleClick.invalidate();
        int start = 0;
        const int hard = p.Model.HardLineAt(pos, &start);
        // The next line's start takes in the line end; the last line has none and stops at the
        // text's end. In "ab\r\ncd" the first line selects 0 to 4, the second 4 to 6.
        const int end = hard + 1 < p.Model.HardLineCount() ? p.Model.HardLineStart(hard + 1) : p.Model.Length();
        p.Dragging = p.WordDrag = false;
        p.Editor.SetCaretAtLineEnd(false);
        p.DesiredX = -1;
        p.SetSelection(start, end, true);
        return;
    }
    const TextModel::DisplayLine line = p.Model.DisplayAtChar(pos);
    // A click past the end of a wrapped display line leaves the caret at that end.
    p.Editor.SetCaretAtLineEnd(false);
    if (pos > 0 && pos == line.Start && line.Sub > 0) {
        const int row = point.y() / p.LineHeight();
        p.Editor.SetCaretAtLineEnd(p.TopDisplay() + row <
                                   p.Model.DisplayIndex(line.Hard, line.Sub));
    }
    p.DesiredX = -1;
    p.Dragging = true;
    p.WordDrag = false;
    p.DragPoint = point;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    p.SetSelection(extend ? p.Editor.Anchor() : pos, pos, true);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    TMemoPrivate& p = *d;
    if (!p.Dragging || !(event->buttons() & Qt::LeftButton))
        return;
    p.DragPoint = event->position().toPoint();
    const int pos = p.PosAt(p.DragPoint);
    if (p.WordDrag) {
        int a, b;
        p.Editor.WordAt(pos, &a, &b);
        // The word first double-clicked stays selected whichever way the drag goes. With that word
        // at 10 to 15, dragging back over a word at 3 to 7 selects from 15 to 3; dragging on over
        // 20 to 25 selects from 10 to 25.
        if (pos < p.WordAnchorStart)
            p.SetSelection(p.WordAnchorEnd, a, true);
        else
            p.SetSelection(p.WordAnchorStart, std::max(b, p.WordAnchorEnd), true);
    } else {
        p.SetSelection(p.Editor.Anchor(), pos, true);
    }
    // Outside the viewport the timer goes on while the mouse is still, with DragPoint keeping the
    // last place. It is started only when idle, as starting it again on each move would put off
    // its next tick.
    if (viewport()->rect().contains(p.DragPoint))
        p.ScrollTimer.stop();
    else if (!p.ScrollTimer.isActive())
        p.ScrollTimer.start(50, this);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    TMemoPrivate& p = *d;
    p.Dragging = false;
    p.ScrollTimer.stop();
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    TMemoPrivate& p = *d;
    if (event->button() != Qt::LeftButton)
        return;
    const int pos = p.PosAt(event->position().toPoint());
    int a, b;
    p.Editor.WordAt(pos, &a, &b);
    // Arrives in place of the second press, so it starts the drag itself. Later moves extend by
    // whole words from the word recorded here, and the time and place kept below let the next
    // press count as a third click.
    p.WordDrag = true;
    p.Dragging = true;
    p.WordAnchorStart = a;
    p.WordAnchorEnd = b;
    p.Editor.SetCaretAtLineEnd(false);
    p.SetSelection(a, b, true);
    p.SinceDoubleClick.start();
    p.DoubleClickPoint = event->position().toPoint();
}

void TMemo::wheelEvent(QWheelEvent* event) {
    // Ctrl with the wheel zooms in many editors; here the font is the user's setting, and the
    // wheel with Ctrl does nothing.
    if (event->modifiers() & Qt::ControlModifier) {
        // Accepted, so that the wheel doesn't go on to scroll a parent either.
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// --- context menu ---------------------------------------------------------------------------

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    TMemoPrivate& p = *d;
    QMenu menu(this);
    const bool selection = p.Editor.HasSelection();
    const bool canPaste = !QApplication::clipboard()->text().isEmpty();
    QAction* undo = menu.addAction(tr("&Undo"), this, [this] { Undo(); });
    undo->setEnabled(CanUndo() && !p.Editor.ReadOnly());
    menu.addSeparator();
    menu.addAction(tr("Cu&t"), this, [this] { CutToClipboard(); })
        ->setEnabled(selection && !p.Editor.ReadOnly());
    menu.addAction(tr("&Copy"), this, [this] { CopyToClipboard(); })->setEnabled(selection);
    menu.addAction(tr("&Paste"), this, [this] { PasteFromClipboard(); })
        ->setEnabled(canPaste && !p.Editor.ReadOnly());
    // EraseForward serves as Delete because the item is enabled only with a selection, which is
    // then what it erases.
    menu.addAction(tr("&Delete"), this, [this] { d->Editor.EraseForward(); })
        ->setEnabled(selection && !p.Editor.ReadOnly());
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, [this] { SelectAll(); })
        ->setEnabled(p.Model.Length() > 0);
    // Runs until the menu closes, so the menu can live on the stack and its actions run before it
    // is destroyed. What is enabled was settled when the menu was built.
    menu.exec(event->globalPos());
}

} // namespace dz
