#pragma once
// TForm1: the one window of padsingle. It holds the rich text area memo1, the status bar and
// the menu; its creation loads the command-line file and the presets. The menu, the file
// commands, the appearance commands and the edit commands live in Unit1_*.cpp files of their
// own.

#include "platform/base/Colors.h"
#include "platform/app/Dialogs.h"
#include "platform/files/FileIdentity.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

namespace dz {
class TFindDialog;
class TMainMenu;
class TMenuItem;
class TReplaceDialog;
class TRichEdit;
class TTimer;
} // namespace dz

namespace dz::recovery {
class DocumentJournal;
class RecoveryService;
} // namespace dz::recovery

class QStatusBar;

// padsingle's own names, apart from padmulti's forms of the same names.
class QMouseEvent;

namespace padsingle {

class TForm1;

// The program's main window, once created.
extern TForm1* Form1;

// The file name and caption of a text that belongs to no file.
extern const QString Untitled; // "untitled"

// The part of a path after its last separator: the whole path when it has none, empty when
// it ends with one.
QString DisplayName(const QString& path);

// The window caption for a file name: its display name followed by " - Tevrin Dadodez".
QString CaptionFor(const QString& fileName);

// The status bar's one panel: right-aligned text, design width 500; being the only panel it
// spans the whole bar.
class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);
    int Width() const { return 500; }
    QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window and runs its creation (FormCreate) with the program's arguments,
    // the program itself left out; the first one names a file to open.
    explicit TForm1(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- the window's parts -------------------------------------------------------------
    dz::TRichEdit* const memo1;
    QStatusBar* const StatusBar1;
    TStatusPanel* const StatusPanel; // StatusBar1's only panel
    // Full path of the file the text belongs to, or Untitled.
    QString FileName = Untitled;
    // That file as it was last read or written, so a save can tell when another program
    // changed it meanwhile (not Known: no file yet, or a pipe or device).
    dz::FileIdentity DiskIdentity;
    QString Caption() const { return windowTitle(); }

    // --- events -------------------------------------------------------------------------
    void FormCreate();
    void FormActivate();
    // The close sequence: the save question, then the presets file. Throws EAbort when the
    // user cancels.
    void FormCloseQuery();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void memo1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);

    // --- menu, dialogs and timer (Unit1_menu.cpp) ---------------------------------------
    dz::TMainMenu* MainMenu1 = nullptr;
    dz::TMenuItem *File1, *Create1, *Open1, *Save1, *Saveas1, *PrinterSetup1, *Print1, *Exit1;
    dz::TMenuItem *Eidt1, *Undo1, *Cut1, *Copy1, *Paste1, *Find1, *Replace1, *Goto1, *Selectall1;
    dz::TMenuItem *Format1, *Font1, *Wordwrap1, *Language1, *English1, *Russian1;
    dz::TMenuItem *View1, *Statusbar2, *Background1, *extcolor1;
    dz::TMenuItem *Help1, *About1;
    dz::FileDialogOptions OpenDialog1, SaveDialog1;
    dz::FontChoice FontDialog1;
    dz::TColor ColorDialog1 = dz::clBlack;
    dz::TFindDialog* FindDialog1 = nullptr;
    dz::TReplaceDialog* ReplaceDialog1 = nullptr;
    dz::TTimer* Timer1 = nullptr;
    void Timer1Timer();

    // --- file commands (Unit1_files.cpp) ------------------------------------------------
    void Create1Click();
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    void Exit1Click();
    // Reads a file into memo1 and makes it the window's file, as Open does with the file its
    // dialog returns (Open asks the save question before).
    void OpenDocument(const QString& fullPath);
    // The save question; Cancel, or Yes on an untitled text whose Save as is cancelled,
    // throws EAbort.
    void AskToSave();
    // Reads a document file into memo1 (RTF, or plain text); on failure memo1 is unchanged.
    void LoadDocument(const QString& fullPath);
    // Writes memo1 to a file as RTF, through the safe writer.
    void SaveDocument(const QString& path);

    // --- recovery of unsaved work (Unit1_recovery.cpp) ----------------------------------
    // Keeps a recovery record of the text while it has unsaved changes, and offers the
    // records of runs that ended without saving once the window is up. The program turns it
    // on; a window made without it (the GUI tests) keeps none.
    void EnableRecovery();
    // The question about records left by runs that have ended: Recover, Discard or Later.
    void OfferRecovery();
    std::shared_ptr<dz::recovery::RecoveryService> Recovery;
    dz::recovery::DocumentJournal* Journal = nullptr; // owned by the window

    // --- appearance (Unit1_view.cpp) ----------------------------------------------------
    void Font1Click();
    void Wordwrap1Click();
    void Statusbar2Click();
    void Background1Click();
    void extcolor1Click();
    // Gives memo1 the stored font colour, background, size, name and pitch.
    void ApplyPresets();

    // --- edit commands, Find, Replace and Go to (Unit1_edit.cpp) ------------------------
    void Undo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Selectall1Click();
    void Find1Click();
    void Replace1Click();
    void Goto1Click();
    void FindDialog1Find(dz::TFindDialog* Sender);
    void ReplaceDialog1Replace(dz::TFindDialog* Sender);

    // --- status line, language, printing and About --------------------------------------
    void UpdateStatusLine();
    void ApplyLanguage();
    void English1Click();
    void Russian1Click();
    void PrinterSetup1Click();
    void Print1Click();
    void About1Click();

signals:
    // The window has closed; the program ends.
    void Closed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Files dragged from a file manager (Unit1_drops.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenu();
    void CreateDialogs();
    void PlaceOnScreen();
    bool SaveAs(); // false when the dialog was cancelled
    void PreviewMouseDown(QMouseEvent* mouse);
    // Files dropped on the window or its text (Unit1_drops.cpp).
    void SetUpFileDrops();
    void OpenDroppedFiles(const QStringList& files);

    QStringList arguments_;
    bool placed_ = false;
};

} // namespace padsingle
