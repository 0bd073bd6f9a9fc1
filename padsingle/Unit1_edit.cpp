// TForm1: Undo, the clipboard commands, Select all, Find, Replace and Go to, all on memo1.

#include "padsingle/Unit1.h"

#include "platform/text/rich/TRichEdit.h"
#include "shared/Beep.h"
#include "shared/FindDialogs.h"
#include "shared/Search.h"
#include "shared/Unit2.h"

namespace padsingle {

void TForm1::Undo1Click() { memo1->Undo(); }

void TForm1::Cut1Click() { memo1->CutToClipboard(); }

void TForm1::Copy1Click() { memo1->CopyToClipboard(); }

void TForm1::Paste1Click() { memo1->PasteFromClipboard(); }

void TForm1::Selectall1Click() { memo1->SelectAll(); }

void TForm1::Find1Click() { FindDialog1->Execute(); }

void TForm1::Replace1Click() { ReplaceDialog1->Execute(); }

void TForm1::Goto1Click() {
    if (!dz::Goto_dialog)
        return;
    dz::Goto_dialog->Target = [this]() -> dz::TCustomMemo* { return memo1; };
    // This edition tells "no such line" in English whatever the language.
    dz::Goto_dialog->MessageFollowsLanguage = false;
    dz::ShowAbove(dz::Goto_dialog, this); // modeless, kept above the window
}

void TForm1::FindDialog1Find(dz::TFindDialog* Sender) {
    const dz::TFindOptions options = Sender->Options();
    // The Replace dialog has no direction: it always searches down.
    const bool down = Sender == FindDialog1 ? (options & dz::frDown) != 0 : true;
    if (!dz::FindNext(*memo1, Sender->FindText().toStdU16String(), {(options & dz::frMatchCase) != 0, down}))
        dz::MessageBeep();
}

void TForm1::ReplaceDialog1Replace(dz::TFindDialog* Sender) {
    auto* dialog = static_cast<dz::TReplaceDialog*>(Sender);
    const std::u16string what = dialog->FindText().toStdU16String();
    const std::u16string with = dialog->ReplaceText().toStdU16String();
    const bool matchCase = (dialog->Options() & dz::frMatchCase) != 0;
    const dz::ReplaceOutcome outcome = (dialog->Options() & dz::frReplaceAll)
                                           ? dz::ReplaceAll(*memo1, what, with, matchCase)
                                           : dz::Replace(*memo1, what, with, matchCase);
    if (outcome.Beep)
        dz::MessageBeep();
}

} // namespace padsingle
