// TForm1: the English and Russian captions of padsingle's table, applied to its menu and to
// the About box, at every activation and by Format > Language. No item shows a check mark.

#include "padsingle/Unit1.h"

#include "presets/Presets.h"
#include "shared/LanguageTargets.h"
#include "shared/Unit2.h"
#include "shared/Unit3.h"

namespace padsingle {

namespace {
dz::TFormTextTargets Targets(TForm1& form) { return {form.MainMenu1, dz::Form3, dz::Goto_dialog}; }
} // namespace

void TForm1::ApplyLanguage() {
    dz::TFormTextTargets targets = Targets(*this);
    if (dz::Presets.Language == dz::RussianLanguage)
        dz::ApplyRussianTexts(dz::TEdition::Padsingle, targets);
    if (dz::Presets.Language == dz::EnglishLanguage)
        dz::ApplyEnglishTexts(dz::TEdition::Padsingle, targets);
}

void TForm1::English1Click() {
    dz::Presets.SetLanguage(dz::EnglishLanguage);
    dz::TFormTextTargets targets = Targets(*this);
    dz::ApplyEnglishTexts(dz::TEdition::Padsingle, targets);
}

void TForm1::Russian1Click() {
    dz::Presets.SetLanguage(dz::RussianLanguage);
    dz::TFormTextTargets targets = Targets(*this);
    dz::ApplyRussianTexts(dz::TEdition::Padsingle, targets);
}

} // namespace padsingle
