#pragma once
// TMemo as assistive technologies (screen readers, the accessibility bus) see it: editable
// multi-line text with its caret, selection and edits. Every query reads only the piece of
// the store it needs, so a 100 MB text is never copied whole for a per-character question.

#include "platform/text/edit/model/TextModel.h"

#include <QAccessibleWidget>
#include <QString>

namespace dz {

class TMemo;
class TMemoPrivate;

// Installs the accessibility factory that exposes every TMemo; acts once however often it
// is called (each TMemo calls it when constructed).
void InstallMemoAccessibility();

// The accessible interface of one TMemo.
class TMemoAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit TMemoAccessible(TMemo* memo);

    // A text field is a leaf: the viewport and the scroll bars are parts of its drawing.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // --- QAccessibleTextInterface ------------------------------------------------------------
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                         int* startOffset, int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // --- QAccessibleEditableTextInterface ------------------------------------------------------
    // Edits as the user would make them: refused while read-only, undoable, marking the text
    // modified, line ends made CR LF, held to the typing limit.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    // The name: the accessible name when one is set, else the caption of the nearest
    // enclosing window that has one (a document window's text area is named after it).
    static QString NameOf(const TMemo* memo);
    // The private state of a memo, for the accessibility code only.
    static TMemoPrivate& Private(const TMemo* memo);

private:
    struct Span {
        int Start, End;
    };
    TMemo* Memo() const;
    TMemoPrivate& D() const;
    // The segment of the given kind holding offset (0 <= offset <= length).
    Span SegmentAt(int offset, QAccessible::TextBoundaryType boundary) const;
    // Offsets from a client: -1 is the end of the text, -2 the caret; false when out of range.
    bool ResolveOffset(int* offset) const;
    void Replace(int start, int end, const QString& text);

    // Cached for characterRect: the span of the lines in view.
    mutable struct {
        int Generation = -1, TopHard = -1, TopSub = -1, Height = -1;
        int Start = 0, End = 0;
    } visible_;
};

// Reports one change of a memo's text to assistive technologies: made just before the
// store replaces `removed` characters at `start`, Done after with the number inserted.
// Costs nothing while no assistive technology is active. Changes longer than EventTextLimit
// characters are reported with their first EventTextLimit characters only, so that loading
// a large file never pushes the whole text over the accessibility bus.
class TMemoTextChange {
public:
    static constexpr int EventTextLimit = 1 << 16;
    TMemoTextChange(TMemo* memo, int start, int removed);
    void Done(int inserted);

private:
    TMemo* memo_;
    int start_;
    bool active_;
    QString removed_;
};

} // namespace dz
