// TMemo: geometry, scrolling and painting.

#include "platform/edit/TMemoPrivate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace dz {

// Maps between text positions and pixels, keeps the view and the scroll bars in step, and paints
// text, selection, composition and caret. XOf and PosAtX are the two directions of one mapping:
// shaped lines use cached QTextLayout objects, the rest are measured character by character.
// TopHard and TopSub anchor the view; paintEvent walks down from there and PosAt counts rows from
// it. A new font or wrap width bumps Generation, empties the layout cache and starts WrapTimer,
// whose slices run in timerEvent and adjust the scroll bars as line counts change.
float TMemoPrivate::WrapWidth() const {
    return std::max(1.f, static_cast<float>(q->viewport()->width() - LeftMargin - RightMargin));
}

// The model must learn the new width first, since StartBackgroundWrap asks it whether lines are
// waiting to be wrapped. The cached layouts were broken at the old width and have to go.
void TMemoPrivate::ApplyWrapWidth() {
    Model.SetWrap(IsWordWrap, WrapWidth());
    ++Generation;
    Layouts.clear();
    StartBackgroundWrap();
}

// The memo and its model must share one set of metrics, or wrapping and drawing would disagree.
// WidestSeen was measured in the old font and starts again from 0.
void TMemoPrivate::ApplyFont() {
    Metrics = QtMetrics::For(TextFont);
    Model.SetMetrics(Metrics);
    WidestSeen = 0;
    ++Generation;
    Layouts.clear();
    StartBackgroundWrap();
}

void TMemoPrivate::StartBackgroundWrap() {
    // A timer of 0 ms fires whenever the event loop has nothing else waiting, so wrapping goes on
    // between input events. timerEvent does the work and stops the timer when it is finished.
    if (Model.WrapPending())
        WrapTimer.start(0, q);
    else
        WrapTimer.stop();
}

int TMemoPrivate::VisibleLines() const {
    // Counts whole rows: a viewport of 100 pixels with rows of 16 gives 6. The result is at least
    // 1, so a page step or a scroll still moves when the viewport is lower than one row.
    return std::max(1, q->viewport()->height() / LineHeight());
}

// Moves just the anchor of the view. Bringing the scroll bars up to date and repainting is left to
// the caller.
void TMemoPrivate::SetTopDisplay(int d) {
    const TextModel::DisplayLine line = Model.Display(d);
    TopHard = line.Hard;
    TopSub = line.Sub;
}

void TMemoPrivate::SyncScrollBars() {
    // A re-wrap may have left the top line with fewer display lines than before.
    Model.EnsureWrapped(TopHard);
    // If the view began at the sixth display line of the hard line (TopSub 5) and a wider view
    // leaves it 3, TopSub becomes 2. This relies on the wrap above having made the count current.
    TopSub = std::min(TopSub, static_cast<int>(Model.Index().Line(TopHard).Display) - 1);
    QScrollBar* v = q->verticalScrollBar();
    const int total = Model.DisplayCount();
    const int visible = VisibleLines();
    // The last page stays filled: 100 display lines with 20 visible allow a top of 80 at most. A
    // text shorter than the view gives 0.
    const int maxTop = std::max(0, total - visible);
    if (TopDisplay() > maxTop)
        SetTopDisplay(maxTop);
    {
        // Without the blocker, setting the range or the value would call back into
        // scrollContentsBy, which would move the view while it is being worked out here.
        const QSignalBlocker blocker(v);
        v->setRange(0, maxTop);
        v->setPageStep(visible);
        v->setSingleStep(1);
        v->setValue(TopDisplay());
    }
    QScrollBar* h = q->horizontalScrollBar();
    const QSignalBlocker blocker(h);
    if (IsWordWrap) {
        HOffset = 0;
        h->setRange(0, 0);
    } else {
        // The widest line once measured; until then an estimate from the longest line.
        qreal widest = std::max<qreal>(WidestSeen, Model.Widest());
        if (Model.WrapPending())
            widest = std::max<qreal>(widest, LongestLine * Metrics->AverageWidth());
        const int view = q->viewport()->width() - LeftMargin - RightMargin;
        // For a widest line of 500.2 pixels and a view of 300 this gives 501 - 300 + 1 = 202, so
        // the end of the line can be scrolled in with a pixel to spare.
        const int range = std::max(0, static_cast<int>(std::ceil(widest)) - view + 1);
        h->setRange(0, std::max(range, HOffset));
        h->setPageStep(std::max(1, view));
        h->setSingleStep(std::max(1, static_cast<int>(Metrics->AverageWidth())));
        h->setValue(HOffset);
    }
}

// Decided for the hard line as a whole, so its display lines all take the same path in XOf and
// PosAtX.
bool TMemoPrivate::NeedsShaping(const TextModel::DisplayLine& line) const {
    return Model.Shaped(line.Hard);
}

// Returns the layout of a hard line, building it on a miss. The cache owns the result, and filling
// or clearing the cache can destroy it, so use the pointer at once and do not keep it.
QTextLayout* TMemoPrivate::LayoutFor(int hard) const {
    for (auto it = Layouts.begin(); it != Layouts.end(); ++it) {
        // Generation is compared as well as the line, so a layout built before the last change is
        // not returned.
        if (it->Hard == hard && it->Generation == Generation) {
            Layouts.splice(Layouts.begin(), Layouts, it);
            return Layouts.front().Layout.get();
        }
    }
    auto layout = std::make_unique<QTextLayout>();
    const std::u16string text =
        Model.Store().Copy(Model.HardLineStart(hard), Model.HardLineLength(hard));
    Metrics->Layout(*layout, text, IsWordWrap ? WrapWidth() : 0);
    Layouts.push_front({hard, Generation, std::move(layout)});
    // The list is kept in order of use, so the one dropped is the one unused for longest. The
    // layout just added is at the front and cannot be the one to go.
    if (Layouts.size() > 64)
        Layouts.pop_back();
    return Layouts.front().Layout.get();
}

// The x of pos from the left edge of its display line, without margin or scroll offset. A pos
// outside the line is held at its nearer end. PosAtX is the way back.
qreal TMemoPrivate::XOf(const TextModel::DisplayLine& line, int pos) const {
    pos = std::clamp(pos, line.Start, line.End);
    if (NeedsShaping(line)) {
        QTextLayout* layout = LayoutFor(line.Hard);
        // The layout may break into fewer lines than the model counts; asking it for a line it
        // lacks must be avoided here.
        if (line.Sub >= layout->lineCount())
            return 0;
        const int hardStart = Model.HardLineStart(line.Hard);
        QTextLine textLine = layout->lineAt(line.Sub);
        return textLine.cursorToX(pos - hardStart);
    }
    if (pos == line.Start)
        return 0;
    const std::u16string text = Model.Store().Copy(line.Start, pos - line.Start);
    qreal x = 0;
    // Measures the text from the line start up to pos and keeps the last x reported, which is the
    // right edge of that stretch.
    ForEachX(text, *Metrics, [&](int, float at) { x = at; });
    return x;
}

// The position nearest to x: the left half of a character gives the position before it, the right
// half the one after it. An x beyond the text gives the end of the line.
int TMemoPrivate::PosAtX(const TextModel::DisplayLine& line, qreal x) const {
    if (NeedsShaping(line)) {
        QTextLayout* layout = LayoutFor(line.Hard);
        if (line.Sub >= layout->lineCount())
            return line.Start;
        const int hardStart = Model.HardLineStart(line.Hard);
        const int pos = hardStart + layout->lineAt(line.Sub).xToCursor(x);
        return std::clamp(pos, line.Start, line.End);
    }
    const std::u16string text = Model.Store().Copy(line.Start, line.End - line.Start);
    int found = static_cast<int>(text.size());
    qreal previous = 0;
    bool done = false;
    ForEachX(text, *Metrics, [&](int i, float at) {
        if (done || i == 0) {
            previous = at;
            return;
        }
        // The position whose character's middle lies past x.
        if ((previous + at) / 2 > x) {
            found = i - 1;
            done = true;
        }
        previous = at;
    });
    int pos = line.Start + found;
    // Never between the halves of a surrogate pair.
    if (pos > line.Start && pos < line.End && QChar::isLowSurrogate(Model.Store().At(pos)))
        --pos;
    return pos;
}

TextModel::DisplayLine TMemoPrivate::CaretLine() const {
    TextModel::DisplayLine line = Model.DisplayAtChar(Caret);
    // The position belongs to both lines at a wrap, and DisplayAtChar gives the lower one. The
    // flag moves the caret up just when it still stands at such a start, so a leftover flag does
    // no harm elsewhere.
    if (CaretAtLineEnd && line.Sub > 0 && Caret == line.Start)
        line = Model.DisplayOf(line.Hard, line.Sub - 1);
    return line;
}

// In viewport coordinates, one pixel wide. The row is counted from the top of the view and is
// negative for a caret above it, so the rectangle can lie outside the viewport.
QRect TMemoPrivate::CaretRect() const {
    const TextModel::DisplayLine line = CaretLine();
    const int row = Model.DisplayIndex(line.Hard, line.Sub) - TopDisplay();
    const int x = LeftMargin - HOffset + static_cast<int>(std::floor(XOf(line, Caret)));
    return QRect(x, row * LineHeight(), 1, LineHeight());
}

void TMemoPrivate::EnsureCaretVisible() {
    const TextModel::DisplayLine line = CaretLine();
    const int d = Model.DisplayIndex(line.Hard, line.Sub);
    const int top = TopDisplay();
    const int visible = VisibleLines();
    if (d < top)
        SetTopDisplay(d);
    else if (d >= top + visible)
        SetTopDisplay(d - visible + 1);
    if (!IsWordWrap) {
        const qreal x = XOf(line, Caret);
        const int view = std::max(1, q->viewport()->width() - LeftMargin - RightMargin);
        // Raised before SyncScrollBars runs, so that the horizontal range reaches the caret.
        WidestSeen = std::max(WidestSeen, x + 1);
        // Sideways the view jumps by more than needed, so that typing on does not scroll at each
        // character. In a view of 400 a caret at x = 450 gives an offset of 150 and stands at 300,
        // three quarters across; going left it lands a quarter in.
        if (x < HOffset)
            HOffset = std::max(0, static_cast<int>(x) - view / 4);
        else if (x >= HOffset + view)
            HOffset = static_cast<int>(x) - view * 3 / 4;
    }
    SyncScrollBars();
    q->viewport()->update();
}

int TMemoPrivate::PosAt(QPoint point) const {
    // Division rounds towards zero, so points above the view need their own formula: with rows of
    // 16, y from -1 to -16 is row -1 and y = -17 is row -2. A drag above the view depends on this.
    int row = point.y() >= 0 ? point.y() / LineHeight() : -1 - (-point.y() - 1) / LineHeight();
    const int d = std::clamp(TopDisplay() + row, 0, Model.DisplayCount() - 1);
    const TextModel::DisplayLine line = Model.Display(d);
    return PosAtX(line, point.x() - LeftMargin + HOffset);
}

// Shows the caret at once and starts a full phase from there, so it does not vanish just as it
// moves. The flash time covers on and off, hence the half; with a flash time of 0 or less the
// caret stays lit.
void TMemoPrivate::RestartBlink() {
    CaretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && q->hasFocus())
        BlinkTimer.start(flash / 2, q);
    else
        BlinkTimer.stop();
}

// --- painting ---------------------------------------------------------------------------------

void TMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(event->rect(), ColorToQColor(d->Background));
    painter.setFont(d->Metrics->Font());
    const QColor textColor = ColorToQColor(d->TextColor);
    const bool focused = hasFocus();
    const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightedText = palette().color(group, QPalette::HighlightedText);
    const int selStart = d->SelStart(), selEnd = d->SelEnd();
    // A selection in a memo without focus is drawn in the inactive colours, or not at all when
    // IsHideSelection is set.
    const bool showSelection = selEnd > selStart && (focused || !d->IsHideSelection);
    const int lineHeight = d->LineHeight();
    const qreal ascent = d->Metrics->Ascent();
    const qreal left = TMemoPrivate::LeftMargin - d->HOffset;
    const TextModel& model = d->Model;
    const int64_t tab = d->Metrics->TabFixed();
    constexpr float unit = TextMetrics::Unit;

    TextModel::DisplayLine line = model.DisplayOf(d->TopHard, d->TopSub);
    for (int y = 0; y < area.height(); y += lineHeight) {
        // Rows outside the area to be repainted are not drawn, but the loop still steps through
        // them to keep y and line together.
        if (y + lineHeight > event->rect().top() && y < event->rect().bottom() + 1) {
            const qreal baseline = y + ascent;
            // Selection: [a, b) of this display line, plus the line end when it is selected.
            const int a = std::max(selStart, line.Start), b = std::min(selEnd, line.End);
            const bool endSelected = showSelection && line.Last && selEnd > line.End &&
                                     selStart <= line.End && line.Hard < model.HardLineCount() - 1;
            const bool hasSelection = showSelection && (a < b || endSelected);
            if (model.Shaped(line.Hard)) {
                QTextLayout* layout = d->LayoutFor(line.Hard);
                if (line.Sub < layout->lineCount()) {
                    QTextLine textLine = layout->lineAt(line.Sub);
                    // Drawing adds the line's own y within the layout, so that is taken off first;
                    // otherwise the second display line of a hard line would land too low.
                    const QPointF at(left, y - textLine.y());
                    painter.setPen(textColor);
                    if (hasSelection) {
                        const qreal xa = d->XOf(line, a), xb = d->XOf(line, b);
                        // In right-to-left text the later position can have the smaller x, so the
                        // two edges are put in order before the box is made.
                        qreal x0 = std::min(xa, xb), x1 = std::max(xa, xb);
                        if (endSelected)
                            x1 = std::max(x1, textLine.naturalTextWidth()) + ascent / 3;
                        const QRectF box(left + x0, y, x1 - x0, lineHeight);
                        painter.fillRect(box, highlight);
                        // The selected part in the highlighted-text colour, as plain lines
                        // draw it: the line twice, each clipped to its part.
                        const QRect selected = box.toAlignedRect();
                        // Saved and restored around the two draws, so neither the clipping nor the
                        // changed pen reaches the rows below.
                        painter.save();
                        painter.setClipRegion(QRegion(area).subtracted(selected));
                        textLine.draw(&painter, at);
                        painter.setClipRect(selected);
                        painter.setPen(highlightedText);
                        textLine.draw(&painter, at);
                        painter.restore();
                    } else {
                        textLine.draw(&painter, at);
                    }
                }
            } else {
                const std::u16string text = model.Store().Copy(line.Start, line.End - line.Start);
                const int n = static_cast<int>(text.size());
                const float viewRight = static_cast<float>(area.width());
                if (hasSelection) {
                    qreal xa = 0, xb = 0, xEnd = 0;
                    // Finds the pixel edges of the selection in one pass over the whole line,
                    // before the text is drawn over the highlight.
                    ForEachX(text, *d->Metrics, [&](int i, float at) {
                        if (line.Start + i == a)
                            xa = at;
                        if (line.Start + i == b)
                            xb = at;
                        xEnd = at;
                    });
                    if (endSelected)
                        xb = xEnd + ascent / 3;
                    painter.fillRect(QRectF(left + xa, y, xb - xa, lineHeight), highlight);
                }
                // Runs between tabs and selection edges, only those inside the view.
                auto selected = [&](int i) {
                    const int pos = line.Start + i;
                    return hasSelection && pos >= a && pos < b;
                };
                int runStart = 0;
                // Widths are summed as whole fixed-point units and turned into pixels from the
                // total, so rounding errors do not build up along a long line.
                int64_t fixedX = 0;
                float runX = 0, x = 0;
                bool runSelected = selected(0);
                auto flush = [&](int end) {
                    // Draws the pending run, from runStart up to end, with x as its right edge. A
                    // run that ends left of the view is skipped.
                    if (end > runStart && left + x > 0) {
                        painter.setPen(runSelected ? highlightedText : textColor);
                        painter.drawText(QPointF(left + runX, baseline),
                                         VisibleText(std::u16string_view(text).substr(
                                             runStart, end - runStart)));
                    }
                };
                for (int i = 0; i < n; ++i) {
                    const char16_t c = text[i];
                    const bool sel = selected(i);
                    if (i > runStart && sel != runSelected) {
                        flush(i);
                        runStart = i;
                        runX = x;
                    }
                    // The colour is settled by the first character of a run. This also covers runs
                    // that begin after a tab or a control character, where no flush for a change
                    // of selection takes place.
                    if (i == runStart)
                        runSelected = sel;
                    if (IsControlChar(c)) {
                        // Drawn as a labelled box of its own.
                        flush(i);
                        const int32_t advance = d->Metrics->AdvanceFixed(c);
                        if (left + x + advance / unit > 0 && left + x <= viewRight)
                            d->Metrics->DrawControl(painter, left + x, y, c,
                                                    sel ? highlightedText : textColor);
                        fixedX += advance;
                        x = fixedX / unit;
                        runStart = i + 1;
                        runX = x;
                        continue;
                    }
                    if (c == u'\t') {
                        flush(i);
                        // Goes to the next tab stop, and a tab standing exactly on one moves a
                        // full stop on: with stops every 100 units, 130 and 100 both go to 200.
                        fixedX = (fixedX / tab + 1) * tab;
                        x = fixedX / unit;
                        runStart = i + 1;
                        runX = x;
                        continue;
                    }
                    const int32_t advance = d->Metrics->AdvanceFixed(c);
                    // A negative advance counts as nothing, so x does not run backwards.
                    fixedX += advance > 0 ? advance : 0;
                    x = fixedX / unit;
                    if (left + x <= 0) {
                        // Still left of the view: nothing of it to draw.
                        runStart = i + 1;
                        runX = x;
                    } else if (left + x > viewRight) {
                        // The character that crosses the right edge is still drawn. Setting
                        // runStart to n then leaves nothing for the flush after the loop.
                        flush(i + 1);
                        runStart = n;
                        break;
                    }
                }
                flush(n);
                if (!d->IsWordWrap && line.End - line.Start < 100000)
                    d->WidestSeen = std::max<qreal>(d->WidestSeen, x);
            }
        }
        if (!model.NextDisplay(line))
            break;
    }

    if (focused) {
        QRect caret = d->CaretRect();
        if (!d->Preedit.isEmpty()) {
            // The composition in progress, underlined at the caret; it stays while the caret
            // blinks at its end.
            const QRectF box(caret.left(), caret.top(),
                             QFontMetricsF(d->Metrics->Font()).horizontalAdvance(d->Preedit),
                             lineHeight);
            painter.fillRect(box, ColorToQColor(d->Background));
            painter.setPen(textColor);
            painter.drawText(QPointF(box.left(), box.top() + ascent), d->Preedit);
            painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
            // Placed where the composition ends, rounded up so that the caret does not cover its
            // last pixel column.
            caret.moveLeft(static_cast<int>(std::ceil(box.right())));
        }
        if (d->CaretShown)
            painter.fillRect(caret, textColor);
    }
}

// A change of height alone does not wrap the text again, but the scroll bars are synced in either
// case, since the number of visible lines depends on it.
void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (d->IsWordWrap && d->Model.WrapWidth() != d->WrapWidth())
        d->ApplyWrapWidth();
    d->SyncScrollBars();
}

// Ignores the distances it is given and reads the positions of the bars, which are in display
// lines vertically and not in pixels.
void TMemo::scrollContentsBy(int, int) {
    d->SetTopDisplay(verticalScrollBar()->value());
    d->HOffset = horizontalScrollBar()->value();
    viewport()->update();
}

void TMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == d->WrapTimer.timerId()) {
        // A slice of the background wrap; the lines in view were wrapped when painted.
        QElapsedTimer clock;
        clock.start();
        bool more = true;
        // The clock is looked at between slices, so input waits for about 15 ms plus at most the
        // slice in progress. The counts may have changed after that, hence the sync and the
        // repaint.
        while (more && clock.elapsed() < 15)
            more = d->Model.WrapSlice(1 << 18);
        if (!more)
            d->WrapTimer.stop();
        d->SyncScrollBars();
        viewport()->update();
        return;
    }
    if (event->timerId() == d->BlinkTimer.timerId()) {
        d->CaretShown = !d->CaretShown;
        // Repaints a little more than the caret itself, one pixel to either side, and not the
        // whole view.
        QRect caret = d->CaretRect().adjusted(-1, 0, 1, 0);
        if (!d->Preedit.isEmpty()) // the caret blinks at the composition's end
            caret = QRect(0, caret.top(), viewport()->width(), caret.height());
        viewport()->update(caret);
        return;
    }
    if (event->timerId() == d->ScrollTimer.timerId()) {
        // Dragging outside the view: scroll towards the pointer and extend the selection.
        const QPoint p = d->DragPoint;
        const QRect area = viewport()->rect();
        // Scrolling comes first: the bar calls scrollContentsBy, which moves the top, and PosAt
        // below then finds the position under the pointer in the view as moved. Reversed, the
        // selection would lag a step behind.
        if (p.y() < 0)
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (p.y() >= area.height())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (p.x() < 0)
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (p.x() >= area.width())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        const int pos = d->PosAt(p);
        // No scrolling is asked for, as the view has just been moved.
        d->SetSelection(d->Anchor, pos);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void TMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Makes the caret visible at once; focusOutEvent stopped its timer, perhaps in a dark phase.
    d->RestartBlink();
    viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    d->BlinkTimer.stop();
    // The whole view is repainted, because the caret goes and the selection changes its colours or
    // disappears.
    viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // The highlight colours are read from the palette at each paint, so a repaint is enough to
    // pick up new ones.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        viewport()->update();
}

} // namespace dz
