#pragma once
// TMemo's state and the helpers its parts share (contract, view, input). The text, the
// selection, the undo history, the flags and the typing limit are the editor's (TextEditor);
// this part holds what the window adds: metrics, scrolling, caches of the layout, timers,
// mouse and input-method state, and it follows the editor's changes as its Listener.

#include "platform/text/edit/model/LineGeometry.h"
#include "platform/text/edit/QtMetrics.h"
#include "platform/text/edit/TMemo.h"
#include "platform/text/edit/TMemoAccessible.h"
#include "platform/text/edit/model/TextEditor.h"
#include "platform/text/edit/model/TextModel.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <algorithm>
#include <list>
#include <memory>
#include <optional>

class QTextLayout;

namespace dz {

class TMemoPrivate : public TextEditor::Listener {
public:
    explicit TMemoPrivate(TMemo* memo);
    ~TMemoPrivate() override;

    TMemo* q;
    TextModel Model;
    // Edits Model: selection, undo, flags, typing limit.
    TextEditor Editor;
    std::shared_ptr<QtMetrics> Metrics;

    qreal DesiredX = -1; // kept across Up/Down moves

    bool IsWordWrap = true, IsHideSelection = true;
    QFont TextFont;
    TColor TextColor = clWindowText, Background = clWindow;

    // The first visible display line, anchored to its hard line so the view stays put while
    // the background wrap refines the counts above it.
    int TopHard = 0, TopSub = 0;
    // The first character the top line showed (an offset in TopHard), recorded with the top it
    // belonged to: when the model numbers its display lines anew (Epoch), the top is found
    // again by it (the line holding it, which may then begin a little before it), so the same
    // text stays in view however often that happens.
    struct {
        int Hard = -1, Sub = -1, Offset = 0;
    } TopChar;
    int SeenEpoch = 0;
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

    // --- following the editor --------------------------------------------------------------
    // The report to assistive technologies of the change under way.
    std::optional<TMemoTextChange> Report;
    void TextChanging(int start, int removed) override;
    // Caches follow the text; TextEdited is emitted.
    void TextChanged(const TextChange& change) override;
    // The view follows an edit: caret in view, Changed and SelectionChanged emitted.
    void Edited(int start, bool fromHistory) override;
    void LimitReached() override;

    // --- model and state ----------------------------------------------------------------------
    // The editor's SetSelection, followed by the view (scrolled to the caret when asked), the
    // primary selection and SelectionChanged. Only a selection the user makes (claim) is
    // offered as the primary selection: one the program sets to do its work is not.
    void SetSelection(int anchor, int caret, bool scroll = false, bool claim = true);
    // Brings the view up to date after the text (textChanged) or its layout changed.
    void AfterChange(bool textChanged);
    int Clamp(int pos) const { return std::max(0, std::min(pos, Model.Length())); }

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
    // Sets the top to line and records its first character (or keeps the one recorded while
    // the line holds it).
    void SetTop(const TextModel::DisplayLine& line);
    // Settles the caret's line and the lines in view while the wrap is pending (so that the
    // view and the line queries show the same lines), and finds the top again: by the
    // character recorded for it after the model numbered its lines anew, else by its number.
    void PlaceTop();
    void SettleCaret() { Model.Settle(Editor.Caret(), 1); }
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
    // The editor's steps, which the view and the caret's steps use.
    int NextChar(int pos) const { return Editor.NextChar(pos); }
    int PrevChar(int pos) const { return Editor.PrevChar(pos); }
    // The caret's steps for Left and Right: a character, or on a line laid out by shaping a
    // whole grapheme cluster (a letter with its combining marks).
    int NextCursor(int pos) const;
    int PrevCursor(int pos) const;
    void RestartBlink();
};

} // namespace dz
