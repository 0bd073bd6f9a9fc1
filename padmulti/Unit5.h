#pragma once
// TForm5: the full-screen view of the active document. Created hidden at start-up, shown
// by the frame's Fullscreen command and hidden again by Esc (which carries the text, font
// and colours back into the active document) or by its own close (which carries nothing).
// While it is shown, the main menu's shortcuts still reach the frame.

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
    void ShowDocument(const dz::TMemo& document);

    // Esc (character 27): hides the view and carries it back into the frame's active
    // document, if there is one. Other characters go to the text area.
    void FormKeyPress(char16_t& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Hide();
};

// Gives a text area another one's text, font and colours. The text is compared first and
// only the part that differs is replaced, so a large unchanged text is never copied; a
// change counts as an edit (the target becomes modified, its caret goes to the start and
// there is nothing to undo). Returns whether the text differed.
bool CarryText(const dz::TMemo& from, dz::TMemo& to);
void CarryAppearance(const dz::TMemo& from, dz::TMemo& to);

// The program's full-screen view, once created.
extern TForm5* Form5;
