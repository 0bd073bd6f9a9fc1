/*
 * Connects the window side of a multi-line edit control to its text model and editor: public calls
 * are passed to the objects behind d, and the view is then brought into line. TextChanging and
 * TextChanged bracket a change of the text and keep the cached layouts in step with it, while
 * Edited and AfterChange settle the caret, the scroll bars and the signals. The scroll position,
 * DesiredX and Generation live in d, so methods that replace or re-wrap the text reset the view
 * before they call AfterChange. Clipboard text has its line ends converted on the way in and on
 * the way out.
 */
#include "platform/text/edit/TMemo.h"

#include "platform/text/edit/model/LineEnds.h"
#include "platform/text/edit/PrimarySelection.h"
#include "platform/text/edit/TMemoAccessible.h"
#include "platform/text/edit/TMemoPrivate.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <type_traits>
#include <cmath>

namespace dz {

namespace {

// Clipboard text for other programs uses the system's line ends.
QString ToClipboard(const std::u16string& text) {
    QString s;
    s.reserve(static_cast<int>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb" gives "a\nb", while a lone CR is
        // copied as it is. The result is never longer than text, so the reserve above is enough.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the LF that follows stands for the pair
        s.append(QChar(text[i]));
    }
    return s;
}

} // namespace

// --- private ------------------------------------------------------------------------------------

TMemoPrivate::TMemoPrivate(TMemo* memo) : q(memo), Editor(Model, this) {}
TMemoPrivate::~TMemoPrivate() = default;

// The caret is settled before the view scrolls to it. The primary selection is offered only when
// claim is set, the selection really changed and it is not empty; the lambda reads the selected
// text when it is called, not here. The blink and the repaint happen even without a change, but
// the signal does not.
void TMemoPrivate::SetSelection(int anchor, int caret, bool scroll, bool claim) {
    const bool changed = Editor.SetSelection(anchor, caret);
    SettleCaret();
    if (claim && changed && Editor.HasSelection())
        OfferPrimarySelection(q, [memo = q] { return ToClipboard(memo->SelText()); });
    if (scroll)
        EnsureCaretVisible();
    RestartBlink();
    q->viewport()->update();
    if (changed)
        emit q->SelectionChanged();
}

// Must run while the removed characters are still in the text, because the report copies them on
// construction.
void TMemoPrivate::TextChanging(int start, int removed) { Report.emplace(q, start, removed); }

// Runs once the new text is in place, since Done reads the inserted characters back from the memo.
// The report is then dropped, so the next change starts a fresh one.
void TMemoPrivate::TextChanged(const TextChange& change) {
    if (Report) {
        Report->Done(change.Inserted);
        Report.reset();
    }
    if (change.Whole) {
        Layouts.clear();
        Geometry.Clear();
    } else {
        Geometry.Edited(change.Start, change.Removed, change.Inserted);
        // The lines from first to the one after last may have changed (a line end removed
        // joins the next line); the lines after them only moved.
        for (auto it = Layouts.begin(); it != Layouts.end();) {
            if (it->Hard >= change.FirstLine && it->Hard <= change.LastLine + 1) {
                // erase returns the following element, so the loop must not advance again.
                it = Layouts.erase(it);
                continue;
            }
            if (it->Hard > change.LastLine + 1)
                it->Hard += change.LineDelta;
            ++it;
        }
    }
    emit q->TextEdited(change.Start, change.Removed, change.Inserted);
}

void TMemoPrivate::Edited(int start, bool fromHistory) {
    // Only the line at start is measured, and LongestLine can only grow here: shortening the
    // longest line leaves it as it was until SetText computes it afresh. Undo and redo skip the
    // step.
    if (!fromHistory) {
        const int lineLength = Model.HardLineLength(Model.HardLineAt(start));
        LongestLine = std::max(LongestLine, lineLength);
    }
    DesiredX = -1;
    SettleCaret();
    AfterChange(true);
    EnsureCaretVisible();
    emit q->SelectionChanged();
}

void TMemoPrivate::LimitReached() { QApplication::beep(); }

// The common end of changes to the text, the font or the wrapping. Raising Generation tells
// holders of cached geometry, such as the accessible interface, that their copy is stale. With
// textChanged false no wrap is started here and Changed is not emitted.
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

// --- TMemo --------------------------------------------------------------------------------------

static_assert(TMemo::DefaultCapacity == TextEditor::DefaultCapacity);

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent), d(new TMemoPrivate(this)) {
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

// Defined here, where TMemoPrivate is a complete type, because the unique_ptr in the header has to
// delete it.
TMemo::~TMemo() = default;

std::u16string TMemo::Text() const { return d->Model.Text(); }

// The explicit copy is a temporary, so the call picks the overload taking an rvalue; passing text
// itself would call this function again without end.
void TMemo::SetText(const std::u16string& text) { SetText(std::u16string(text)); }

// The store is built in full before the editor is given anything, and the caller's string is left
// empty.
void TMemo::SetText(std::u16string&& text) {
    TextStore store;
    store.Assign(text);
    text = std::u16string();
    SetText(std::move(store));
}

// The editor takes the text first: a text beyond the capacity throws there, before the scroll
// position or the widths are touched. The wrap is started before AfterChange, which would
// otherwise see pending lines and an idle timer and start it itself.
void TMemo::SetText(TextStore&& text) {
    d->Editor.SetText(std::move(text));
    d->DesiredX = -1;
    d->TopHard = d->TopSub = 0;
    d->HOffset = 0;
    d->WidestSeen = 0;
    d->LongestLine = d->Model.Index().LongestLine();
    d->StartBackgroundWrap();
    d->AfterChange(true);
    emit SelectionChanged();
}

int TMemo::TextLength() const { return d->Model.Length(); }

bool TMemo::HoldsText(const TextStore& text) const { return d->Model.Store().SameText(text); }

TextStore TMemo::CopyText() const { return d->Model.Store().Clone(); }

void TMemo::EncodeRange(int start, int count, TextEncoder& encoder, std::string& out) const {
    const int n = d->Model.Length();
    start = std::clamp(start, 0, n);
    // Clamping start first keeps n - start from going negative. With 10 characters, start 7 and
    // count 100 give the last 3.
    count = std::clamp(count, 0, n - start);
    d->Model.Store().ForEachRun(start, start + count, [&](const auto* chars, int length, int) {
        using Char = std::remove_cv_t<std::remove_pointer_t<decltype(chars)>>;
        // The store hands out runs of char16_t or of a narrower type, and the branch is chosen at
        // compile time for each. Runs are encoded in the order they arrive and appended to out, so
        // what out already holds stays.
        if constexpr (std::is_same_v<Char, char16_t>)
            encoder.Encode(std::u16string_view(chars, static_cast<size_t>(length)), out);
        else
            encoder.Encode(chars, static_cast<size_t>(length), out);
    });
}

void TMemo::UnloadRange(int start, int count) const {
    const int n = d->Model.Length();
    start = std::clamp(start, 0, n);
    d->Model.Store().UnloadBorrowed(start, start + std::clamp(count, 0, n - start));
}

std::u16string TMemo::TextRange(int start, int count) const {
    const int n = d->Model.Length();
    start = std::clamp(start, 0, n);
    count = std::clamp(count, 0, n - start);
    return d->Model.Store().Copy(start, count);
}

int TMemo::SelStart() const { return d->Editor.SelStart(); }

void TMemo::SetSelStart(int pos) {
    d->Editor.SetCaretAtLineEnd(false);
    d->DesiredX = -1;
    // The last argument is false here and in the other position setters: a selection made by the
    // program does not take over the primary selection.
    d->SetSelection(pos, pos, true, false);
}

int TMemo::SelLength() const { return d->Editor.SelEnd() - d->Editor.SelStart(); }

// The start stays as the anchor and the caret goes to the far end. A negative length counts as 0
// and just collapses the selection.
void TMemo::SetSelLength(int len) {
    const int start = d->Editor.SelStart();
    d->Editor.SetCaretAtLineEnd(false);
    d->DesiredX = -1;
    d->SetSelection(start, start + std::max(0, len), true, false);
}

std::u16string TMemo::SelText() const {
    return d->Model.Store().Copy(d->Editor.SelStart(), d->Editor.SelEnd() - d->Editor.SelStart());
}

// start becomes the anchor and end the caret, so SetSel(7, 3) leaves the caret at 3, and SetSel(0,
// -1) selects everything. A negative start overrides end: with the caret at 8, SetSel(-1, 5) gives
// an empty selection at 8.
void TMemo::SetSel(int start, int end) {
    const int n = d->Model.Length();
    if (end < 0)
        end = n;
    if (start < 0) {
        // EM_SETSEL with a negative start removes the selection, keeping the caret.
        start = end = d->Editor.Caret();
    }
    d->Editor.SetCaretAtLineEnd(false);
    d->DesiredX = -1;
    d->SetSelection(start, end, true, false);
}

bool TMemo::ReplaceSel(const std::u16string& text, bool canUndo) {
    return d->Editor.ReplaceSel(text, canUndo);
}

void TMemo::ScrollCaret() { d->EnsureCaretVisible(); }

int TMemo::FindText(const std::u16string& what, int from, bool matchCase, bool down) const {
    return d->Model.Find(what, from, matchCase, down);
}

int TMemo::LineCount() const { return d->Model.DisplayCount(); }

int TMemo::LineFromChar(int pos) const {
    if (pos < 0)
        pos = d->Editor.SelStart(); // -1: the line of the selection's start
    return d->Model.DisplayFromChar(pos);
}

int TMemo::LineIndex(int line) const {
    if (line == -1)
        line = d->Model.DisplayFromChar(d->Editor.Caret()); // -1: the caret's line
    return d->Model.DisplayStart(line);
}

// A negative position means the caret here, whereas LineFromChar takes it as the start of the
// selection; the two differ when the caret is at the selection's end.
int TMemo::LineLength(int pos) const {
    if (pos < 0)
        pos = d->Editor.Caret();
    return d->Model.DisplayLength(pos);
}

// Counts hard lines, whatever the wrapping, and leaves out an empty last one: "a\r\n" counts 1 and
// "a\r\nb" counts 2. LineCount counts display lines instead.
int TMemo::LinesCount() const {
    const int count = d->Model.HardLineCount();
    return d->Model.HardLineLength(count - 1) == 0 ? count - 1 : count;
}

std::u16string TMemo::Line(int index) const {
    if (index < 0 || index >= d->Model.HardLineCount())
        return {};
    return d->Model.Store().Copy(d->Model.HardLineStart(index), d->Model.HardLineLength(index));
}

bool TMemo::CanUndo() const { return d->Editor.CanUndo(); }
void TMemo::Undo() { d->Editor.Undo(); }
bool TMemo::CanRedo() const { return d->Editor.CanRedo(); }
void TMemo::Redo() { d->Editor.Redo(); }
void TMemo::ClearUndo() { d->Editor.ClearUndo(); }

void TMemo::CutToClipboard() {
    if (d->Editor.ReadOnly() || SelLength() == 0)
        return;
    // Copying has to come first, as it reads the selection that the next call erases.
    CopyToClipboard();
    d->Editor.EraseSelection();
}

void TMemo::CopyToClipboard() {
    // An empty selection leaves the clipboard's present content alone.
    if (SelLength() == 0)
        return;
    QApplication::clipboard()->setText(ToClipboard(SelText()));
}

void TMemo::PasteFromClipboard() {
    if (d->Editor.ReadOnly())
        return;
    // The store keeps every line end as CR LF, so the text is converted before it goes in: "a\nb"
    // is inserted as 4 characters, not 3.
    d->Editor.InsertPasted(WithCrLfLineEnds(QApplication::clipboard()->text()));
}

void TMemo::SelectAll() {
    // The view stays where it is: selecting everything is no reason to jump to the end.
    d->Editor.SetCaretAtLineEnd(false);
    d->DesiredX = -1;
    d->SetSelection(0, d->Model.Length(), false);
}

bool TMemo::Modified() const { return d->Editor.Modified(); }
void TMemo::SetModified(bool modified) { d->Editor.SetModified(modified); }
bool TMemo::ReadOnly() const { return d->Editor.ReadOnly(); }

void TMemo::SetReadOnly(bool readOnly) {
    d->Editor.SetReadOnly(readOnly);
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void TMemo::SetFocus() { setFocus(Qt::OtherFocusReason); }

bool TMemo::WordWrap() const { return d->IsWordWrap; }

// Setting the value it already has must do nothing, since a real change costs the undo history and
// the caret position.
void TMemo::SetWordWrap(bool wordWrap) {
    if (wordWrap == d->IsWordWrap)
        return;
    // The classic control is rebuilt: text and modified flag survive, nothing else does.
    d->IsWordWrap = wordWrap;
    d->Editor.Rebuild();
    d->DesiredX = -1;
    d->TopHard = d->TopSub = 0;
    d->HOffset = 0;
    d->ApplyWrapWidth();
    // The text is the same, so Changed is not emitted; the selection was reset, so
    // SelectionChanged is.
    d->AfterChange(false);
    emit SelectionChanged();
}

int TMemo::MaxLength() const { return d->Editor.Limit(); }
void TMemo::SetMaxLength(int maxLength) { d->Editor.SetLimit(maxLength); }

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

int TMemo::Capacity() const { return d->Editor.Capacity(); }
void TMemo::SetCapacity(int capacity) { d->Editor.SetCapacity(capacity); }

QRect TMemo::CharacterRect(int pos) const {
    pos = d->Clamp(pos);
    const TextModel::DisplayLine line = d->Model.DisplayAtChar(pos);
    const int top = d->RowTop(d->Model.DisplayIndex(line.Hard, line.Sub));
    const qreal x0 = d->XOf(line, pos);
    // At a line's end there is no character to measure, so the box is made from a width of 1.
    // Elsewhere NextChar gives the far edge, which may lie left of x0 in right-to-left text; hence
    // the min and max below.
    const qreal x1 = pos < line.End ? d->XOf(line, d->NextChar(pos)) : x0 + 1;
    const double left = TMemoPrivate::LeftMargin - double(d->HOffset);
    const int xa = TMemoPrivate::ViewCoordinate(left + std::floor(std::min(x0, x1)));
    // QRect built from two corners includes both, so the right edge is the last covered pixel.
    // Taking left as 0, edges 10.2 and 17.6 give columns 10 to 17. The max in the return keeps a
    // zero-width character one pixel wide.
    const int xb = TMemoPrivate::ViewCoordinate(left + std::ceil(std::max(x0, x1)) - 1);
    return QRect(QPoint(xa, top), QPoint(std::max(xa, xb), top + d->LineHeight() - 1));
}

int TMemo::PositionAt(const QPoint& point) const { return d->PosAt(point); }

bool TMemo::WrapPending() const { return d->Model.WrapPending(); }

void TMemo::FinishWrap() {
    // The model finishes first, so the timer has nothing left to do and the scroll bars are set
    // from exact line counts.
    d->Model.FinishWrap();
    d->WrapTimer.stop();
    d->SyncScrollBars();
    viewport()->update();
}

} // namespace dz
