#pragma once
// TForm1: the frame window of padmulti. It holds the document windows (TForm4) in its MDI
// client area and the status bar; the menu, the timer and the commands are added to it in
// the Unit1_*.cpp files of their own. Members are grouped by concern, so each group can
// grow without touching the others.

#include "platform/base/Colors.h"
#include "platform/app/Dialogs.h"
#include "platform/files/FileIO.h"
#include "recovery/InterruptedSaves.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace dz {
class TFindDialog;
class TMainMenu;
class TMenuItem;
class TReplaceDialog;
class TTimer;
} // namespace dz

namespace dz::recovery {
class RecoveryService;
} // namespace dz::recovery

class QMdiArea;
class QSessionManager;
class QStatusBar;
class TForm4;
class TForm1;

// The program's main window, once created.
extern TForm1* Form1;

// Set every caption of padmulti's English (Russian) table on the main window's menu, the
// About box and the go-to-line dialog, those of them that exist. Neither changes the
// language setting nor the check marks.
void ApplyEnglishTexts();
void ApplyRussianTexts();

// The one panel of the status bar. Being the only one, it spans the whole bar, so its
// right-aligned text stands at the bar's right end.
class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);
    // The panel's design width; as the only panel it is stretched beyond it.
    int Width() const { return 500; }
    QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- frame --------------------------------------------------------------------------
    // The frame's own caption; nothing changes it (while a maximised document is active,
    // the title bar shows the document's caption beside it).
    static QString Caption() { return QStringLiteral("Tevrin Zezaze"); }
    QMdiArea* const ClientArea; // the MDI client area holding the document windows
    QStatusBar* const StatusBar1;
    TStatusPanel* const StatusPanel; // StatusBar1's only panel

    // --- document windows ---------------------------------------------------------------
    // Creates a document window; it is shown at once and becomes the active document.
    TForm4* CreateDocument();
    // The frame's active document window, or nullptr when none is open.
    TForm4* ActiveDocument() const;
    // The open document windows, most recently active first.
    QList<TForm4*> Documents() const;

    // --- start-up -----------------------------------------------------------------------
    // The program's arguments, without the program itself; the first names a file to open.
    void SetCommandLine(const QStringList& arguments) { commandLine_ = arguments; }
    // Set once the first activation has set up the first document and the presets.
    bool StartupDone = false;

    // --- event handlers -----------------------------------------------------------------
    void FormActivate();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    // The main window's own close question: writes the presets file.
    void FormCloseQuery();
    // Every document's close question, then the main window's; throws EAbort when one
    // refuses. The close of the frame and a session's end both run it.
    void CloseQuery();
    // The save question of one document, run by its FormCloseQuery.
    void DocumentCloseQuery(TForm4& document);
    // A log-off or shutdown that lets the program ask: CloseQuery, reported as whether the
    // session may end. Once it may, the close by which the session then ends asks nothing
    // again, unless the user went on working meanwhile (the log-off was cancelled elsewhere).
    bool QuerySessionEnd();

    // --- status line --------------------------------------------------------------------
    void UpdateStatusLine();

    // --- language -----------------------------------------------------------------------
    // The activation step: the captions of the current language again (every activation).
    void ApplyLanguage();
    // Applies the stored language with its check marks (start-up, after the presets).
    void ApplyStartupLanguage();

    // --- menu, dialogs and timer (Unit1_menu.cpp) ---------------------------------------
    dz::TMainMenu* MainMenu1 = nullptr;
    dz::TMenuItem *File1, *Create1, *Open1, *Save1, *Saveas1, *PrinterSetup1, *Print1, *Exit1;
    dz::TMenuItem *Eidt1, *Undo1, *Cut1, *Copy1, *Paste1, *Find1, *Replace1, *Goto1, *Selectall1;
    dz::TMenuItem *Format1, *Font1, *Wordwrap1, *extcolor1;
    dz::TMenuItem *View1, *Statusbar2, *Background1, *Language1, *English1, *Russian1, *Fullscreen1;
    dz::TMenuItem *Help1, *About1;
    // The common dialogs' settings; each keeps its last result between uses.
    dz::FileDialogOptions OpenDialog1, SaveDialog1;
    dz::FontChoice FontDialog1;
    dz::TColor ColorDialog1 = dz::clBlack;
    dz::TFindDialog* FindDialog1 = nullptr;
    dz::TReplaceDialog* ReplaceDialog1 = nullptr;
    dz::TTimer* Timer1 = nullptr;

    // Every document window takes the word-wrap state that Wordwrap1's mark shows.
    void ApplyWordWrapMark();
    void Timer1Timer();
    void Exit1Click();

    // --- file commands (Unit1_files.cpp) ------------------------------------------------
    void Create1Click();
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    // Opens a file in a new document window, as Open does with the file its dialog returns.
    void OpenDocument(const QString& fullPath);
    // Opens each file so (further command-line files, files dropped on the frame); one that
    // fails is reported and the others are opened all the same.
    void OpenDocuments(const QStringList& fullPaths);
    // Save and Save as on one document window; SaveAs returns whether it wrote the file.
    void Save(TForm4& document);
    bool SaveAs(TForm4& document);
    // The save question before a modified document is discarded; Cancel throws EAbort.
    void AskToSave(TForm4& document);
    // Tells the user what start-up did about saves in place that were interrupted (killed,
    // power lost) in an earlier run: each finished, undone, or its copies kept.
    void ReportInterruptedSaves();

    // --- recovery of unsaved work (Unit1_recovery.cpp) ------------------------------------
    // Keeps a recovery record of every modified document from now on, and offers the records
    // of runs that ended without saving once start-up has finished. The program turns it on;
    // a frame made without it (the GUI tests) keeps none.
    void EnableRecovery();
    // The question about records left by runs that have ended: Recover, Discard or Later.
    void OfferRecovery();
    std::shared_ptr<dz::recovery::RecoveryService> Recovery;

    // --- edit commands, Find, Replace and Go to (Unit1_edit.cpp) -------------------------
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

    // --- commands of the appearance, view, language, print and help menus ---------------
    void PrinterSetup1Click();
    void Print1Click();
    void Font1Click();
    void Wordwrap1Click();
    void extcolor1Click();
    void Statusbar2Click();
    void Background1Click();
    void English1Click();
    void Russian1Click();
    void Fullscreen1Click();
    void About1Click();

signals:
    // The frame has closed; the program ends.
    void Closed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Files dragged from a file manager onto the frame (Unit1_drops.cpp).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenu();
    void CreateDialogs();
    void PlaceOnScreen();
    void RunFirstActivation();
    void CommitData(QSessionManager& manager);
    // Ctrl+F6 and the document that becomes active after a close (Unit1_windows.cpp).
    void SetUpDocumentSwitching();
    QObject* documentCloseWatcher_ = nullptr;

    QStringList commandLine_;
    // Settled before the first document is read, reported once the language is known.
    std::vector<dz::InterruptedSave> interruptedSaves_;
    bool startupRunning_ = false;
    bool sessionEndAgreed_ = false;
    bool placed_ = false;
};
