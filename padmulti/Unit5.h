#pragma once
// TForm5: the full-screen view of a document. Created hidden at start-up, shown by the
// frame's Fullscreen command and hidden again by Esc, by Fullscreen once more or by its own
// close; each of them carries the text, font and colours back into the document the view was
// opened from (into a new document when that one was closed meanwhile and the view holds
// edits). While it is shown, the main menu's shortcuts still reach the frame; what they open
// comes in front of the view, and the keyboard comes back to the view afterwards
// (FullScreenStacking). The view's edits have a recovery record of their own until they are
// carried back.

#include "padmulti/FullScreenStacking.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace dz {
class TMemo;
}
namespace dz::recovery {
class DocumentJournal;
}
class TForm4;

class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

    // The view's text area; its word wrap is always on.
    dz::TMemo* const Memo1;

    // Shows the view over the whole primary screen, on top of every window, with a copy of
    // the document's text, font and colours.
    void ShowDocument(TForm4& document);

    // Hides the view and carries its text, font and colours into the document it was opened
    // from, whichever window is active; when that document has gone, a view holding edits
    // goes into a new document. Nothing happens while the view is hidden.
    void CloseView();

    // Esc (character 27): closes the view (CloseView). Other characters go to the text area.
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
    QPointer<TForm4> source_;
    bool viewEdited_ = false;
    // The recovery record of the view's edits, while the program keeps records.
    dz::recovery::DocumentJournal* journal_ = nullptr;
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
