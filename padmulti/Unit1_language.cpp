// TForm1: the English and Russian captions. The tables live in texts/; here they are applied
// to the frame's menu, the About box and the go-to-line dialog, with the check marks of the
// two language items.

#include "padmulti/Unit1.h"

#include "presets/Presets.h"
#include "resources/ImageList.h"
#include "shared/LanguageTargets.h"
#include "shared/MenuItem.h"
#include "shared/Unit2.h"
#include "shared/Unit3.h"

namespace {
constexpr int NoImage = -1;

dz::TFormTextTargets Targets() { return {Form1 ? Form1->MainMenu1 : nullptr, dz::Form3, dz::Goto_dialog}; }
} // namespace

void ApplyEnglishTexts() {
    dz::TFormTextTargets targets = Targets();
    dz::ApplyEnglishTexts(dz::TEdition::Padmulti, targets);
}

void ApplyRussianTexts() {
    dz::TFormTextTargets targets = Targets();
    dz::ApplyRussianTexts(dz::TEdition::Padmulti, targets);
}

void TForm1::ApplyLanguage() {
    if (dz::Presets.Language == dz::RussianLanguage)
        ApplyRussianTexts();
    if (dz::Presets.Language == dz::EnglishLanguage)
        ApplyEnglishTexts();
}

void TForm1::ApplyStartupLanguage() {
    if (dz::Presets.Language == dz::EnglishLanguage) {
        English1->SetImageIndex(dz::CheckImage);
        Russian1->SetImageIndex(NoImage);
        ApplyEnglishTexts();
    } else if (dz::Presets.Language == dz::RussianLanguage) {
        English1->SetImageIndex(NoImage);
        Russian1->SetImageIndex(dz::CheckImage);
        ApplyRussianTexts();
    }
}

void TForm1::English1Click() {
    dz::Presets.SetLanguage(dz::EnglishLanguage);
    ApplyEnglishTexts();
    English1->SetImageIndex(dz::CheckImage);
    Russian1->SetImageIndex(NoImage);
}

void TForm1::Russian1Click() {
    dz::Presets.SetLanguage(dz::RussianLanguage);
    ApplyRussianTexts();
    English1->SetImageIndex(NoImage);
    Russian1->SetImageIndex(dz::CheckImage);
}
