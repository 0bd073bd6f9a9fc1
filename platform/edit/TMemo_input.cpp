// TMemo: keyboard, input methods, mouse and the context menu.

#include "platform/edit/LineEnds.h"
#include "platform/edit/PrimarySelection.h"
#include "platform/edit/TMemoPrivate.h"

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

namespace {

// Turns keys, input method events and mouse events into caret moves, selections and edits of the
// memo. The handlers share the state in TMemoPrivate: key moves go through MoveCaret to
// SetSelection, while typing, pasting and erasing end in Edit, which records undo. Anchor and
// Caret bound the selection, and CaretAtLineEnd tells apart the two places where one position at a
// wrap can be shown. Clicks, double clicks and drags pass their progress on in Dragging, WordDrag
// and SinceDoubleClick. The word scans sort characters into word characters, blanks, line ends and
// the rest; surrogates count as word characters, so a scan does not split a pair.
bool IsWordChar(char16_t c) {
    const QChar ch(c);
    return ch.isLetterOrNumber() || ch.isMark() || c == u'_' || QChar::isSurrogate(c);
}

// Line ends are left out on purpose of the scans below: they stop at a CR or LF instead of running
// over it as over a blank. Other kinds of space, such as a no-break space, fall in the same class
// as punctuation.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

} // namespace

// --- moving ---------------------------------------------------------------------------------

int TMemoPrivate::NextChar(int pos) const {
    const TextStore& s = Model.Store();
    const int n = s.Length();
    if (pos >= n)
        return n;
    // A line end and a surrogate pair are passed over whole.
    if (s.At(pos) == u'\r' && pos + 1 < n && s.At(pos + 1) == u'\n')
        return pos + 2;
    // Both halves are checked, so an unpaired surrogate is passed as a single unit, just as a lone
    // CR or LF is.
    if (QChar::isHighSurrogate(s.At(pos)) && pos + 1 < n && QChar::isLowSurrogate(s.At(pos + 1)))
        return pos + 2;
    return pos + 1;
}

// The mirror of NextChar. In "a\r\nb" the step back from 3 lands on 1, before the CR, and never on
// 2 between the two halves of the line end.
int TMemoPrivate::PrevChar(int pos) const {
    const TextStore& s = Model.Store();
    if (pos <= 0)
        return 0;
    if (pos >= 2 && s.At(pos - 1) == u'\n' && s.At(pos - 2) == u'\r')
        return pos - 2;
    if (pos >= 2 && QChar::isLowSurrogate(s.At(pos - 1)) && QChar::isHighSurrogate(s.At(pos - 2)))
        return pos - 2;
    return pos - 1;
}

// Takes the larger of the plain character step and the step of the shaped text. The caret thus
// moves over a letter and its combining marks at once, yet advances by at least what NextChar
// gives.
int TMemoPrivate::NextCursor(int pos) const {
    const int next = NextChar(pos);
    int start = 0;
    const int hard = Model.HardLineAt(Clamp(pos), &start);
    // With a hard line "ab" starting at 0, position 2 gives next = 4, which is more than the
    // length 2: the step crosses the line end, and the layout of this line has no say in it.
    if (next - start > Model.HardLineLength(hard))
        return next; // past the line end
    // The layout covers one hard line and counts from its start, so the position goes in relative
    // to start and the result is shifted back.
    if (Model.LaidOutWhole(hard))
        return std::max(next, start + LayoutFor(hard)->nextCursorPosition(pos - start));
    const TextModel::DisplayLine line = Model.DisplayAtChar(pos);
    const int step = Geometry.NextCursor(Model.Store(), *Metrics, line.Start, line.End, pos);
    return std::max(next, step); // a character on plain runs
}

// The smaller of the plain step and the shaped step wins, so the caret goes back by at least one
// character and by a whole cluster where there is one.
int TMemoPrivate::PrevCursor(int pos) const {
    const int previous = PrevChar(pos);
    int start = 0;
    const int hard = Model.HardLineAt(Clamp(pos), &start);
    if (pos <= start)
        return previous; // back over the line end
    if (Model.LaidOutWhole(hard))
        return std::min(previous, start + LayoutFor(hard)->previousCursorPosition(pos - start));
    // Asks for the line of pos - 1, not of pos: at the start of a wrapped display line the
    // character being passed belongs to the line above.
    const TextModel::DisplayLine line = Model.DisplayAtChar(pos - 1);
    const int step = Geometry.PrevCursor(Model.Store(), *Metrics, line.Start, line.End, pos);
    // A negative step carries no position, and the plain character step is used in its place.
    return step >= 0 ? std::min(previous, step) : previous;
}

int TMemoPrivate::NextWord(int pos) const {
    // To the start of the next word: past this word, then past blanks (a line end counts as
    // one stop of its own).
    const TextStore& s = Model.Store();
    const int n = s.Length();
    if (pos >= n)
        return n;
    // Just one of the three scans runs, chosen by the character at pos; a start on a blank goes
    // straight to the blank loop. In "foo  bar" a start at 0 passes the word to 3, then the blanks
    // to 5.
    if (s.At(pos) == u'\r' || s.At(pos) == u'\n')
        pos = NextChar(pos);
    else if (IsWordChar(s.At(pos)))
        while (pos < n && IsWordChar(s.At(pos)))
            ++pos;
    else if (!IsSpace(s.At(pos)))
        while (pos < n && !IsWordChar(s.At(pos)) && !IsSpace(s.At(pos)) && s.At(pos) != u'\r' &&
               s.At(pos) != u'\n')
            ++pos;
    // Runs after a line end too, so the indentation of the next line is skipped: in "x\r\n  y" the
    // step from 1 goes to 3 and then on to 5.
    while (pos < n && IsSpace(s.At(pos)))
        ++pos;
    return pos;
}

// Goes back over blanks first, then over one run of word characters or of other characters. From 5
// in "foo  bar" the blanks lead to 3 and the word to 0. If a line end comes before the blanks, the
// step stops in front of that line end.
int TMemoPrivate::PrevWord(int pos) const {
    const TextStore& s = Model.Store();
    while (pos > 0 && IsSpace(s.At(pos - 1)))
        --pos;
    if (pos <= 0)
        return 0;
    const char16_t c = s.At(pos - 1);
    if (c == u'\n' || c == u'\r')
        return PrevChar(pos);
    if (IsWordChar(c))
        while (pos > 0 && IsWordChar(s.At(pos - 1)))
            --pos;
    else
        while (pos > 0 && !IsWordChar(s.At(pos - 1)) && !IsSpace(s.At(pos - 1)) &&
               s.At(pos - 1) != u'\r' && s.At(pos - 1) != u'\n')
            --pos;
    return pos;
}

// Gives the run of like characters around pos as [*start, *end). In "foo  bar" position 1 gives 0
// to 5, trailing blanks included, while position 3 gives just the blanks, 3 to 5. Where nothing
// applies, for example on an empty line, start and end both equal pos.
void TMemoPrivate::WordAt(int pos, int* start, int* end) const {
    const TextStore& s = Model.Store();
    const int n = s.Length();
    int a = pos, b = pos;
    // Whether c is of the same class as ref: word, blank or other. The caller makes sure that ref
    // is not a CR or LF, and c being one always answers false, so a run stays within its line.
    auto same = [&](char16_t c, char16_t ref) {
        if (IsWordChar(ref))
            return IsWordChar(c);
        if (IsSpace(ref))
            return IsSpace(c);
        return !IsWordChar(c) && !IsSpace(c) && c != u'\r' && c != u'\n';
    };
    if (pos < n && s.At(pos) != u'\r' && s.At(pos) != u'\n') {
        const char16_t ref = s.At(pos);
        while (a > 0 && same(s.At(a - 1), ref))
            --a;
        while (b < n && same(s.At(b), ref))
            ++b;
        // A word takes its trailing blanks along, as the classic control selects it.
        if (IsWordChar(ref))
            while (b < n && IsSpace(s.At(b)))
                ++b;
    } else if (pos > 0 && IsWordChar(s.At(pos - 1))) {
        // At a line end or the end of the text there is no character to classify, so the word just
        // before is taken. A double click past the end of a line selects its last word this way.
        while (a > 0 && IsWordChar(s.At(a - 1)))
            --a;
    }
    *start = a;
    *end = b;
}

// Moves the caret, either collapsing the selection onto it or, with extend, leaving Anchor where
// it is. Unless keepX is given, the remembered column is dropped; -1 makes the next Up or Down
// measure it afresh.
void TMemoPrivate::MoveCaret(int pos, bool extend, bool keepX) {
    if (!keepX)
        DesiredX = -1;
    SetSelection(extend ? Anchor : pos, pos, true);
}

// --- editing --------------------------------------------------------------------------------

void TMemoPrivate::InsertTyped(std::u16string_view text, UndoStep::Kind kind) {
    if (IsReadOnly || text.empty())
        return;
    const int start = SelStart();
    const int removed = SelEnd() - start;
    // The selection is about to go, so its length counts as room: with no room left and 5
    // characters selected, 5 can still be typed. The sum is made in 64 bits so that it cannot
    // overflow an int.
    const int keep = FittingLength(text, static_cast<long long>(RoomLeft()) + removed);
    if (keep < static_cast<int>(text.size())) {
        // The limit: typing stops, as the classic control does; of a string composed by an
        // input method what fits goes in, as the classic control takes it character by
        // character.
        QApplication::beep();
        // Returns before Edit, so a selection is not erased when nothing can take its place.
        if (keep == 0)
            return;
        text = text.substr(0, keep);
    }
    // Typing over a selection opens a step that the following keystrokes join, so one Undo
    // brings the selected text back.
    Edit(start, removed, text, kind, true);
    IsModified = true;
}

// Inserts in place of the selection as a single undo step of its own. The text is taken by value
// because it may be shortened here. Its line ends should already be CR LF; both callers in this
// file pass it through WithCrLfLineEnds first.
void TMemoPrivate::InsertPasted(std::u16string text) {
    if (IsReadOnly || text.empty())
        return;
    // Beyond the limit only what fits goes in, never half a line end or character pair.
    const int keep = FittingLength(text, static_cast<long long>(RoomLeft()) + SelEnd() - SelStart());
    if (keep < static_cast<int>(text.size())) {
        text.resize(keep);
        QApplication::beep();
        if (text.empty())
            return;
    }
    Edit(SelStart(), SelEnd() - SelStart(), text, UndoStep::Other, true);
    // Ends the undo step, so that what is typed next does not join the paste.
    History.Close();
    IsModified = true;
}

// Erases the selection if there is one, otherwise the character before the caret. Nothing happens,
// and IsModified stays as it is, for a read-only text or at the very start.
void TMemoPrivate::EraseBack() {
    if (IsReadOnly)
        return;
    if (SelEnd() > SelStart()) {
        Edit(SelStart(), SelEnd() - SelStart(), u"", UndoStep::Other, true);
        History.Close();
    } else {
        if (Caret == 0)
            return;
        // Uses PrevChar and not PrevCursor: a combining mark goes alone and its letter stays,
        // while a CR LF pair or a surrogate pair goes whole. The step is left open here, unlike
        // the one for a selection.
        const int from = PrevChar(Caret);
        Edit(from, Caret - from, u"", UndoStep::Erasing, true);
    }
    IsModified = true;
}

// The forward twin of EraseBack. With a selection it erases just that, which is why the Delete
// entry of the context menu can call it too.
void TMemoPrivate::EraseForward() {
    if (IsReadOnly)
        return;
    if (SelEnd() > SelStart()) {
        Edit(SelStart(), SelEnd() - SelStart(), u"", UndoStep::Other, true);
        History.Close();
    } else {
        if (Caret >= Model.Length())
            return;
        // NextChar takes a CR LF pair as one, so Delete at the end of a line joins it with the
        // next and leaves no lone LF behind.
        const int to = NextChar(Caret);
        Edit(Caret, to - Caret, u"", UndoStep::Erasing, true);
    }
    IsModified = true;
}

// --- keyboard -------------------------------------------------------------------------------

bool TMemo::event(QEvent* event) {
    // Tab types a tab here rather than move the focus (Shift+Tab still moves it).
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier |
                                                                Qt::AltModifier |
                                                                Qt::ShiftModifier))) {
            keyPressEvent(key);
            // Reporting the key as handled keeps it from the base class, which would use Tab to
            // change the focus.
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Tries the shortcuts first, then the keys with a meaning of their own, and last the text the key
// carries. What none of them takes is ignored, so it can go on to the parent widget.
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
        // Without Shift or Ctrl a selection is just collapsed to its left edge (to its right edge
        // for Right); the caret takes no further step.
        if (!shift && p.SelEnd() > p.SelStart() && !ctrl)
            p.MoveCaret(p.SelStart(), false);
        else
            p.MoveCaret(ctrl ? p.PrevWord(p.Caret) : p.PrevCursor(p.Caret), shift);
        p.CaretAtLineEnd = false;
        return;
    case Qt::Key_Right:
        if (!shift && p.SelEnd() > p.SelStart() && !ctrl)
            p.MoveCaret(p.SelEnd(), false);
        else
            p.MoveCaret(ctrl ? p.NextWord(p.Caret) : p.NextCursor(p.Caret), shift);
        p.CaretAtLineEnd = false;
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (ctrl && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            // Ctrl with Up or Down scrolls the view by one step through the scroll bar and leaves
            // the caret where it is, possibly out of view.
            verticalScrollBar()->triggerAction(event->key() == Qt::Key_Up
                                                   ? QAbstractSlider::SliderSingleStepSub
                                                   : QAbstractSlider::SliderSingleStepAdd);
            return;
        }
        const TextModel::DisplayLine line = p.CaretLine();
        // Measured at the first vertical move and kept after it. Going from x = 200 through a
        // short line and on to a long one therefore returns to x = 200.
        if (p.DesiredX < 0)
            p.DesiredX = p.XOf(line, p.Caret);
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
        const TextModel::DisplayLine to = p.Model.Display(target);
        const int pos = p.PosAtX(to, p.DesiredX);
        // When the column lies beyond a wrapped line, pos is also the start of the next display
        // line. The flag keeps the caret on the line it was moved to; otherwise it would show one
        // row lower.
        p.CaretAtLineEnd = !to.Last && pos == to.End;
        p.MoveCaret(pos, shift, true);
        return;
    }
    case Qt::Key_Home: {
        // The display line the caret is shown on, which after End is the one it ends.
        const int to = ctrl ? 0 : p.CaretLine().Start;
        // Cleared after the target was worked out, as CaretLine reads the flag to find the line.
        p.CaretAtLineEnd = false;
        p.MoveCaret(to, shift);
        return;
    }
    case Qt::Key_End: {
        if (ctrl) {
            p.CaretAtLineEnd = false;
            p.MoveCaret(p.Model.Length(), shift);
            return;
        }
        const TextModel::DisplayLine line = p.CaretLine();
        // The end of a wrapped line is the same position as the start of the next, so the flag is
        // needed there; on the last display line of a hard line there is no such doubt.
        p.CaretAtLineEnd = !line.Last;
        p.MoveCaret(line.End, shift);
        return;
    }
    case Qt::Key_Backspace:
        if (!ctrl && !(event->modifiers() & Qt::AltModifier))
            p.EraseBack();
        else if (ctrl && !p.IsReadOnly) {
            // Ctrl+Backspace selects back to the start of the word and lets EraseBack erase the
            // selection as a closed step of its own. An existing selection is erased as it is. At
            // position 0 the range is empty and EraseBack returns.
            const int from = p.SelEnd() > p.SelStart() ? p.SelStart() : p.PrevWord(p.Caret);
            p.SetSelection(p.SelEnd() > p.SelStart() ? p.SelEnd() : p.Caret, from);
            p.EraseBack();
        }
        return;
    case Qt::Key_Delete:
        if (shift && !ctrl)
            CutToClipboard();
        else if (!ctrl)
            p.EraseForward();
        return;
    case Qt::Key_Insert:
        if (ctrl && !shift)
            CopyToClipboard();
        else if (shift && !ctrl)
            PasteFromClipboard();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!p.IsReadOnly)
            p.InsertTyped(u"\r\n");
        else
            event->ignore();
        return;
    case Qt::Key_Tab:
        if (!p.IsReadOnly)
            p.InsertTyped(u"\t");
        return;
    default:
        break;
    }

    const QString text = event->text();
    if (!text.isEmpty() && !ctrl && !(event->modifiers() & Qt::AltModifier)) {
        std::u16string typed;
        // Control characters and DEL are dropped here; Enter and Tab have been dealt with above
        // and arrive as text of their own.
        for (QChar c : text)
            if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
                typed += c.unicode();
        if (!typed.empty()) {
            if (p.IsReadOnly)
                QApplication::beep();
            else
                p.InsertTyped(typed);
            return;
        }
    }
    event->ignore();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    TMemoPrivate& p = *d;
    if (p.IsReadOnly) {
        event->ignore();
        return;
    }
    // The start is relative to the caret: with the caret at 10, a start of -3 and a length of 3
    // select 7 to 10. The commit below then replaces that range like any selection.
    if (event->replacementLength() > 0 && p.SelEnd() == p.SelStart()) {
        // The input method replaces text around the caret (e.g. a reconversion).
        const int from = p.Clamp(p.Caret + event->replacementStart());
        const int to = p.Clamp(from + event->replacementLength());
        p.SetSelection(from, to);
    }
    const QString commit = event->commitString();
    const bool control = std::any_of(commit.begin(), commit.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
    if (control) // line ends and other controls: a paste, never a lone CR or LF in the store
        p.InsertPasted(WithCrLfLineEnds(commit));
    else if (!commit.isEmpty())
        p.InsertTyped(std::u16string(reinterpret_cast<const char16_t*>(commit.utf16()),
                                     commit.size()));
    // The composition is kept outside the model and just drawn at the caret by paintEvent. It
    // therefore takes no part in undo or the limit until it is committed; an empty string ends it.
    p.Preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    const TMemoPrivate& p = *d;
    switch (query) {
    case Qt::ImEnabled:
        return !p.IsReadOnly;
    case Qt::ImCursorRectangle:
        // CaretRect is in viewport coordinates, while the query wants those of the widget, hence
        // the shift.
        return QRectF(p.CaretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return p.TextFont;
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
        const TextModel::DisplayLine line = p.Model.DisplayAtChar(p.Caret);
        const int pos = query == Qt::ImCursorPosition ? p.Caret : p.Anchor;
        return std::clamp(pos, line.Start, line.End) - line.Start;
    }
    case Qt::ImSurroundingText: {
        const TextModel::DisplayLine line = p.Model.DisplayAtChar(p.Caret);
        const std::u16string text = p.Model.Store().Copy(line.Start, line.End - line.Start);
        return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
    }
    case Qt::ImCurrentSelection: {
        const std::u16string text = SelText();
        return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
    }
    case Qt::ImMaximumTextLength:
        // A limit of 0 stands for none, reported as an invalid value.
        return p.Limit > 0 ? QVariant(p.Limit) : QVariant();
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
        const QString text = p.IsReadOnly ? QString() : PrimarySelectionText();
        if (!text.isEmpty()) {
            // Taken before the selection is moved: the paste goes in at the click and does not
            // replace what was selected.
            const int at = p.PosAt(event->position().toPoint());
            p.CaretAtLineEnd = false;
            p.DesiredX = -1;
            p.SetSelection(at, at);
            p.InsertPasted(WithCrLfLineEnds(text));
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
    if (p.SinceDoubleClick.isValid() && p.SinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (point - p.DoubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // The third click: the whole line, its line end included.
        p.SinceDoubleClick.invalidate();
        int start = 0;
        const int hard = p.Model.HardLineAt(pos, &start);
        const int end = hard + 1 < p.Model.HardLineCount() ? p.Model.HardLineStart(hard + 1) : p.Model.Length();
        // With Dragging off, a small move of the mouse before the release does not shrink the
        // selected line.
        p.Dragging = p.WordDrag = false;
        p.CaretAtLineEnd = false;
        p.DesiredX = -1;
        p.SetSelection(start, end, true);
        return;
    }
    const TextModel::DisplayLine line = p.Model.DisplayAtChar(pos);
    // A click past the end of a wrapped display line leaves the caret at that end.
    p.CaretAtLineEnd = false;
    if (pos > 0 && pos == line.Start && line.Sub > 0) {
        const int row = point.y() / p.LineHeight();
        p.CaretAtLineEnd = p.TopDisplay() + row < p.Model.DisplayIndex(line.Hard, line.Sub);
    }
    p.DesiredX = -1;
    p.Dragging = true;
    p.WordDrag = false;
    p.DragPoint = point;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    p.SetSelection(extend ? p.Anchor : pos, pos, true);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    TMemoPrivate& p = *d;
    if (!p.Dragging || !(event->buttons() & Qt::LeftButton))
        return;
    p.DragPoint = event->position().toPoint();
    const int pos = p.PosAt(p.DragPoint);
    if (p.WordDrag) {
        int a, b;
        p.WordAt(pos, &a, &b);
        // The word first clicked stays selected whole. With it at 10 to 15, dragging to a word at
        // 3 to 8 selects from 15 back to 3, and dragging to one at 20 to 26 selects 10 to 26.
        if (pos < p.WordAnchorStart)
            p.SetSelection(p.WordAnchorEnd, a, true);
        else
            p.SetSelection(p.WordAnchorStart, std::max(b, p.WordAnchorEnd), true);
    } else {
        p.SetSelection(p.Anchor, pos, true);
    }
    // A pointer held still outside the view sends no moves, so a timer goes on scrolling. It is
    // not restarted while it runs, or steady movement would keep putting off its next tick.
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

// Selects the word and starts a drag by words, with the word's bounds as the fixed part. The time
// and place are noted for mousePressEvent, which takes a press soon after and close by as the
// third click.
void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    TMemoPrivate& p = *d;
    if (event->button() != Qt::LeftButton)
        return;
    const int pos = p.PosAt(event->position().toPoint());
    int a, b;
    p.WordAt(pos, &a, &b);
    p.WordDrag = true;
    p.Dragging = true;
    p.WordAnchorStart = a;
    p.WordAnchorEnd = b;
    p.CaretAtLineEnd = false;
    p.SetSelection(a, b, true);
    p.SinceDoubleClick.start();
    p.DoubleClickPoint = event->position().toPoint();
}

void TMemo::wheelEvent(QWheelEvent* event) {
    // Ctrl with the wheel zooms in many editors; here the font is the user's setting, and the
    // wheel with Ctrl does nothing.
    if (event->modifiers() & Qt::ControlModifier) {
        // Accepted, so that the event does not travel on to a parent widget.
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// --- context menu ---------------------------------------------------------------------------

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    TMemoPrivate& p = *d;
    // The menu can live on the stack because exec blocks until it is closed. The states of the
    // entries are worked out once, before it opens.
    QMenu menu(this);
    const bool selection = p.SelEnd() > p.SelStart();
    const bool canPaste = !QApplication::clipboard()->text().isEmpty();
    QAction* undo = menu.addAction(tr("&Undo"), this, [this] { Undo(); });
    undo->setEnabled(CanUndo() && !p.IsReadOnly);
    menu.addSeparator();
    menu.addAction(tr("Cu&t"), this, [this] { CutToClipboard(); })
        ->setEnabled(selection && !p.IsReadOnly);
    menu.addAction(tr("&Copy"), this, [this] { CopyToClipboard(); })->setEnabled(selection);
    menu.addAction(tr("&Paste"), this, [this] { PasteFromClipboard(); })
        ->setEnabled(canPaste && !p.IsReadOnly);
    menu.addAction(tr("&Delete"), this, [this] { d->EraseForward(); })
        ->setEnabled(selection && !p.IsReadOnly);
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, [this] { SelectAll(); })
        ->setEnabled(p.Model.Length() > 0);
    menu.exec(event->globalPos());
}

} // namespace dz
