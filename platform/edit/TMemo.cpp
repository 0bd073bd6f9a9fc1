/*
 * Runs a plain text edit control on a text model, keeping selection, undo history, scroll position
 * and cached layouts in step with the text. Edit records an undo step and calls ReplaceText, while
 * Undo and Redo call ReplaceText directly and place the selection themselves. ReplaceText changes
 * the store and repairs the caches; the caller then sets the caret and calls AfterChange, so
 * listeners of Changed see the new selection. SetText goes its own way, replacing the whole text
 * and resetting the state that depended on it.
 */
#include "platform/edit/TMemo.h"

#include "platform/Errors.h"
#include "platform/edit/LineEnds.h"
#include "platform/edit/PrimarySelection.h"
#include "platform/edit/TMemoAccessible.h"
#include "platform/edit/TMemoPrivate.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace dz {

namespace {

// Clipboard text for other programs uses the system's line ends.
QString ToClipboard(const std::u16string& text) {
    QString s;
    s.reserve(static_cast<int>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR without an LF after it is kept. "a", CR, LF, "b" becomes three units: "a", LF, "b".
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the LF that follows stands for the pair
        s.append(QChar(text[i]));
    }
    return s;
}

} // namespace

// --- private ------------------------------------------------------------------------------------

TMemoPrivate::TMemoPrivate(TMemo* memo) : q(memo) {}
TMemoPrivate::~TMemoPrivate() = default;

int TMemoPrivate::ClampToCharacter(int pos) const {
    const TextStore& s = Model.Store();
    return dz::ClampToCharacter(pos, s.Length(), [&s](int i) { return s.At(i); });
}

void TMemoPrivate::SetSelection(int anchor, int caret, bool scroll) {
    // Both ends are clamped before the comparison, so a request that ends up at the current
    // selection neither closes the history nor emits SelectionChanged.
    anchor = ClampToCharacter(anchor);
    caret = ClampToCharacter(caret);
    const bool changed = anchor != Anchor || caret != Caret;
    Anchor = anchor;
    Caret = caret;
    if (changed)
        History.Close();
    // The offer gets a function that reads the selection when called, not a copy made here.
    if (changed && Anchor != Caret)
        OfferPrimarySelection(q, [memo = q] { return ToClipboard(memo->SelText()); });
    if (scroll)
        EnsureCaretVisible();
    RestartBlink();
    q->viewport()->update();
    if (changed)
        emit q->SelectionChanged();
}

void TMemoPrivate::Edit(int start, int removed, std::u16string_view text, UndoStep::Kind kind,
                        bool undo) {
    if (undo) {
        UndoStep step;
        step.What = kind;
        step.Start = start;
        // The step must be built before ReplaceText: it copies the text about to go and the
        // selection as it was.
        step.Removed = Model.Store().Copy(start, removed);
        step.Inserted = std::u16string(text);
        step.Anchor = Anchor;
        step.Caret = Caret;
        History.Record(std::move(step));
    }
    ReplaceText(start, removed, text);
    // This only raises the value, so a deletion does not lower it; SetText takes a fresh one from
    // the index.
    const int lineLength = Model.HardLineLength(Model.HardLineAt(start));
    LongestLine = std::max(LongestLine, lineLength);
    // The end of the new text may have joined a CR to an LF, or two halves of a pair.
    const int end = ClampToCharacter(start + static_cast<int>(text.size()));
    Anchor = Caret = end;
    CaretAtLineEnd = false;
    DesiredX = -1;
    AfterChange(true);
    EnsureCaretVisible();
    emit q->SelectionChanged();
}

void TMemoPrivate::ReplaceText(int start, int removed, std::u16string_view text) {
    const int inserted = static_cast<int>(text.size());
    const int linesBefore = Model.HardLineCount();
    // Both line numbers must be read before the store changes, since start + removed is a position
    // in the old text.
    const int first = Model.HardLineAt(start);
    const int last = Model.HardLineAt(start + removed);
    // The report is opened with the old range while the old text is still there, and completed
    // with the new length after the change.
    TMemoTextChange report(q, start, removed);
    Model.Replace(start, removed, text);
    report.Done(inserted);
    Geometry.Edited(start, removed, inserted);
    // The lines from first to the one after last may have changed (a line end removed joins
    // the next line); the lines after them only moved.
    const int lineDelta = Model.HardLineCount() - linesBefore;
    for (auto it = Layouts.begin(); it != Layouts.end();) {
        if (it->Hard >= first && it->Hard <= last + 1) {
            it = Layouts.erase(it);
            continue;
        }
        if (it->Hard > last + 1)
            it->Hard += lineDelta;
        ++it;
    }
    // The callers move the caret only after this returns, so a listener of TextEdited still finds
    // the old Anchor and Caret, which may lie beyond a shortened text.
    emit q->TextEdited(start, removed, inserted);
}

// Callers set the caret first. The top line is corrected before the scroll bars are synced, and
// Changed goes out last, when the view state is consistent. Pass false when only the look or the
// wrapping changed.
void TMemoPrivate::AfterChange(bool textChanged) {
    ++Generation;
    // A large paste leaves its lines to the background wrap.
    if (textChanged && Model.WrapPending() && !WrapTimer.isActive())
        StartBackgroundWrap();
    // The anchor line may have gone; keep the top within the text.
    if (TopHard >= Model.HardLineCount()) {
        TopHard = Model.HardLineCount() - 1;
        TopSub = 0;
    }
    SyncScrollBars();
    RestartBlink();
    q->viewport()->update();
    if (textChanged)
        emit q->Changed();
}

// A Limit of 0 means that only the capacity counts. The result can be negative, because SetText
// does not check Limit: with a Limit of 100 and a text of 120 units it is -20.
int TMemoPrivate::RoomLeft() const {
    const int limit = Limit > 0 ? std::min(Limit, CapacityLimit) : CapacityLimit;
    return limit - Model.Length();
}

// --- TMemo --------------------------------------------------------------------------------------

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent), d(new TMemoPrivate(this)) {
    // Bars that are always shown keep the viewport's size from changing as the text grows or
    // shrinks.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    InstallMemoAccessibility();
    d->TextFont = QApplication::font();
    d->ApplyFont();
    d->ApplyWrapWidth();
    d->SyncScrollBars();
}

TMemo::~TMemo() = default;

std::u16string TMemo::Text() const { return d->Model.Text(); }

void TMemo::SetText(const std::u16string& text) { SetText(std::u16string(text)); }

void TMemo::SetText(std::u16string&& text) {
    // Checked before anything changes, so a throw leaves the old text and state intact. The
    // comparison is made in size_t, ahead of the narrowing to int below.
    if (text.size() > static_cast<size_t>(d->CapacityLimit))
        throw EOutOfResources("Text exceeds memo capacity");
    const int oldLength = d->Model.Length();
    const int newLength = static_cast<int>(text.size());
    TMemoTextChange report(this, 0, oldLength);
    d->Model.SetText(std::move(text));
    report.Done(newLength);
    emit TextEdited(0, oldLength, newLength);
    // Old undo steps hold positions in the text that was replaced, so none can be kept. The
    // modified flag is not touched here.
    d->History.Clear();
    d->Anchor = d->Caret = 0;
    d->CaretAtLineEnd = false;
    d->DesiredX = -1;
    d->TopHard = d->TopSub = 0;
    d->HOffset = 0;
    d->WidestSeen = 0;
    d->LongestLine = d->Model.Index().LongestLine();
    d->Layouts.clear();
    d->Geometry.Clear();
    d->StartBackgroundWrap();
    d->AfterChange(true);
    emit SelectionChanged();
}

int TMemo::TextLength() const { return d->Model.Length(); }

std::u16string TMemo::TextRange(int start, int count) const {
    const int n = d->Model.Length();
    start = std::clamp(start, 0, n);
    // The count is limited by what remains after the clamped start: for length 10, start 8 and
    // count 5 it becomes 2.
    count = std::clamp(count, 0, n - start);
    return d->Model.Store().Copy(start, count);
}

int TMemo::SelStart() const { return d->SelStart(); }

// This collapses the selection, so a caller setting both start and length must set the start
// first.
void TMemo::SetSelStart(int pos) {
    d->CaretAtLineEnd = false;
    d->DesiredX = -1;
    d->SetSelection(pos, pos, true);
}

int TMemo::SelLength() const { return d->SelEnd() - d->SelStart(); }

void TMemo::SetSelLength(int len) {
    const int start = d->SelStart();
    d->CaretAtLineEnd = false;
    d->DesiredX = -1;
    // The anchor stays at the start and the caret goes to the end. A negative length counts as
    // zero.
    d->SetSelection(start, start + std::max(0, len), true);
}

std::u16string TMemo::SelText() const {
    return d->Model.Store().Copy(d->SelStart(), d->SelEnd() - d->SelStart());
}

// The first argument becomes the anchor and the second the caret, so SetSel(9, 3) leaves the caret
// at 3. SetSel(0, -1) selects everything, while a negative start overrides whatever end was given.
void TMemo::SetSel(int start, int end) {
    const int n = d->Model.Length();
    if (end < 0)
        end = n;
    if (start < 0) {
        // EM_SETSEL with a negative start removes the selection, keeping the caret.
        start = end = d->Caret;
    }
    d->CaretAtLineEnd = false;
    d->DesiredX = -1;
    d->SetSelection(start, end, true);
}

bool TMemo::ReplaceSel(const std::u16string& text, bool canUndo) {
    if (d->IsReadOnly)
        return false;
    const int start = d->SelStart();
    const int removed = d->SelEnd() - start;
    // The sum is made in long long so that it cannot overflow int. Only the capacity is checked
    // here, not MaxLength.
    if (static_cast<long long>(d->Model.Length()) - removed + static_cast<long long>(text.size()) >
        d->CapacityLimit)
        throw EOutOfResources("Text exceeds memo capacity");
    // A change that is not recorded would shift the text under the recorded positions, so the
    // earlier steps have to go.
    if (!canUndo)
        d->History.Clear();
    d->Edit(start, removed, text, UndoStep::Other, canUndo);
    d->History.Close();
    d->IsModified = true;
    return true;
}

void TMemo::ScrollCaret() { d->EnsureCaretVisible(); }

int TMemo::FindText(const std::u16string& what, int from, bool matchCase, bool down) const {
    return d->Model.Find(what, from, matchCase, down);
}

int TMemo::LineCount() const { return d->Model.DisplayCount(); }

int TMemo::LineFromChar(int pos) const {
    if (pos < 0)
        pos = d->SelStart(); // -1: the line of the selection's start
    return d->Model.DisplayFromChar(pos);
}

int TMemo::LineIndex(int line) const {
    if (line == -1)
        line = d->Model.DisplayFromChar(d->Caret); // -1: the caret's line
    return d->Model.DisplayStart(line);
}

int TMemo::LineLength(int pos) const {
    if (pos < 0)
        pos = d->Caret;
    return d->Model.DisplayLength(pos);
}

// Counts hard lines, not wrapped rows as LineCount does, and leaves out an empty last one. "a"
// followed by CR LF counts as 1, an empty text as 0.
int TMemo::LinesCount() const {
    const int count = d->Model.HardLineCount();
    return d->Model.HardLineLength(count - 1) == 0 ? count - 1 : count;
}

std::u16string TMemo::Line(int index) const {
    if (index < 0 || index >= d->Model.HardLineCount())
        return {};
    return d->Model.Store().Copy(d->Model.HardLineStart(index), d->Model.HardLineLength(index));
}

bool TMemo::CanUndo() const { return d->History.CanUndo(); }

// Swaps the step's inserted text for its removed text. If "abc" at 5 had been replaced by "x", one
// unit is removed at 5, three are put back, and 5 to 8 is selected.
void TMemo::Undo() {
    if (!d->History.CanUndo() || d->IsReadOnly)
        return;
    const UndoStep& step = d->History.Pop();
    // Taken before the change: listeners of the change may touch the history.
    const int start = step.Start, restored = static_cast<int>(step.Removed.size());
    d->ReplaceText(start, static_cast<int>(step.Inserted.size()), step.Removed);
    d->IsModified = true;
    // The restored text comes back selected, as the classic control shows it.
    d->Anchor = start;
    d->Caret = start + restored;
    d->CaretAtLineEnd = false;
    d->DesiredX = -1;
    d->AfterChange(true);
    d->EnsureCaretVisible();
    emit SelectionChanged();
}

bool TMemo::CanRedo() const { return d->History.CanRedo(); }

void TMemo::Redo() {
    if (!d->History.CanRedo() || d->IsReadOnly)
        return;
    const UndoStep& step = d->History.Redo();
    // Computed before ReplaceText, whose listeners may touch the history that step refers to.
    const int end = step.Start + static_cast<int>(step.Inserted.size());
    d->ReplaceText(step.Start, static_cast<int>(step.Removed.size()), step.Inserted);
    d->IsModified = true;
    // The caret after the text put back, where the change itself left it.
    d->Anchor = d->Caret = end;
    d->CaretAtLineEnd = false;
    d->DesiredX = -1;
    d->AfterChange(true);
    d->EnsureCaretVisible();
    emit SelectionChanged();
}

void TMemo::ClearUndo() { d->History.Clear(); }

void TMemo::CutToClipboard() {
    if (d->IsReadOnly || SelLength() == 0)
        return;
    // The copy comes first because Edit removes the selection it reads.
    CopyToClipboard();
    d->Edit(d->SelStart(), SelLength(), u"", UndoStep::Other, true);
    d->History.Close();
    d->IsModified = true;
}

void TMemo::CopyToClipboard() {
    // An empty selection leaves the clipboard's content as it is.
    if (SelLength() == 0)
        return;
    QApplication::clipboard()->setText(ToClipboard(SelText()));
}

void TMemo::PasteFromClipboard() {
    if (d->IsReadOnly)
        return;
    d->InsertPasted(WithCrLfLineEnds(QApplication::clipboard()->text()));
}

void TMemo::SelectAll() {
    // The view stays where it is: selecting everything is no reason to jump to the end.
    d->CaretAtLineEnd = false;
    d->DesiredX = -1;
    // The caret still moves to the end of the text; only the scrolling is left out.
    d->SetSelection(0, d->Model.Length(), false);
}

bool TMemo::Modified() const { return d->IsModified; }
void TMemo::SetModified(bool modified) { d->IsModified = modified; }
bool TMemo::ReadOnly() const { return d->IsReadOnly; }

// Read-only stops ReplaceSel, cut, paste, Undo and Redo, but SetText still works. Input methods
// are switched off with it, so no composition starts.
void TMemo::SetReadOnly(bool readOnly) {
    d->IsReadOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void TMemo::SetFocus() { setFocus(Qt::OtherFocusReason); }

bool TMemo::WordWrap() const { return d->IsWordWrap; }

void TMemo::SetWordWrap(bool wordWrap) {
    if (wordWrap == d->IsWordWrap)
        return;
    // The classic control is rebuilt: text and modified flag survive, nothing else does.
    d->IsWordWrap = wordWrap;
    // A maximum length set earlier is lost here and has to be set again after the switch.
    d->Limit = 0;
    d->History.Clear();
    d->Anchor = d->Caret = 0;
    d->CaretAtLineEnd = false;
    d->DesiredX = -1;
    d->TopHard = d->TopSub = 0;
    d->HOffset = 0;
    d->ApplyWrapWidth();
    // The text is the same, so Changed is not emitted.
    d->AfterChange(false);
    emit SelectionChanged();
}

int TMemo::MaxLength() const { return d->Limit; }
// Negative values become 0, meaning no limit besides the capacity. Text already longer is not cut.
void TMemo::SetMaxLength(int maxLength) { d->Limit = std::max(0, maxLength); }

QFont TMemo::Font() const { return d->TextFont; }

void TMemo::SetFont(const QFont& font) {
    d->TextFont = font;
    d->ApplyFont();
    d->AfterChange(false);
}

TColor TMemo::FontColor() const { return d->TextColor; }

void TMemo::SetFontColor(TColor color) {
    d->TextColor = color;
    viewport()->update();
}

TColor TMemo::Color() const { return d->Background; }

void TMemo::SetColor(TColor color) {
    d->Background = color;
    viewport()->update();
}

bool TMemo::HideSelection() const { return d->IsHideSelection; }

void TMemo::SetHideSelection(bool hide) {
    d->IsHideSelection = hide;
    viewport()->update();
}

int TMemo::Capacity() const { return d->CapacityLimit; }
void TMemo::SetCapacity(int capacity) {
    // A capacity below the current length cuts nothing; it makes RoomLeft negative.
    d->CapacityLimit = std::clamp(capacity, 0, static_cast<int>(DefaultCapacity));
}

// The rectangle covers every pixel column the character touches. From x 10.25 to 17.5 it spans
// columns 10 to 17, before margin and scroll offset are added; the -1 is there because QRect
// includes both corner points.
QRect TMemo::CharacterRect(int pos) const {
    pos = d->Clamp(pos);
    const TextModel::DisplayLine line = d->Model.DisplayAtChar(pos);
    const int top = d->RowTop(d->Model.DisplayIndex(line.Hard, line.Sub));
    const qreal x0 = d->XOf(line, pos);
    // At the line's end there is no character to measure, so the rectangle is made from a width of
    // 1.
    const qreal x1 = pos < line.End ? d->XOf(line, d->NextChar(pos)) : x0 + 1;
    const double left = TMemoPrivate::LeftMargin - double(d->HOffset);
    // Min and max are needed because in right-to-left text the next character can lie to the left.
    // The sums stay in double until ViewCoordinate makes them int.
    const int xa = TMemoPrivate::ViewCoordinate(left + std::floor(std::min(x0, x1)));
    const int xb = TMemoPrivate::ViewCoordinate(left + std::ceil(std::max(x0, x1)) - 1);
    // With equal x0 and x1, xb can fall one below xa; the max keeps the rectangle at least one
    // pixel wide.
    return QRect(QPoint(xa, top), QPoint(std::max(xa, xb), top + d->LineHeight() - 1));
}

int TMemo::PositionAt(const QPoint& point) const { return d->PosAt(point); }

bool TMemo::WrapPending() const { return d->Model.WrapPending(); }

void TMemo::FinishWrap() {
    d->Model.FinishWrap();
    // Nothing is left for the background wrap once the model has finished, and the scroll bars can
    // now use the final row count.
    d->WrapTimer.stop();
    d->SyncScrollBars();
    viewport()->update();
}

} // namespace dz
