#pragma once
// The English and Russian captions of both editions, held as data, and the routines that
// apply one table to a form's targets.
//
// A table is an ordered list of rows (target, English text, Russian text), applied in that
// order. Targets are named as the forms name their components:
//   "File1", "Eidt1", "Russian1", ...   a menu item of the main window's MainMenu1;
//   "Form3"                              the About box window's caption;
//   "Form3.StaticText2" ... "...8"       a static text of the About box;
//   "Goto_dialog"                        the go-to-line dialog window's caption;
//   "Goto_dialog.Label1"                 the go-to-line dialog's label.
// Texts are UTF-8 and carry no access-key marker.
//
// This library knows no widgets: a form hands the routines a TTextTargets that sets the
// caption of a named target on its own objects (shared/LanguageTargets.h does so for a main
// menu, the About box and the go-to-line dialog; either edition's main window uses it).

#include <string>
#include <vector>

namespace dz {

enum class TEdition {
    Padmulti,  // "Dadodez v1.1": multi-document, go-to dialog and About caption translated
    Padsingle, // "Dadodez v1.0": no rows for the go-to dialog nor the About box's caption
};

// The version each edition shows (About box, --version): "1.1" for padmulti, "1.0" for
// padsingle.
const char* EditionVersion(TEdition edition);

struct TTextRow {
    const char* Target;
    const char* English;
    const char* Russian;
};

// The edition's table, in table order.
const std::vector<TTextRow>& LanguageTable(TEdition edition);

// What a table is applied to.
class TTextTargets {
public:
    virtual ~TTextTargets() = default;
    // Sets the caption of target (a name as above) to text (UTF-8).
    virtual void SetCaption(const std::string& target, const std::string& text) = 0;
};

// Set every target of the edition's English (Russian) table, in table order. They change
// neither the language setting nor any check mark.
void ApplyEnglishTexts(TEdition edition, TTextTargets& targets);
void ApplyRussianTexts(TEdition edition, TTextTargets& targets);

// The language setting's values that select a table, compared whole and case-sensitively;
// any other value selects none.
constexpr const char* EnglishLanguage = "english";
constexpr const char* RussianLanguage = "russian";

} // namespace dz
