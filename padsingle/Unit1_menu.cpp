// TForm1: the main menu, the common dialogs' settings and the timer. The menu has no
// pictures and no check marks, and nothing in it is ever disabled.

#include "padsingle/Unit1.h"

#include "platform/app/Timer.h"
#include "shared/FindDialogs.h"
#include "shared/MenuItem.h"

#include <QMenuBar>

namespace padsingle {

namespace {
// The flag is a single bit, 0x4000, above any letter's code, so adding a capital letter keeps both
// readable: Ctrl + 'N' is 16384 + 78 = 16462.
constexpr int Ctrl = 16384; // the Ctrl flag of a stored shortcut
constexpr int NoImage = -1;
} // namespace

// The item pointers have no initial value in the class, so nothing may read them before this has
// run; the constructor calls it ahead of FormCreate.
void TForm1::CreateMenu() {
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1 = new dz::TMainMenu(menuBar(), {});
    // Turns a member function into a callback. The inner lambda copies the handler, so the
    // callback stays valid after this local helper is gone, as long as the window lives.
    auto on = [this](void (TForm1::*handler)()) { return [this, handler] { (this->*handler)(); }; };

    // The captions given here are starting texts: ApplyLanguage hands the menu to the language
    // table at each activation of the window.
    File1 = MainMenu1->AddMenu("File1", "File");
    Create1 = File1->Add("Create1", "Create", Ctrl + 'N', NoImage, on(&TForm1::Create1Click));
    Open1 = File1->Add("Open1", "Open", Ctrl + 'O', NoImage, on(&TForm1::Open1Click));
    Save1 = File1->Add("Save1", "Save", Ctrl + 'S', NoImage, on(&TForm1::Save1Click));
    // A shortcut of 0 carries neither the Ctrl flag nor a key.
    Saveas1 = File1->Add("Saveas1", "Save as...", 0, NoImage, on(&TForm1::Saveas1Click));
    PrinterSetup1 = File1->Add("PrinterSetup1", "Printer Setup", 0, NoImage, on(&TForm1::PrinterSetup1Click));
    Print1 = File1->Add("Print1", "Print", Ctrl + 'P', NoImage, on(&TForm1::Print1Click));
    Exit1 = File1->Add("Exit1", "Exit", 0, NoImage, on(&TForm1::Exit1Click));

    Eidt1 = MainMenu1->AddMenu("Eidt1", "Edit");
    Undo1 = Eidt1->Add("Undo1", "Undo", Ctrl + 'Z', NoImage, on(&TForm1::Undo1Click));
    Cut1 = Eidt1->Add("Cut1", "Cut", Ctrl + 'X', NoImage, on(&TForm1::Cut1Click));
    Copy1 = Eidt1->Add("Copy1", "Copy", Ctrl + 'C', NoImage, on(&TForm1::Copy1Click));
    Paste1 = Eidt1->Add("Paste1", "Paste", Ctrl + 'V', NoImage, on(&TForm1::Paste1Click));
    Find1 = Eidt1->Add("Find1", "Find", Ctrl + 'F', NoImage, on(&TForm1::Find1Click));
    Replace1 = Eidt1->Add("Replace1", "Replace", Ctrl + 'H', NoImage, on(&TForm1::Replace1Click));
    Goto1 = Eidt1->Add("Goto1", "Go to...", Ctrl + 'G', NoImage, on(&TForm1::Goto1Click));
    Selectall1 = Eidt1->Add("Selectall1", "Select all", Ctrl + 'A', NoImage, on(&TForm1::Selectall1Click));

    Format1 = MainMenu1->AddMenu("Format1", "Format");
    Font1 = Format1->Add("Font1", "Font", 0, NoImage, on(&TForm1::Font1Click));
    Wordwrap1 = Format1->Add("Wordwrap1", "Word wrap", 0, NoImage, on(&TForm1::Wordwrap1Click));
    Language1 = Format1->AddSubmenu("Language1", "Language");
    English1 = Language1->Add("English1", "English", 0, NoImage, on(&TForm1::English1Click));
    Russian1 = Language1->Add("Russian1", "Russian", 0, NoImage, on(&TForm1::Russian1Click));

    View1 = MainMenu1->AddMenu("View1", "View");
    Statusbar2 = View1->Add("Statusbar2", "Status bar", 0, NoImage, on(&TForm1::Statusbar2Click));
    Background1 = View1->Add("Background1", "Background", 0, NoImage, on(&TForm1::Background1Click));
    extcolor1 = View1->Add("extcolor1", "Text color", 0, NoImage, on(&TForm1::extcolor1Click));

    Help1 = MainMenu1->AddMenu("Help1", "Help");
    About1 = Help1->Add("About1", "About", 0, NoImage, on(&TForm1::About1Click));

    for (dz::TMenuItem* item : MainMenu1->Items())
        item->GroupIndex = 1;

    // Asks for 1 ms; the platform's timers tick at 10 ms at the most.
    Timer1 = new dz::TTimer(this);
    Timer1->SetInterval(1);
    // The key preview refreshes the status line before the text area has handled the key, so the
    // tick is what shows the result, as it does after a menu command such as Paste.
    Timer1->SetOnTimer([this] { Timer1Timer(); });
}

void TForm1::CreateDialogs() {
    OpenDialog1.Title = QStringLiteral("Open");
    // Caption and patterns alternate between bars, with semicolons between patterns. ApplyLanguage
    // does not reach this text, so it stays Russian in both languages.
    OpenDialog1.Filter = QStringLiteral("Допустимые типы|*.txt;*.htm*|Все файлы|*.*");
    OpenDialog1.FilterIndex = 1;
    SaveDialog1.Title = QStringLiteral("Save As");

    // Repeats DesignFont of Unit1.cpp, which is local to that file; a change to one has to be made
    // in both to keep them equal.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    FontDialog1.Font = font;
    FontDialog1.Color = dz::clWindowText;
    ColorDialog1 = dz::clBlack;

    FindDialog1 = new dz::TFindDialog(this);
    FindDialog1->SetOptions(dz::frDown | dz::frHideWholeWord);
    FindDialog1->OnFind = [this](dz::TFindDialog* sender) { FindDialog1Find(sender); };
    ReplaceDialog1 = new dz::TReplaceDialog(this);
    ReplaceDialog1->SetOptions(dz::frDown | dz::frHideWholeWord);
    // Shared with the Find dialog: the handler compares the sender with FindDialog1 and searches
    // down for any other, whatever frDown says here.
    ReplaceDialog1->OnFind = [this](dz::TFindDialog* sender) { FindDialog1Find(sender); };
    // The handler casts its sender to TReplaceDialog unchecked, so only such a dialog may be
    // connected to it.
    ReplaceDialog1->OnReplace = [this](dz::TFindDialog* sender) { ReplaceDialog1Replace(sender); };
}

// The tick refreshes the status line and does nothing else.
void TForm1::Timer1Timer() { UpdateStatusLine(); }

} // namespace padsingle
