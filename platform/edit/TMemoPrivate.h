#pragma once
// TMemo's state and the helpers its parts share (contract, view, input).

#include "platform/edit/LineGeometry.h"
#include "platform/edit/QtMetrics.h"
#include "platform/edit/TMemo.h"
#include "platform/edit/TextModel.h"
#include "platform/edit/UndoStack.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <algorithm>
#include <list>
#include <memory>

class QTextLayout;

namespace dz {

class TMemoPrivate {
public:
    explicit TMemoPrivate(TMemo* memo);
    ~TMemoPrivate();

    TMemo* q;
    TextModel Model;
    std::shared_ptr<QtMetrics> Metrics;
    UndoStack History;

    int Anchor = 0, Caret = 0;
    // The caret sits at the end of a wrapped display line rather than at the start of the
    // next one (the same position); set by End and by clicks past a line's end.
    bool CaretAtLineEnd = false;
    qreal DesiredX = -1; // kept across Up/Down moves

    bool IsModified = false, IsReadOnly = false, IsWordWrap = true, IsHideSelection = true;
    int Limit = 0;
    int CapacityLimit = TMemo::DefaultCapacity;
    QFont TextFont;
    TColor TextColor = clWindowText, Background = clWindow;

    // The first visible display line, anchored to its hard line so the view stays put while
    // the background wrap refines the counts above it.
    int TopHard = 0, TopSub = 0;
    // The horizontal scroll in pixels: 64-bit, as a single line of the capacity can be wider
    // than an int holds. The scroll bar counts in steps of HScale pixels.
    int64_t HOffset = 0;
    int64_t HScale = 1;
    qreal WidestSeen = 0; // for the horizontal range with wrap off
    int LongestLine = 0;   // characters, for the horizontal range estimate

    QBasicTimer BlinkTimer, WrapTimer, ScrollTimer;
    bool CaretShown = true;
    bool Dragging = false;
    QPoint DragPoint;
    bool WordDrag = false;
    int WordAnchorStart = 0, WordAnchorEnd = 0;
    QElapsedTimer SinceDoubleClick; // a press soon after a double click is a triple click
    QPoint DoubleClickPoint;
    QString Preedit;
    int Generation = 0; // bumped on every change of text or layout
    int LayoutGeneration = 0; // bumped when the font or the wrap width changes

    // Layouts of whole short hard lines that need shaping, with word wrap on, most recently
    // used first. An edit drops only the layouts of the lines it touched.
    struct CachedLayout {
        int Hard, Generation;
        std::unique_ptr<QTextLayout> Layout;
    };
    mutable std::list<CachedLayout> Layouts;
    // x positions on every other display line: runs, with checkpoints along long lines.
    LineGeometry Geometry;

    static constexpr int LeftMargin = 2, RightMargin = 2;

    // --- model and state ----------------------------------------------------------------------
    int SelStart() const { return std::min(Anchor, Caret); }
    int SelEnd() const { return std::max(Anchor, Caret); }
    void SetSelection(int anchor, int caret, bool scroll = false);
    // Replaces the selection (or range) and records undo; returns false when refused.
    void Edit(int start, int removed, std::u16string_view text, UndoStep::Kind kind, bool undo);
    // Changes the text and everything that follows it (caches, listeners); no undo, caret
    // and view left alone.
    void ReplaceText(int start, int removed, std::u16string_view text);
    // Brings the view up to date after the text (textChanged) or its layout changed.
    void AfterChange(bool textChanged);
    int Clamp(int pos) const { return std::max(0, std::min(pos, Model.Length())); }
    // pos clipped to the text and moved off the middle of a CR LF pair or a surrogate pair,
    // so no edit at the caret can leave half of one behind.
    int ClampToCharacter(int pos) const;

    // --- layout -------------------------------------------------------------------------------
    float WrapWidth() const;
    void ApplyWrapWidth();
    void ApplyFont();
    int LineHeight() const { return Metrics->LineHeight(); }
    // A coordinate for a QRect or QPoint: far off the view it is held within the int range.
    static int ViewCoordinate(double v) {
        return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0));
    }
    // The top of display line d in viewport coordinates.
    int RowTop(int d) const {
        return ViewCoordinate(double(d - TopDisplay()) * LineHeight());
    }
    int VisibleLines() const;
    int TopDisplay() const { return Model.DisplayIndex(TopHard, TopSub); }
    void SetTopDisplay(int d);
    void SyncScrollBars();
    void StartBackgroundWrap();
    // Whether line is a line of one layout of its whole hard line (see TextModel::LaidOutWhole);
    // every other display line is drawn and measured in runs by Geometry.
    bool LaidOutWhole(const TextModel::DisplayLine& line) const;
    QTextLayout* LayoutFor(int hard) const;
    // x of pos within its display line (from the line's left edge), and the position under x.
    qreal XOf(const TextModel::DisplayLine& line, int pos) const;
    int PosAtX(const TextModel::DisplayLine& line, qreal x) const;
    // The display line the caret is drawn on.
    TextModel::DisplayLine CaretLine() const;
    QRect CaretRect() const;
    void EnsureCaretVisible();
    // With wrap off: scrolls sideways so that x (from the lines' left edge) is in view.
    void ScrollToX(double x);
    int PosAt(QPoint point) const;

    // --- input --------------------------------------------------------------------------------
    void MoveCaret(int pos, bool extend, bool keepX = false);
    int NextChar(int pos) const;
    int PrevChar(int pos) const;
    // The caret's steps for Left and Right: a character, or on a line laid out by shaping a
    // whole grapheme cluster (a letter with its combining marks).
    int NextCursor(int pos) const;
    int PrevCursor(int pos) const;
    int NextWord(int pos) const;
    int PrevWord(int pos) const;
    void WordAt(int pos, int* start, int* end) const;
    void InsertTyped(std::u16string_view text, UndoStep::Kind kind = UndoStep::Typing);
    // Text from outside (clipboard, an input method's commit holding line ends): one undo
    // step, cut to the limit.
    void InsertPasted(std::u16string text);
    void EraseBack();
    void EraseForward();
    void RestartBlink();
    int RoomLeft() const;
};

} // namespace dz
