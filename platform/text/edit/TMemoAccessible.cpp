/*
 * Presents the memo to assistive technologies: its name, state, text, selection, character boxes
 * and editing, in the terms of Qt's accessibility interfaces. A factory makes a TMemoAccessible
 * for a memo, and making one also attaches a watcher that reports caret, selection and name
 * changes. Queries read the memo's model and view state directly, while edits go through Replace
 * and so through the memo's own SetSel and ReplaceSel. Text changes are reported by
 * TMemoTextChange, which is built before a change and completed with Done after it. Offsets are
 * the store's UTF-16 positions, where a line end counts as two.
 */
#include "platform/text/edit/TMemoAccessible.h"

#include "platform/base/Colors.h"
#include "platform/text/edit/model/LineEnds.h"
#include "platform/text/edit/TMemoPrivate.h"

#include <QApplication>
#include <QEvent>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace dz {

namespace {

// Follows one memo for the updates that do not pass through an edit: caret and selection
// moves, and a new caption of the window the memo is named after.
class MemoWatcher : public QObject {
public:
    // The object name by which Ensure recognises a watcher that is already attached.
    static constexpr const char* Name = "dz_TMemoAccessibleWatcher";

    // The memo is the parent and so deletes the watcher. The present caret, anchor and name are
    // recorded first, as the baseline that later changes are compared with.
    explicit MemoWatcher(TMemo* memo) : QObject(memo), memo_(memo) {
        setObjectName(QLatin1String(Name));
        const TMemoPrivate& d = TMemoAccessible::Private(memo);
        caret_ = d.Editor.Caret();
        anchor_ = d.Editor.Anchor();
        name_ = TMemoAccessible::NameOf(memo);
        connect(memo, &TMemo::SelectionChanged, this, &MemoWatcher::SelectionMoved);
        WatchAncestors();
    }

    // Called for each new interface object, of which a memo may get several in its life; a second
    // watcher would send every event twice.
    static void Ensure(TMemo* memo) {
        if (!memo->findChild<QObject*>(QLatin1String(Name), Qt::FindDirectChildrenOnly))
            new MemoWatcher(memo);
    }

protected:
    // A title change of the memo or of an ancestor can alter the name. If the memo itself gets a
    // new parent, the new chain has to be watched as well. Returning false lets the event go on to
    // its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange)
            NameMaybeChanged();
        else if (event->type() == QEvent::ParentChange && watched == memo_) {
            WatchAncestors();
            NameMaybeChanged();
        }
        return false;
    }

private:
    // Filters on former ancestors are not removed. A title change there does no harm, because
    // NameMaybeChanged compares the resulting name before it reports.
    void WatchAncestors() {
        memo_->installEventFilter(this);
        for (QWidget* w = memo_->parentWidget(); w; w = w->parentWidget())
            w->installEventFilter(this); // installing twice keeps one entry
    }

    void NameMaybeChanged() {
        const QString name = TMemoAccessible::NameOf(memo_);
        if (name == name_)
            return;
        // Stored even when no client is listening, so that a later comparison is made with the
        // latest name.
        name_ = name;
        if (QAccessible::isActive()) {
            QAccessibleEvent event(memo_, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

    void SelectionMoved() {
        const TMemoPrivate& d = TMemoAccessible::Private(memo_);
        const int caret = d.Editor.Caret(), anchor = d.Editor.Anchor();
        const int oldStart = std::min(caret_, anchor_), oldEnd = std::max(caret_, anchor_);
        const int start = std::min(caret, anchor), end = std::max(caret, anchor);
        const bool caretMoved = caret != caret_;
        // A bare caret move also shifts start and end, but is no selection change: from 5 to 6
        // both ranges are empty. Collapsing 2..5 to 5 does count, because the old range was not
        // empty. Swapping anchor and caret over the same range reports the caret only.
        const bool selectionChanged =
            (start != oldStart || end != oldEnd) && (end > start || oldEnd > oldStart);
        // Updated before the check for listeners; otherwise the first event after a client
        // connects would be judged against an old position.
        caret_ = caret;
        anchor_ = anchor;
        if (!QAccessible::isActive())
            return;
        if (caretMoved) {
            QAccessibleTextCursorEvent event(memo_, caret);
            QAccessible::updateAccessibility(&event);
        }
        if (selectionChanged) {
            QAccessibleTextSelectionEvent event(memo_, start, end);
            event.setCursorPosition(caret);
            QAccessible::updateAccessibility(&event);
        }
    }

    TMemo* memo_;
    int caret_ = 0, anchor_ = 0;
    QString name_;
};

// Qt tries the class name of the object and then those of its base classes, so a class derived
// from TMemo is served too. The name carries the namespace, as the meta-object gives it. Returning
// null leaves other objects to other factories.
QAccessibleInterface* MemoFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("dz::TMemo") && object && object->isWidgetType())
        return new TMemoAccessible(static_cast<TMemo*>(object));
    return nullptr;
}

} // namespace

void InstallMemoAccessibility() {
    // The static initialiser runs once, however many memos are constructed, so the factory is not
    // registered again for each.
    static const bool installed = [] {
        QAccessible::installFactory(MemoFactory);
        return true;
    }();
    (void)installed;
}

// --- the interface ------------------------------------------------------------------------------

TMemoAccessible::TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {
    MemoWatcher::Ensure(memo);
}

TMemo* TMemoAccessible::Memo() const { return static_cast<TMemo*>(widget()); }
TMemoPrivate& TMemoAccessible::D() const { return *Memo()->d; }
// TMemo makes this class a friend, but not the watcher, which reaches the private part through
// here.
TMemoPrivate& TMemoAccessible::Private(const TMemo* memo) { return *memo->d; }

// An explicit accessible name wins; otherwise the nearest ancestor with a title gives it. The
// search ends at the first window, after trying that window's own title, so the title of a
// dialog's owner is never used. With none found the name is empty.
QString TMemoAccessible::NameOf(const TMemo* memo) {
    if (!memo->accessibleName().isEmpty())
        return memo->accessibleName();
    for (const QWidget* w = memo->parentWidget(); w; w = w->parentWidget()) {
        if (!w->windowTitle().isEmpty())
            return w->windowTitle();
        if (w->isWindow())
            break;
    }
    return QString();
}

QString TMemoAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return NameOf(Memo());
    // The value of a text field would be its whole text: clients read that through the
    // text interface, a piece at a time.
    if (t == QAccessible::Value)
        return QString();
    return QAccessibleWidget::text(t);
}

void TMemoAccessible::setText(QAccessible::Text t, const QString& text) {
    // Setting the value replaces the whole text by the same path as the other edits, so the
    // read-only flag and the typing limit apply.
    if (t == QAccessible::Value)
        Replace(0, characterCount(), text);
    else
        QAccessibleWidget::setText(t, text);
}

QAccessible::State TMemoAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.selectableText = true;
    s.readOnly = Memo()->ReadOnly();
    s.editable = !s.readOnly;
    return s;
}

// The result is a bare void pointer, so each cast must first select the right base: with several
// base classes their addresses within the object differ, and returning this unconverted would hand
// out the wrong one.
void* TMemoAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

// --- selection and caret ------------------------------------------------------------------------

void TMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    // At most one selection exists, so any index but 0 is answered like no selection, with -1 for
    // both ends.
    const TMemoPrivate& d = D();
    if (selectionIndex != 0 || !d.Editor.HasSelection()) {
        *startOffset = *endOffset = -1;
        return;
    }
    *startOffset = d.Editor.SelStart();
    *endOffset = d.Editor.SelEnd();
}

int TMemoAccessible::selectionCount() const { return D().Editor.HasSelection() ? 1 : 0; }

void TMemoAccessible::addSelection(int startOffset, int endOffset) {
    // One selection at most: a new one takes the place of the old.
    setSelection(0, startOffset, endOffset);
}

// Collapses to the caret, wherever in the selection it is, so the caret does not move.
void TMemoAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0)
        return;
    const int caret = D().Editor.Caret();
    Memo()->SetSel(caret, caret);
}

void TMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0)
        return;
    // The range is checked here because SetSel reads a negative start as a request to drop the
    // selection. With 10 characters, (4, -1) and (4, 50) both select 4 to 10, and (11, 12) is
    // ignored.
    const int n = characterCount();
    if (endOffset < 0)
        endOffset = n;
    if (startOffset < 0 || startOffset > n)
        return;
    Memo()->SetSel(startOffset, std::min(endOffset, n)); // the memo keeps pairs whole
}

int TMemoAccessible::cursorPosition() const { return D().Editor.Caret(); }

void TMemoAccessible::setCursorPosition(int position) {
    if (!ResolveOffset(&position))
        return;
    Memo()->SetSelStart(position);
}

// --- text ---------------------------------------------------------------------------------------

int TMemoAccessible::characterCount() const { return Memo()->TextLength(); }

// A negative or too large end means the end of the text, and a negative start means 0. With 10
// characters, (2, -1) gives 2 to 10 and (-3, 4) gives 0 to 4; an empty or reversed range gives an
// empty string.
QString TMemoAccessible::text(int startOffset, int endOffset) const {
    const int n = characterCount();
    if (endOffset < 0 || endOffset > n)
        endOffset = n;
    startOffset = std::clamp(startOffset, 0, n);
    if (endOffset <= startOffset)
        return QString();
    return QString::fromStdU16String(Memo()->TextRange(startOffset, endOffset - startOffset));
}

// Translates the two special offsets, -1 for the text's length and -2 for the caret, in place. The
// length itself is valid, being the position after the last character; other values out of range
// make the caller give up.
bool TMemoAccessible::ResolveOffset(int* offset) const {
    if (*offset == -1)
        *offset = characterCount();
    else if (*offset == -2)
        *offset = cursorPosition();
    return *offset >= 0 && *offset <= characterCount();
}

TMemoAccessible::Span TMemoAccessible::SegmentAt(int offset,
                                                 QAccessible::TextBoundaryType boundary) const {
    // Expects an offset already resolved to 0..n and returns a half-open span. textBeforeOffset
    // and textAfterOffset step to the neighbour from Start - 1 and End, so the spans of one
    // boundary type have to follow each other without gaps.
    const TMemoPrivate& d = D();
    const TextModel& model = d.Model;
    const int n = model.Length();
    switch (boundary) {
    case QAccessible::NoBoundary:
        return {0, n};
    case QAccessible::LineBoundary: {
        // A display line with what ends it: its line end, or the blanks before a wrap.
        const TextModel::DisplayLine line = model.DisplayAtChar(offset);
        // The span runs to the start of the next display line rather than to line.End. In
        // "ab\r\ncd", offset 1 gives 0 to 4, which takes in the CR LF; the last line of the text
        // has nothing after it and stops at line.End.
        int end = line.End;
        if (!line.Last)
            end = model.DisplayOf(line.Hard, line.Sub + 1).Start;
        else if (line.Hard + 1 < model.HardLineCount())
            end = model.HardLineStart(line.Hard + 1);
        return {line.Start, end};
    }
    case QAccessible::ParagraphBoundary: {
        // The whole hard line with its line end, however many display lines it wraps into.
        const int hard = model.HardLineAt(offset);
        const int end = hard + 1 < model.HardLineCount() ? model.HardLineStart(hard + 1) : n;
        return {model.HardLineStart(hard), end};
    }
    case QAccessible::WordBoundary: {
        // The stops of Ctrl+Left/Right: a word (or a run of other signs) with the blanks after
        // it, a line end with the blanks that open the next line.
        if (n == 0)
            return {0, 0};
        // The position after the last character belongs to the last word. Searching back from at +
        // 1 finds a word that starts exactly at at: in "one two", offset 5 searches from 6 and
        // finds 4, and the next stop is 7. The max keeps the character at at inside the span.
        const int at = std::min(offset, n - 1);
        const int start = d.Editor.PrevWord(at + 1);
        return {start, std::max(d.Editor.NextWord(start), at + 1)};
    }
    case QAccessible::CharBoundary:
    case QAccessible::SentenceBoundary:
    default: {
        // Grapheme clusters (a CR LF pair is one) and sentences, found in a window around the
        // offset so that a huge text is never handed to the boundary finder whole.
        if (offset >= n && boundary == QAccessible::CharBoundary)
            return {n, n};
        if (n == 0)
            return {0, 0};
        const bool chars = boundary == QAccessible::CharBoundary;
        // 16 units each way for a character and 16384 for a sentence. A character query at offset
        // 100 of a long text copies 84 up to 117, which is 33 units. A sentence longer than the
        // window is cut at its edges.
        const int reach = chars ? 16 : 1 << 14;
        const int at = std::min(offset, n - 1);
        int from = std::max(0, at - reach), to = std::min(n, at + reach + 1);
        if (!chars) {
            // A line end ends a sentence: look no further than the offset's own line.
            const int hard = model.HardLineAt(at);
            from = std::max(from, model.HardLineStart(hard));
            if (hard + 1 < model.HardLineCount())
                to = std::min(to, model.HardLineStart(hard + 1));
        }
        const QString window = QString::fromStdU16String(model.Store().Copy(from, to - from));
        QTextBoundaryFinder finder(chars ? QTextBoundaryFinder::Grapheme
                                         : QTextBoundaryFinder::Sentence,
                                   window);
        finder.setPosition(at - from);
        // toPreviousBoundary would leave a boundary the offset already stands on, so that case is
        // tested first. In "a\r\nb", offset 2 is the LF, inside a cluster: the search back gives
        // 1, the search forward 3.
        int start = finder.isAtBoundary() ? at - from : finder.toPreviousBoundary();
        // The search back moved the finder, so it is put on the offset again before looking
        // forward.
        finder.setPosition(at - from);
        int end = finder.toNextBoundary();
        // The finder answers -1 when it finds no boundary; the window's edge then stands in for
        // it.
        if (start < 0)
            start = 0;
        if (end < 0)
            end = window.size();
        return {from + start, from + end};
    }
    }
}

QString TMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                      int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    if (!ResolveOffset(&offset))
        return QString();
    // The span is reported through the two pointers as well; for an offset that cannot be resolved
    // they keep the -1 set above.
    const Span span = SegmentAt(offset, boundaryType);
    *startOffset = span.Start;
    *endOffset = span.End;
    return text(span.Start, span.End);
}

QString TMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    if (!ResolveOffset(&offset))
        return QString();
    const Span here = SegmentAt(offset, boundaryType);
    // Nothing precedes the first segment, and Start - 1 would be a negative offset. With
    // NoBoundary the segment is the whole text, so this is always the answer.
    if (here.Start <= 0) {
        *startOffset = *endOffset = 0;
        return QString();
    }
    // Start - 1 is the last position of the preceding segment. For words in "one two", offset 5
    // lies in 4 to 7, and position 3 leads to 0 to 4, which is "one " with its blank.
    const Span before = SegmentAt(here.Start - 1, boundaryType);
    *startOffset = before.Start;
    *endOffset = before.End;
    return text(before.Start, before.End);
}

QString TMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    if (!ResolveOffset(&offset))
        return QString();
    const int n = characterCount();
    const Span here = SegmentAt(offset, boundaryType);
    // Needed because asking for the segment at n can return the last one again, as it does for
    // words, and a client stepping forward would never reach an end.
    if (here.End >= n) {
        *startOffset = *endOffset = n;
        return QString();
    }
    const Span after = SegmentAt(here.End, boundaryType);
    *startOffset = after.Start;
    *endOffset = after.End;
    return text(after.Start, after.End);
}

QString TMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font and two colours for the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    const TMemoPrivate& d = D();
    QString family = d.TextFont.family();
    // Semicolons and colons separate the entries of the attribute string, so they may not occur
    // inside a value.
    family.remove(QLatin1Char(';')).remove(QLatin1Char(':'));
    auto rgb = [](TColor c) {
        const QColor q = ColorToQColor(c);
        return QStringLiteral("rgb(%1,%2,%3)").arg(q.red()).arg(q.green()).arg(q.blue());
    };
    QString attrs;
    if (!family.isEmpty())
        attrs += QStringLiteral("font-family:\"%1\";").arg(family);
    // A font whose size was set in pixels has a point size of -1; the size is then left out.
    const qreal points = d.TextFont.pointSizeF();
    if (points > 0)
        attrs += QStringLiteral("font-size:%1pt;").arg(points);
    if (d.TextFont.bold())
        attrs += QStringLiteral("font-weight:bold;");
    if (d.TextFont.italic())
        attrs += QStringLiteral("font-style:italic;");
    attrs += QStringLiteral("color:%1;background-color:%2;").arg(rgb(d.TextColor), rgb(d.Background));
    return attrs;
}

// --- geometry -----------------------------------------------------------------------------------

QRect TMemoAccessible::characterRect(int offset) const {
    TMemoPrivate& d = D();
    const TextModel& model = d.Model;
    const int n = model.Length();
    if (offset < 0 || offset > n)
        return QRect();
    // Characters outside the lines in view have no place on the screen; this check is cheap
    // because clients ask for range extents one character at a time.
    const int height = Memo()->viewport()->height();
    // The range of text in view is kept until an edit or a font change raises Generation, or the
    // view scrolls or changes height. Without it each character asked for would walk all the
    // visible lines.
    if (visible_.Generation != d.Generation || visible_.TopHard != d.TopHard ||
        visible_.TopSub != d.TopSub || visible_.Height != height) {
        visible_.Generation = d.Generation;
        visible_.TopHard = d.TopHard;
        visible_.TopSub = d.TopSub;
        visible_.Height = height;
        TextModel::DisplayLine line = model.DisplayOf(d.TopHard, d.TopSub);
        visible_.Start = line.Start;
        // Steps VisibleLines() times from the top line, so the range takes in one line more than
        // that count, such as a partly visible last one. A shorter text ends the walk early.
        for (int rows = d.VisibleLines(); rows > 0; --rows) {
            if (!model.NextDisplay(line))
                break;
        }
        // When the last line in view ends its hard line, the characters of the line end belong to
        // the range too.
        visible_.End = line.Last && line.Hard + 1 < model.HardLineCount()
                           ? model.HardLineStart(line.Hard + 1)
                           : line.End;
    }
    if (offset < visible_.Start || offset > visible_.End)
        return QRect();

    // At a wrap one position can be the end of one display line and the start of the next. For the
    // caret, CaretLine knows which of the two it is drawn on; the position alone does not tell.
    TextModel::DisplayLine line =
        offset == d.Editor.Caret() ? d.CaretLine() : model.DisplayAtChar(offset);
    const int top = d.RowTop(model.DisplayIndex(line.Hard, line.Sub));
    // An offset within a line end or in the blanks before a wrap lies past line.End, and is placed
    // at the end of the line.
    const int pos = std::min(offset, line.End);
    // The same geometry as painting and the caret (which resumes the walk of a line read
    // character by character).
    const qreal x0 = d.XOf(line, pos);
    qreal x1 = x0 + d.Metrics->AverageWidth(); // a line end or the end of the text
    if (offset < line.End) {
        // NextChar steps over a whole character, which may be more than one unit, and the cap
        // keeps the measurement on this display line.
        const int next = std::min(d.NextChar(offset), line.End);
        x1 = d.XOf(line, next);
    }
    const double left = TMemoPrivate::LeftMargin - double(d.HOffset);
    // Whole pixels from the floor of each edge, so that neighbours tile without overlap.
    const int xa = TMemoPrivate::ViewCoordinate(left + std::floor(std::min(x0, x1)));
    // Taking left as 0, edges 10.2 and 17.6 give 10 and 17, a width of 7, and the next character
    // starts at 17. TMemo::CharacterRect rounds its right edge up instead, so its boxes may share
    // a pixel column.
    const int xb = TMemoPrivate::ViewCoordinate(left + std::floor(std::max(x0, x1)));
    const QRect local(xa, top, std::max(1, xb - xa), d.LineHeight());
    return QRect(Memo()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// Screen coordinates come in; a point outside the viewport gives -1 rather than the nearest
// position that PosAt would find.
int TMemoAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Memo()->viewport()->mapFromGlobal(point);
    if (!Memo()->viewport()->rect().contains(local))
        return -1;
    return D().PosAt(local);
}

void TMemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
    TMemoPrivate& d = D();
    const int n = characterCount();
    if (startIndex < 0 || startIndex > n)
        return;
    (void)endIndex; // the start is what a reader needs to see
    const TextModel::DisplayLine line = d.Model.DisplayAtChar(startIndex);
    const int target = d.Model.DisplayIndex(line.Hard, line.Sub);
    const int top = d.TopDisplay(), rows = d.VisibleLines();
    if (target < top)
        d.SetTopDisplay(target);
    else if (target >= top + rows)
        d.SetTopDisplay(target - rows + 1);
    // Wrapped lines fit the width, so only unwrapped text has to be moved sideways.
    if (!d.IsWordWrap)
        d.ScrollToX(d.XOf(line, startIndex));
    d.SyncScrollBars();
    Memo()->viewport()->update();
}

// --- editing ------------------------------------------------------------------------------------

void TMemoAccessible::Replace(int start, int end, const QString& text) {
    // The one path by which clients change the text: setting the value, inserting, deleting and
    // replacing all end here and share these checks. A start outside the text is refused, an end
    // outside it means the end of the text, and reversed offsets are swapped.
    TMemo* memo = Memo();
    if (memo->ReadOnly())
        return;
    const int n = characterCount();
    if (start < 0 || start > n)
        return;
    if (end < 0 || end > n)
        end = n;
    if (end < start)
        std::swap(start, end);
    // Both ends are moved to character boundaries before the room is worked out, since the length
    // of the replaced part counts towards it.
    start = D().Editor.ClampToCharacter(start);
    end = D().Editor.ClampToCharacter(end);
    std::u16string inserted = WithCrLfLineEnds(text);
    // Held to the typing limit and the capacity, as a paste is: what fits goes in, never half
    // a line end or half a surrogate pair.
    const long long room = static_cast<long long>(D().Editor.RoomLeft()) + (end - start);
    // The replaced characters make room for new ones. With 2 units left and 3 replaced, room is 5;
    // "ab\ncde" has become 7 units with its CR LF, and the first 5, up to the c, go in. The sum is
    // a long long so that it cannot overflow an int.
    const int keep = FittingLength(inserted, room);
    if (keep < static_cast<int>(inserted.size())) {
        inserted.resize(keep);
        QApplication::beep();
    }
    // Stops an empty replacement of nothing from moving the selection or reaching the editor.
    if (inserted.empty() && start == end)
        return;
    try {
        // ReplaceSel acts on the selection, so the range has to be selected first. Passing true
        // lets the user undo the client's edit.
        memo->SetSel(start, end);
        memo->ReplaceSel(inserted, true);
    } catch (...) {
        // Nothing may escape into the accessibility bridge; the text is as it was.
    }
}

void TMemoAccessible::deleteText(int startOffset, int endOffset) {
    Replace(startOffset, endOffset, QString());
}

void TMemoAccessible::insertText(int offset, const QString& text) {
    // Replace refuses a negative start, so -1, which stands for the end of the text, has to be
    // translated before the call.
    if (offset == -1)
        offset = characterCount();
    Replace(offset, offset, text);
}

void TMemoAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    Replace(startOffset, endOffset, text);
}

// --- change reports -----------------------------------------------------------------------------

TMemoTextChange::TMemoTextChange(TMemo* memo, int start, int removed)
    : memo_(memo), start_(start), active_(QAccessible::isActive()) {
    // The removed text can only be read now, before the edit takes it out. Whether a client is
    // listening is asked once, so Done acts only if this half ran too. At most EventTextLimit
    // units are copied, which keeps a huge deletion cheap.
    if (active_ && removed > 0)
        removed_ = QString::fromStdU16String(memo->TextRange(start, std::min(removed, EventTextLimit)));
}

void TMemoTextChange::Done(int inserted) {
    if (!active_)
        return;
    // By now the inserted characters stand at start_, and they are cut to the same limit as the
    // removed ones.
    const QString text = inserted > 0 ? QString::fromStdU16String(memo_->TextRange(
                                            start_, std::min(inserted, EventTextLimit)))
                                      : QString();
    // Text on both sides is sent as one update rather than as a removal and an insertion; with
    // text on neither side nothing is sent.
    if (!removed_.isEmpty() && !text.isEmpty()) {
        QAccessibleTextUpdateEvent event(memo_, start_, removed_, text);
        QAccessible::updateAccessibility(&event);
    } else if (!removed_.isEmpty()) {
        QAccessibleTextRemoveEvent event(memo_, start_, removed_);
        QAccessible::updateAccessibility(&event);
    } else if (!text.isEmpty()) {
        QAccessibleTextInsertEvent event(memo_, start_, text);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace dz
