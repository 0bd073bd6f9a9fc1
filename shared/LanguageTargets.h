#pragma once
// Applies a language table (texts/LanguageTables.h) to a main window's menu, the About box
// and the go-to-line dialog. Each edition's main window builds one over its own MainMenu1
// and the program's single About box and go-to dialog:
//
//   dz::TFormTextTargets targets(MainMenu1, dz::Form3, dz::Goto_dialog);
//   dz::ApplyRussianTexts(dz::TEdition::Padsingle, targets);
//
// A window that does not exist (nullptr) is passed over; a target name that none of them
// knows is a fault in the table and throws std::logic_error.

#include "texts/LanguageTables.h"

namespace dz {

class TGoto_dialog;
class TForm3;
class TMainMenu;

class TFormTextTargets : public TTextTargets {
public:
    TFormTextTargets(TMainMenu* menu, TForm3* about, TGoto_dialog* gotoDialog)
        : menu_(menu), about_(about), goto_(gotoDialog) {}
    void SetCaption(const std::string& target, const std::string& text) override;

private:
    TMainMenu* menu_;
    TForm3* about_;
    TGoto_dialog* goto_;
};

} // namespace dz
