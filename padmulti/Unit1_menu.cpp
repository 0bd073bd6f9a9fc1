// TForm1: the main menu, the common dialogs' settings, the timer that enables the document
// commands, word wrap's mark and Exit.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "platform/app/Timer.h"
#include "platform/text/edit/TMemo.h"
#include "resources/ImageList.h"
#include "shared/FindDialogs.h"
#include "shared/MenuItem.h"

#include <QMenuBar>

namespace {
// Added to a key code that stays below this bit, so the sum holds both parts: Ctrl + 'N' is 16384
// + 78 = 16462. A plain 0 in the tables below means no shortcut.
constexpr int Ctrl = 16384; // the Ctrl flag of a stored shortcut
// Doubles as the unchecked state: Wordwrap1, English1 and Russian1 keep their on/off state in
// their image index.
constexpr int NoImage = -1;
} // namespace

// Fills the item pointers, which the class declares without initial values, so this has to run
// before the timer handler, the language marks or ApplyWordWrapMark use them.
void TForm1::CreateMenu() {
    using dz::TMenuItem;
    MainMenu1 = new dz::TMainMenu(menuBar(), [](int index) { return dz::ImageListIcon(index); });
    menuBar()->setLayoutDirection(Qt::LeftToRight);
    // Turns a member function pointer into a callback. The inner lambda copies this and handler,
    // so the callbacks stay usable after this function has returned.
    auto on = [this](void (TForm1::*handler)()) { return [this, handler] { (this->*handler)(); }; };

    File1 = MainMenu1->AddMenu("File1", "File");
    Create1 = File1->Add("Create1", "Create", Ctrl + 'N', 0, on(&TForm1::Create1Click));
    Open1 = File1->Add("Open1", "Open", Ctrl + 'O', 1, on(&TForm1::Open1Click));
    Save1 = File1->Add("Save1", "Save", Ctrl + 'S', 2, on(&TForm1::Save1Click));
    Saveas1 = File1->Add("Saveas1", "Save as...", 0, 2, on(&TForm1::Saveas1Click));
    PrinterSetup1 = File1->Add("PrinterSetup1", "Printer Setup", 0, 3, on(&TForm1::PrinterSetup1Click));
    Print1 = File1->Add("Print1", "Print", Ctrl + 'P', 3, on(&TForm1::Print1Click));
    Exit1 = File1->Add("Exit1", "Exit", 0, NoImage, on(&TForm1::Exit1Click));

    Eidt1 = MainMenu1->AddMenu("Eidt1", "Edit");
    Undo1 = Eidt1->Add("Undo1", "Undo", Ctrl + 'Z', 4, on(&TForm1::Undo1Click));
    Cut1 = Eidt1->Add("Cut1", "Cut", Ctrl + 'X', 5, on(&TForm1::Cut1Click));
    Copy1 = Eidt1->Add("Copy1", "Copy", Ctrl + 'C', 6, on(&TForm1::Copy1Click));
    Paste1 = Eidt1->Add("Paste1", "Paste", Ctrl + 'V', 7, on(&TForm1::Paste1Click));
    Find1 = Eidt1->Add("Find1", "Find", Ctrl + 'F', 15, on(&TForm1::Find1Click));
    Replace1 = Eidt1->Add("Replace1", "Replace", Ctrl + 'H', NoImage, on(&TForm1::Replace1Click));
    Goto1 = Eidt1->Add("Goto1", "Go to...", Ctrl + 'G', NoImage, on(&TForm1::Goto1Click));
    Selectall1 = Eidt1->Add("Selectall1", "Select all", Ctrl + 'A', NoImage, on(&TForm1::Selectall1Click));

    Format1 = MainMenu1->AddMenu("Format1", "Format");
    Font1 = Format1->Add("Font1", "Font", 0, 21, on(&TForm1::Font1Click));
    // Starts checked. This image is the word-wrap state itself: ApplyWordWrapMark reads it back to
    // set the documents.
    Wordwrap1 = Format1->Add("Wordwrap1", "Word wrap", 0, dz::CheckImage, on(&TForm1::Wordwrap1Click));
    extcolor1 = Format1->Add("extcolor1", "Text color", 0, 17, on(&TForm1::extcolor1Click));

    View1 = MainMenu1->AddMenu("View1", "View");
    Statusbar2 = View1->Add("Statusbar2", "Status bar", 0, dz::CheckImage, on(&TForm1::Statusbar2Click));
    Background1 = View1->Add("Background1", "Background", 0, 17, on(&TForm1::Background1Click));
    Language1 = View1->AddSubmenu("Language1", "Language");
    // The initial marks stand until ApplyStartupLanguage sets them, and remain if the stored
    // language is neither English nor Russian.
    English1 = Language1->Add("English1", "English", 0, dz::CheckImage, on(&TForm1::English1Click));
    Russian1 = Language1->Add("Russian1", "Russian", 0, NoImage, on(&TForm1::Russian1Click));
    Fullscreen1 = View1->Add("Fullscreen1", "Fullscreen", 0x7A /* F11 */, NoImage, on(&TForm1::Fullscreen1Click));

    Help1 = MainMenu1->AddMenu("Help1", "Help");
    About1 = Help1->Add("About1", "About", 0, NoImage, on(&TForm1::About1Click));

    for (TMenuItem* item : MainMenu1->Items())
        item->GroupIndex = 1;

    // Created after the items because its handler dereferences them.
    Timer1 = new dz::TTimer(this);
    Timer1->SetInterval(100);
    Timer1->SetOnTimer([this] { Timer1Timer(); });
}

void TForm1::CreateDialogs() {
    OpenDialog1.Title = QStringLiteral("Open");
    SaveDialog1.Title = QStringLiteral("Save As");
    OpenDialog1.Filter = QStringLiteral("Допустимые типы|*.txt;*.htm*|Все файлы|*.*");
    OpenDialog1.FilterIndex = 1;
    SaveDialog1.Filter = QStringLiteral("Текстовый файл|*.txt|Любой файл");
    SaveDialog1.FilterIndex = 1;

    QFont font(QStringLiteral("MS Sans Serif"));
    // A size in pixels does not scale with the screen's DPI, as a point size would.
    font.setPixelSize(11);
    FontDialog1.Font = font;
    FontDialog1.Color = dz::clWindowText;
    ColorDialog1 = dz::clBlack;

    FindDialog1 = new dz::TFindDialog(this);
    // FindDialog1Find reads frDown from this dialog, so without it the first search would run
    // upwards.
    FindDialog1->SetOptions(dz::frDown | dz::frHideWholeWord);
    FindDialog1->OnFind = [this](dz::TFindDialog* sender) { FindDialog1Find(sender); };
    ReplaceDialog1 = new dz::TReplaceDialog(this);
    ReplaceDialog1->SetOptions(dz::frDown | dz::frHideWholeWord);
    // The Replace dialog's Find Next searches as the Find dialog's does.
    ReplaceDialog1->OnFind = [this](dz::TFindDialog* sender) { FindDialog1Find(sender); };
    // ReplaceDialog1Replace casts its sender to TReplaceDialog unchecked, so attach it to replace
    // dialogs only.
    ReplaceDialog1->OnReplace = [this](dz::TFindDialog* sender) { ReplaceDialog1Replace(sender); };
}

// Create and Open call this after ApplyPresets, so the menu's mark has the last word on a new
// document's wrapping. An index that is neither NoImage nor CheckImage changes nothing.
void TForm1::ApplyWordWrapMark() {
    const int mark = Wordwrap1->ImageIndex();
    for (TForm4* document : Documents()) {
        if (mark == NoImage) {
            document->Memo1->SetWordWrap(false);
            Wordwrap1->SetImageIndex(NoImage);
        } else if (mark == dz::CheckImage) {
            document->Memo1->SetWordWrap(true);
            Wordwrap1->SetImageIndex(dz::CheckImage);
        }
    }
}

// Polls instead of being told of each opened or closed document. The items can therefore lag by
// one interval, and handlers such as Save1Click still check for an active document themselves.
void TForm1::Timer1Timer() {
    UpdateStatusLine();
    const bool any = !Documents().isEmpty();
    // Eidt1 and Format1 are whole menus; Create, Open and Exit are left out because they work
    // without a document.
    for (dz::TMenuItem* item : {Save1, Saveas1, Print1, Eidt1, Format1, Background1})
        item->SetEnabled(any);
}

// Goes through closeEvent like any other close of the frame, so a refused save question keeps the
// program open.
void TForm1::Exit1Click() { close(); }
