// TForm1: Undo, the clipboard commands, Select all, Find, Replace and Go to. Each acts on the
// document that is active at the moment of the command or of the dialog button's press.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "platform/text/edit/TMemo.h"
#include "shared/Beep.h"
#include "shared/FindDialogs.h"
#include "shared/Search.h"
#include "shared/Unit2.h"

namespace {

dz::TMemo* ActiveMemo(const TForm1& form) {
    TForm4* document = form.ActiveDocument();
    return document ? document->Memo1 : nullptr;
}

} // namespace

void TForm1::Undo1Click() {
    if (dz::TMemo* memo = ActiveMemo(*this); memo && memo->HandleAllocated())
        memo->Undo();
}

void TForm1::Cut1Click() {
    if (dz::TMemo* memo = ActiveMemo(*this))
        memo->CutToClipboard();
}

void TForm1::Copy1Click() {
    if (dz::TMemo* memo = ActiveMemo(*this))
        memo->CopyToClipboard();
}

void TForm1::Paste1Click() {
    if (dz::TMemo* memo = ActiveMemo(*this))
        memo->PasteFromClipboard();
}

void TForm1::Selectall1Click() {
    if (dz::TMemo* memo = ActiveMemo(*this))
        memo->SelectAll();
}

void TForm1::Find1Click() { FindDialog1->Execute(); }

void TForm1::Replace1Click() { ReplaceDialog1->Execute(); }

void TForm1::Goto1Click() {
    if (!dz::Goto_dialog)
        return;
    // Ok looks the document up at its own press.
    dz::Goto_dialog->Target = [this]() -> dz::TCustomMemo* { return ActiveMemo(*this); };
    // Shown as a form is shown: made visible and brought to the front (and kept above the
    // frame while shown); its field keeps its text.
    dz::ShowAbove(dz::Goto_dialog, this); // modeless, kept above the frame
}

void TForm1::FindDialog1Find(dz::TFindDialog* Sender) {
    dz::TMemo* memo = ActiveMemo(*this);
    if (!memo)
        return;
    const dz::TFindOptions options = Sender->Options();
    // The Replace dialog has no direction: it always searches down.
    const bool down = Sender == FindDialog1 ? (options & dz::frDown) != 0 : true;
    if (!dz::FindNext(*memo, Sender->FindText().toStdU16String(), {(options & dz::frMatchCase) != 0, down}))
        dz::MessageBeep();
}

void TForm1::ReplaceDialog1Replace(dz::TFindDialog* Sender) {
    dz::TMemo* memo = ActiveMemo(*this);
    if (!memo)
        return;
    auto* dialog = static_cast<dz::TReplaceDialog*>(Sender);
    const std::u16string what = dialog->FindText().toStdU16String();
    const std::u16string with = dialog->ReplaceText().toStdU16String();
    const bool matchCase = (dialog->Options() & dz::frMatchCase) != 0;
    const dz::ReplaceOutcome outcome = (dialog->Options() & dz::frReplaceAll)
                                           ? dz::ReplaceAll(*memo, what, with, matchCase)
                                           : dz::Replace(*memo, what, with, matchCase);
    if (outcome.Beep)
        dz::MessageBeep();
}
