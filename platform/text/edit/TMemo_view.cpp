// TMemo: geometry, scrolling and painting.

#include "platform/text/edit/TMemoPrivate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace dz {

// Width in pixels available to text between the margins. It never goes below 1, so a viewport
// narrower than its margins still gives the wrap a positive width.
float TMemoPrivate::WrapWidth() const {
    return std::max(1.f, static_cast<float>(q->viewport()->width() - LeftMargin - RightMargin));
}

// Hands the wrap mode and width to the model, then drops the cached layouts, since they were
// broken into lines at the old width. Both generation counters move on as well, so a layout tagged
// with an earlier number can no longer match in LayoutFor.
void TMemoPrivate::ApplyWrapWidth() {
    Model.SetWrap(IsWordWrap, WrapWidth());
    ++Generation;
    ++LayoutGeneration;
    Layouts.clear();
    StartBackgroundWrap();
}

// A new font changes the measured widths, so besides the layouts this also resets the widest line
// seen and the line geometry, both of which hold positions in the old metrics. The new metrics
// must reach the model before the background wrap is started.
void TMemoPrivate::ApplyFont() {
    Metrics = QtMetrics::For(TextFont);
    Model.SetMetrics(Metrics);
    WidestSeen = 0;
    ++Generation;
    ++LayoutGeneration;
    Layouts.clear();
    Geometry.Clear();
    StartBackgroundWrap();
}

// A zero-interval timer fires whenever the event loop has nothing else to do, so pending wrapping
// proceeds in slices from timerEvent while input and painting still get their turn.
void TMemoPrivate::StartBackgroundWrap() {
    if (Model.WrapPending())
        WrapTimer.start(0, q);
    else
        WrapTimer.stop();
}

// Counts whole rows: 105 pixels at a line height of 20 give 5, leaving the partly shown sixth row
// out. The minimum of 1 keeps the page step and the scrolling arithmetic valid in a very low
// viewport.
int TMemoPrivate::VisibleLines() const {
    return std::max(1, q->viewport()->height() / LineHeight());
}

// The lines around d are settled before d is looked up, because settling can renumber display
// lines. The epoch is recorded last, so PlaceTop does not take this renumbering for one it still
// has to follow.
void TMemoPrivate::SetTopDisplay(int d) {
    Model.SettleDisplay(d, VisibleLines());
    SetTop(Model.Display(d));
    SeenEpoch = Model.Epoch();
}

// Keeping the old mark prevents drift over repeated re-wraps. Say the top begins at offset 160
// with 80 characters to a line; at 100 to a line the top becomes 100 to 200, which still holds
// 160, so the mark stays. Back at 80, the view returns to the line starting at 160 and not to the
// one starting at 80. An empty line can't hold a character, so there the mark becomes the line's
// start.
void TMemoPrivate::SetTop(const TextModel::DisplayLine& line) {
    const int hardStart = Model.HardLineStart(line.Hard);
    // The character the top was found by stays its mark while the top line holds it.
    const bool holds = TopChar.Hard == TopHard && TopChar.Sub == TopSub && line.Hard == TopHard &&
                       hardStart + TopChar.Offset >= line.Start && hardStart + TopChar.Offset < line.End;
    TopHard = line.Hard;
    TopSub = line.Sub;
    TopChar.Hard = line.Hard;
    TopChar.Sub = line.Sub;
    if (!holds)
        TopChar.Offset = line.Start - hardStart;
}

// Re-establishes the top line after wrapping or metrics may have changed. If the display lines
// were renumbered since SeenEpoch, the top is found again by its character; otherwise its hard
// line and sub-line number are still good.
void TMemoPrivate::PlaceTop() {
    SettleCaret();
    // Whether TopChar was recorded for the top line as it stands.
    const bool known = TopChar.Hard == TopHard && TopChar.Sub == TopSub;
    // Without a mark recorded for this very top line, the character can't be relied on and the
    // position is taken from TopHard and TopSub alone.
    bool byChar = known && Model.Epoch() != SeenEpoch;
    if (!byChar) {
        // Settling the visible lines may itself renumber them, so the epoch is compared across the
        // call and the character lookup is used after all if it moved.
        const int epoch = Model.Epoch();
        Model.SettleDisplay(TopDisplay(), VisibleLines());
        byChar = known && Model.Epoch() != epoch;
        if (!byChar) // a re-wrap may have left the top line with fewer display lines than before
            SetTop(Model.DisplayOf(TopHard, TopSub));
    }
    if (byChar) {
        // The display lines were numbered anew: the top is the line holding the character it
        // began with.
        const int length = Model.HardLineLength(TopHard);
        // The hard line may now be shorter than the recorded offset, so the offset is limited to
        // its length to keep the position inside the line.
        const int pos = Model.HardLineStart(TopHard) + std::min(TopChar.Offset, length);
        Model.Settle(pos, VisibleLines());
        SetTop(Model.DisplayAtChar(pos));
    }
    SeenEpoch = Model.Epoch();
}

// Brings both bars in line with the model and the view. PlaceTop comes first because it can settle
// lines and so change the display count read below.
void TMemoPrivate::SyncScrollBars() {
    PlaceTop();
    QScrollBar* v = q->verticalScrollBar();
    const int total = Model.DisplayCount();
    const int visible = VisibleLines();
    // The last permitted top leaves the final lines filling the view: 100 lines with 10 visible
    // give 90. A text shorter than the view gives 0.
    const int maxTop = std::max(0, total - visible);
    if (TopDisplay() > maxTop)
        SetTopDisplay(maxTop);
    {
        // Without the blocker, setting range and value would emit valueChanged and come back
        // through scrollContentsBy while the view is still being synchronised.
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
        double widest = std::max<double>(WidestSeen, Model.Widest());
        if (Model.WrapPending())
            widest = std::max<double>(widest, double(LongestLine) * Metrics->AverageWidth());
        const int view = q->viewport()->width() - LeftMargin - RightMargin;
        // The extra pixel leaves room for the one-pixel caret after the last character of the
        // widest line.
        const int64_t range =
            std::max<int64_t>(0, static_cast<int64_t>(std::ceil(widest)) - view + 1);
        // A scroll bar counts in ints: beyond that the steps are HScale pixels each.
        const int64_t needed = std::max(range, HOffset);
        // Keeps the maximum below 2^30. A needed range under 2^30 gives a scale of 1; a range of 3
        // * 2^30 gives 4, and the bar then runs to 805306368 steps of 4 pixels.
        HScale = 1 + needed / (int64_t(1) << 30);
        h->setRange(0, static_cast<int>(needed / HScale));
        h->setPageStep(static_cast<int>(std::max<int64_t>(1, view / HScale)));
        h->setSingleStep(static_cast<int>(
            std::max<int64_t>(1, static_cast<int64_t>(Metrics->AverageWidth()) / HScale)));
        h->setValue(static_cast<int>(HOffset / HScale));
    }
}

bool TMemoPrivate::LaidOutWhole(const TextModel::DisplayLine& line) const {
    return Model.LaidOutWhole(line.Hard);
}

// Returns the shaped layout of a whole hard line from a list kept in order of last use. The list
// owns the layout, so the pointer is good only until the entry is evicted or the list is cleared;
// don't hold it across calls that may do either.
QTextLayout* TMemoPrivate::LayoutFor(int hard) const {
    for (auto it = Layouts.begin(); it != Layouts.end(); ++it) {
        if (it->Hard == hard && it->Generation == LayoutGeneration) {
            // Splicing moves the node to the front without copying it, so the layout stays at the
            // same address.
            Layouts.splice(Layouts.begin(), Layouts, it);
            return Layouts.front().Layout.get();
        }
    }
    auto layout = std::make_unique<QTextLayout>();
    const std::u16string text =
        Model.Store().Copy(Model.HardLineStart(hard), Model.HardLineLength(hard));
    // Width 0 is passed when word wrap is off, in place of a wrap limit.
    Metrics->Layout(*layout, text, IsWordWrap ? WrapWidth() : 0);
    Layouts.push_front({hard, LayoutGeneration, std::move(layout)});
    // The new entry is at the front, so the one dropped is the least recently used and never the
    // one being returned.
    if (Layouts.size() > 64)
        Layouts.pop_back();
    return Layouts.front().Layout.get();
}

// X of a position in pixels from the start of the text, before margin and scroll offset. Positions
// outside the display line are pulled to its ends. Lines laid out whole are measured by their
// QTextLayout, the others by the line geometry in fixed-point units.
qreal TMemoPrivate::XOf(const TextModel::DisplayLine& line, int pos) const {
    pos = std::clamp(pos, line.Start, line.End);
    if (LaidOutWhole(line)) {
        QTextLayout* layout = LayoutFor(line.Hard);
        if (line.Sub >= layout->lineCount())
            return 0;
        const int hardStart = Model.HardLineStart(line.Hard);
        QTextLine textLine = layout->lineAt(line.Sub);
        // The layout covers the entire hard line, so its cursor positions count from the hard
        // line's start, not from that of the display line.
        return textLine.cursorToX(pos - hardStart);
    }
    return Geometry.X(Model.Store(), *Metrics, line.Start, line.End, pos) /
           double(TextMetrics::Unit);
}

// The inverse of XOf, choosing between layout and geometry by the same test, so that hit testing
// and drawing agree on where characters are.
int TMemoPrivate::PosAtX(const TextModel::DisplayLine& line, qreal x) const {
    if (LaidOutWhole(line)) {
        QTextLayout* layout = LayoutFor(line.Hard);
        if (line.Sub >= layout->lineCount())
            return line.Start;
        const int hardStart = Model.HardLineStart(line.Hard);
        const int pos = hardStart + layout->lineAt(line.Sub).xToCursor(x);
        return std::clamp(pos, line.Start, line.End);
    }
    // The limit keeps the conversion to a 64-bit integer defined for extreme x values. Flooring,
    // unlike truncation, keeps slightly negative positions left of zero.
    const double fixed = std::clamp(x * TextMetrics::Unit, -9.0e15, 9.0e15);
    return Geometry.Hit(Model.Store(), *Metrics, line.Start, line.End,
                        static_cast<int64_t>(std::floor(fixed)));
}

// At a soft wrap one position belongs to two display lines. If a line breaks at 80, position 80 is
// both the end of the first part and the start of the second; DisplayAtChar gives the second, and
// CaretAtLineEnd selects the first.
TextModel::DisplayLine TMemoPrivate::CaretLine() const {
    const int caret = Editor.Caret();
    TextModel::DisplayLine line = Model.DisplayAtChar(caret);
    if (Editor.CaretAtLineEnd() && line.Sub > 0 && caret == line.Start)
        line = Model.DisplayOf(line.Hard, line.Sub - 1);
    return line;
}

QRect TMemoPrivate::CaretRect() const {
    const TextModel::DisplayLine line = CaretLine();
    const int x =
        ViewCoordinate(LeftMargin - double(HOffset) + std::floor(XOf(line, Editor.Caret())));
    return QRect(x, RowTop(Model.DisplayIndex(line.Hard, line.Sub)), 1, LineHeight());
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
    if (!IsWordWrap)
        ScrollToX(XOf(line, Editor.Caret()));
    SyncScrollBars();
    q->viewport()->update();
}

// Leaves some context around the target instead of putting it at the very edge. In a view 400
// wide, a target at 1000 to the right gives offset 700, and one to the left ends up 100 pixels in.
// Raising WidestSeen first lets the scroll range reach x.
void TMemoPrivate::ScrollToX(double x) {
    const int64_t view = std::max(1, q->viewport()->width() - LeftMargin - RightMargin);
    const int64_t at = static_cast<int64_t>(std::clamp(x, 0.0, 9.0e15));
    WidestSeen = std::max<qreal>(WidestSeen, x + 1);
    if (at < HOffset)
        HOffset = std::max<int64_t>(0, at - view / 4);
    else if (at >= HOffset + view)
        HOffset = at - view * 3 / 4;
}

int TMemoPrivate::PosAt(QPoint point) const {
    // Division truncates towards zero, so rows above the view need their own form: at line height
    // 20, y from -1 to -20 is row -1 and y -21 is row -2. Plain division would put -1 to -19 into
    // row 0.
    int row = point.y() >= 0 ? point.y() / LineHeight() : -1 - (-point.y() - 1) / LineHeight();
    const int d = std::clamp(TopDisplay() + row, 0, Model.DisplayCount() - 1);
    const TextModel::DisplayLine line = Model.Display(d);
    return PosAtX(line, double(point.x()) - LeftMargin + double(HOffset));
}

// Starts with the caret shown, so it is visible right after the call. The flash time covers a full
// on and off cycle, hence half of it per toggle; a value of zero or less leaves the caret steady.
void TMemoPrivate::RestartBlink() {
    CaretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && q->hasFocus())
        BlinkTimer.start(flash / 2, q);
    else
        BlinkTimer.stop();
}

// --- painting ---------------------------------------------------------------------------------

namespace {

// Draws a shaped run or line twice, each time clipped to its part: in the text colour (set on
// the painter) outside the selection's box and in the highlighted-text colour inside it.
template <class Draw>
void DrawSelected(QPainter& painter, const QRect& area, const QRect& selected, const QColor& color,
                  Draw&& draw) {
    painter.save();
    painter.setClipRegion(QRegion(area).subtracted(selected));
    draw();
    painter.setClipRect(selected);
    painter.setPen(color);
    draw();
    painter.restore();
}

} // namespace

// Paints row by row from the top line downwards, background first, then highlight, text and caret.
// Rows outside the update rectangle are stepped over but still advance the line, which keeps row
// and line in step.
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
    const int selStart = d->Editor.SelStart(), selEnd = d->Editor.SelEnd();
    const bool showSelection = selEnd > selStart && (focused || !d->IsHideSelection);
    const int lineHeight = d->LineHeight();
    const qreal ascent = d->Metrics->Ascent();
    const qreal left = TMemoPrivate::LeftMargin - double(d->HOffset);
    if (d->Model.WrapPending())
        d->PlaceTop(); // the lines about to be drawn are settled, not pending
    const TextModel& model = d->Model;
    constexpr double unit = TextMetrics::Unit;
    constexpr int64_t unit64 = TextMetrics::Unit;

    TextModel::DisplayLine line = model.DisplayOf(d->TopHard, d->TopSub);
    for (int y = 0; y < area.height(); y += lineHeight) {
        // QRect's bottom is the last row of pixels inside the rectangle, so 1 is added to get the
        // exclusive edge.
        if (y + lineHeight > event->rect().top() && y < event->rect().bottom() + 1) {
            const qreal baseline = y + ascent;
            // Selection: [a, b) of this display line, plus the line end when it is selected.
            const int a = std::max(selStart, line.Start), b = std::min(selEnd, line.End);
            // The line break counts as selected only on the last display line of a hard line that
            // has another after it. This is what gives a selected empty line a visible box, since
            // there a equals b.
            const bool endSelected = showSelection && line.Last && selEnd > line.End &&
                                     selStart <= line.End && line.Hard < model.HardLineCount() - 1;
            const bool hasSelection = showSelection && (a < b || endSelected);
            if (d->LaidOutWhole(line)) {
                QTextLayout* layout = d->LayoutFor(line.Hard);
                if (line.Sub < layout->lineCount()) {
                    QTextLine textLine = layout->lineAt(line.Sub);
                    // The lines of the layout are stacked below each other, so this line's own y
                    // is taken off to put it on the current row.
                    const QPointF at(left, y - textLine.y());
                    painter.setPen(textColor);
                    if (hasSelection) {
                        const qreal xa = d->XOf(line, a), xb = d->XOf(line, b);
                        // In right-to-left text the later position can lie further left, so the
                        // two ends are sorted before a box is made of them.
                        qreal x0 = std::min(xa, xb), x1 = std::max(xa, xb);
                        if (endSelected)
                            x1 = std::max(x1, textLine.naturalTextWidth()) + ascent / 3;
                        const QRectF box(left + x0, y, x1 - x0, lineHeight);
                        painter.fillRect(box, highlight);
                        DrawSelected(painter, area, box.toAlignedRect(), highlightedText,
                                     [&] { textLine.draw(&painter, at); });
                    } else {
                        textLine.draw(&painter, at);
                    }
                }
            } else {
                // Exact x positions from the line geometry, made small (relative to the
                // view's left edge) only when drawn; only the runs and characters in view are
                // visited.
                const TextStore& store = model.Store();
                TextMetrics& metrics = *d->Metrics;
                LineGeometry& geometry = d->Geometry;
                // The view's left edge in fixed-point units. Subtracting it in integers before
                // converting to double keeps fractions of a pixel exact even far along a very long
                // line.
                const int64_t origin = (d->HOffset - TMemoPrivate::LeftMargin) * unit64;
                auto screenX = [&](int64_t x) { return double(x - origin) / unit; };
                const double viewRight = area.width();
                // Box edges far outside the view are brought to just beyond it, so the conversion
                // to an integer rectangle stays in range while the visible part is unchanged.
                auto clampX = [&](double x) { return std::clamp(x, -2.0, viewRight + 2); };
                QRect selectedBox;
                if (hasSelection) {
                    const double xa = screenX(geometry.X(store, metrics, line.Start, line.End, a));
                    double xb = screenX(geometry.X(store, metrics, line.Start, line.End, b));
                    if (endSelected)
                        xb = screenX(geometry.X(store, metrics, line.Start, line.End, line.End)) +
                             ascent / 3;
                    const QRectF box(QPointF(clampX(std::min(xa, xb)), y),
                                     QPointF(clampX(std::max(xa, xb)), y + lineHeight));
                    painter.fillRect(box, highlight);
                    selectedBox = box.toAlignedRect();
                }
                auto selected = [&](int pos) { return hasSelection && pos >= a && pos < b; };
                // Only what reaches into the area being painted (with a margin for glyphs that
                // overhang their advance): a caret blink repaints a few pixels.
                const double dirtyLeft = std::max(0, event->rect().left() - lineHeight);
                const double dirtyRight = std::min<double>(viewRight, event->rect().right() + 1 + lineHeight);
                LineGeometry::Run run = geometry.RunAtX(
                    store, metrics, line.Start, line.End,
                    std::max<int64_t>(0, origin + int64_t(dirtyLeft * unit)));
                // Zero-width characters do not move x: a bound on them keeps the walk short.
                int budget = 1 << 16;
                int64_t x = run.X;
                int i = run.From;
                bool pastRight = false;
                for (;;) {
                    // A shaped run is drawn as one piece from its own single-line layout, and the
                    // walk then jumps to its end and full width.
                    if (run.Shaped) {
                        const QTextLayout& layout = QtMetrics::LayoutOf(*run.Shaped);
                        const QTextLine textLine = layout.lineAt(0);
                        const QPointF at(screenX(run.X), y - textLine.y());
                        painter.setPen(textColor);
                        if (hasSelection && a < run.To && b > run.From)
                            DrawSelected(painter, area, selectedBox, highlightedText,
                                         [&] { textLine.draw(&painter, at); });
                        else
                            textLine.draw(&painter, at);
                        x = run.X + run.Shaped->Width();
                        i = run.To;
                        budget -= std::min(budget, run.To - run.From);
                    } else {
                        // Runs between tabs, control characters and selection edges.
                        i = geometry.Floor(store, metrics, run, origin + int64_t(dirtyLeft * unit), &x);
                        int runStart = i;
                        int64_t runX = x;
                        bool runSelected = selected(i);
                        // Draws the characters gathered since runStart in one call, with the
                        // colour that applied to them; an empty stretch draws nothing.
                        auto flush = [&](int end) {
                            if (end > runStart) {
                                painter.setPen(runSelected ? highlightedText : textColor);
                                painter.drawText(QPointF(screenX(runX), baseline),
                                                 VisibleText(store.Copy(runStart, end - runStart)));
                            }
                        };
                        // The walk through this run is cut off at what remains of the budget.
                        const int last = std::min(run.To, i + budget);
                        budget -= last - i;
                        for (; i < last && screenX(x) <= dirtyRight; ++i) {
                            const char16_t c = store.At(i);
                            const bool sel = selected(i);
                            if (i > runStart && sel != runSelected) {
                                flush(i);
                                runStart = i;
                                runX = x;
                            }
                            // After a tab or control character runStart has moved on, so the
                            // selection state is taken anew from the first character of the next
                            // stretch.
                            if (i == runStart)
                                runSelected = sel;
                            if (IsControlChar(c) || c == u'\t') {
                                // A tab is blank; a control character is drawn as a labelled box.
                                flush(i);
                                if (c != u'\t')
                                    d->Metrics->DrawControl(painter, screenX(x), y, c,
                                                            sel ? highlightedText : textColor);
                                x = LineGeometry::Next(x, c, metrics);
                                runStart = i + 1;
                                runX = x;
                                continue;
                            }
                            x = LineGeometry::Next(x, c, metrics);
                        }
                        flush(i);
                    }
                    pastRight = screenX(x) > dirtyRight;
                    // Stops at the right edge, when the run was left early, at the end of the line
                    // or when the budget is spent; otherwise the next run begins where this one
                    // ended.
                    if (pastRight || i < run.To || run.To >= line.End || budget <= 0)
                        break;
                    run = geometry.RunAt(store, metrics, line.Start, line.End, run.To);
                }
                // Only a walk that reached the line's end knows its full width. SyncScrollBars
                // uses the value the next time it computes the horizontal range.
                if (!d->IsWordWrap && i == line.End)
                    d->WidestSeen = std::max<qreal>(d->WidestSeen, x / double(unit));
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
            // Rounded up so the caret doesn't cover the last glyph of the composition.
            caret.moveLeft(static_cast<int>(std::ceil(box.right())));
        }
        if (d->CaretShown)
            painter.fillRect(caret, textColor);
    }
}

// Wrapping depends on width alone, so a change of height only updates the bars. A re-wrap has to
// precede the synchronisation, which counts display lines.
void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (d->IsWordWrap && d->Model.WrapWidth() != d->WrapWidth())
        d->ApplyWrapWidth();
    d->SyncScrollBars();
}

// The deltas are ignored and the bars' values read instead, because a vertical step is a display
// line and a horizontal one is HScale pixels. The whole viewport is then repainted.
void TMemo::scrollContentsBy(int, int) {
    d->SetTopDisplay(verticalScrollBar()->value());
    const int h = horizontalScrollBar()->value();
    // Bar values lose the remainder of the scale: with scale 4 and offset 4003 the bar stands at
    // 1000. Writing back 1000 * 4 on a vertical scroll would shift the view by 3 pixels.
    if (h != d->HOffset / d->HScale) // moved by the bar, not by the view itself
        d->HOffset = int64_t(h) * d->HScale;
    viewport()->update();
}

// Serves three timers by id: background wrap, caret blink and drag scrolling. Other ids go to the
// base class.
void TMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == d->WrapTimer.timerId()) {
        // A slice of the background wrap; the lines in view were wrapped when painted.
        QElapsedTimer clock;
        clock.start();
        bool more = true;
        // The clock is read between slices only, so the pass can run past 15 ms by the length of
        // one slice.
        while (more && clock.elapsed() < 15)
            more = d->Model.WrapSlice(1 << 18);
        if (!more)
            d->WrapTimer.stop();
        d->SyncScrollBars(); // settles the view and the caret's line again
        viewport()->update();
        return;
    }
    if (event->timerId() == d->BlinkTimer.timerId()) {
        d->CaretShown = !d->CaretShown;
        // One pixel is added on either side of the caret's rectangle for the repaint.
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
        if (p.y() < 0)
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (p.y() >= area.height())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (p.x() < 0)
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (p.x() >= area.width())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Done after the scroll steps, which move the view through scrollContentsBy, so the
        // pointer is mapped against the new top and offset. The anchor stays fixed while the other
        // end follows.
        const int pos = d->PosAt(p);
        d->SetSelection(d->Editor.Anchor(), pos);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

// The full viewport is repainted because the selection colours depend on focus too, not just the
// caret.
void TMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    d->RestartBlink();
    viewport()->update();
}

// The caret needs no separate hiding, since paintEvent draws it only while the widget has focus.
void TMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    d->BlinkTimer.stop();
    viewport()->update();
}

// Palette colours are read afresh in paintEvent, so a repaint is enough to pick up the change.
void TMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        viewport()->update();
}

} // namespace dz
