#pragma once
// TForm5: the full-screen view of the active document. Created hidden at start-up, shown
// by the frame's Fullscreen command and hidden again by Esc (which carries the text, font
// and colours back into the active document) or by its own close (which carries nothing).
// While it is shown, the main menu's shortcuts still reach the frame; what they open comes in
// front of the view, and the keyboard comes back to the view afterwards (FullScreenStacking).

#include "padmulti/FullScreenStacking.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace dz {
class TMemo;
}

class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    // The view's text area; its word wrap is always on.
    dz::TMemo* const Memo1;

    // Shows the view over the whole primary screen, on top of every window, with a copy of
    // the document's text, font and colours.
    void ShowDocument(dz::TMemo& document);

    // Esc (character 27): hides the view and carries it back into the frame's active
    // document, if there is one. Other characters go to the text area.
    void FormKeyPress(char16_t& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Hide();
    void ReleaseText();
    void ViewEdited(int start, int inserted);
    void ViewChanged();

    // The document the view was copied from, and how much of the view's text is known to be
    // the same as that document's: its first samePrefix_ and its last sameSuffix_ characters.
    QPointer<dz::TMemo> source_;
    QMetaObject::Connection sourceEdits_;
    bool sourceEdited_ = false;
    bool editReported_ = false;
    int samePrefix_ = 0;
    int sameSuffix_ = 0;
    FullScreenStacking stacking_;
};

// Gives a text area another one's text. The texts are compared first and only the part that
// differs is replaced, so a large unchanged text is never copied; a change counts as an edit
// (the target becomes modified, its caret goes to the start and there is nothing to undo).
// The caller may know that the first samePrefix and the last sameSuffix characters are the
// same in both; they are not compared again. Returns whether the text differed.
bool CarryText(const dz::TMemo& from, dz::TMemo& to, int samePrefix = 0, int sameSuffix = 0);
// Gives a text area another one's font and colours.
void CarryAppearance(const dz::TMemo& from, dz::TMemo& to);

// The program's full-screen view, once created.
extern TForm5* Form5;
