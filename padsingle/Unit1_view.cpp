// TForm1: Font, Word wrap, Status bar, Background and Text color, and the stored appearance
// given to memo1 at creation. Each command keeps Presets up to date; the presets file is
// written when the window closes.

#include "padsingle/Unit1.h"

#include "platform/base/TextCodec.h"
#include "platform/text/rich/TRichEdit.h"
#include "presets/Presets.h"

#include <QStatusBar>
#include <algorithm>

namespace padsingle {

namespace {

// Face names longer than this are cut, as the platform's font requests cut them.
constexpr int MaxFaceNameLength = 31;
// A hand-edited presets file may ask for any size; beyond this no text is readable anyway.
constexpr int MaxFontPointSize = 1000;

QString FaceName(const std::string& bytes) {
    QString name = QString::fromStdU16String(dz::DecodeText(bytes).Text);
    if (name.size() > MaxFaceNameLength) {
        int cut = MaxFaceNameLength;
        if (name.at(cut - 1).isHighSurrogate())
            --cut; // never leave half a character behind
        name.truncate(cut);
    }
    return name;
}

// The font of a dialog or a text area with the stored name, size and pitch; the rest (style,
// character set) as font has it.
QFont WithPresets(QFont font) {
    const dz::TPresets& presets = dz::Presets;
    const QString face = FaceName(presets.FontName);
    if (!face.isEmpty())
        font.setFamily(face);
    // A size of zero or less leaves the platform's size, as a zero font height does.
    if (presets.FontSize > 0)
        font.setPointSize(std::min(presets.FontSize, MaxFontPointSize));
    font.setFixedPitch(presets.FontPitch == dz::TFontPitch::fpFixed);
    return font;
}

} // namespace

void TForm1::ApplyPresets() {
    memo1->SetFontColor(dz::Presets.TextColor);
    memo1->SetColor(dz::Presets.BackColor);
    memo1->SetFont(WithPresets(memo1->Font()));
}

void TForm1::Font1Click() {
    // Every opening starts from the stored name, colour, size and pitch; the style stays as
    // it was last chosen.
    FontDialog1.Font = WithPresets(FontDialog1.Font);
    FontDialog1.Color = dz::Presets.TextColor;
    if (const std::optional<dz::FontChoice> chosen = dz::Dialogs().ChooseFont(this, FontDialog1)) {
        FontDialog1 = *chosen;
        memo1->SetFont(chosen->Font);
        memo1->SetFontColor(chosen->Color);
        const QFont font = memo1->Font();
        dz::TPresets& presets = dz::Presets;
        presets.SetFontSize(font.pointSize() > 0 ? font.pointSize() : presets.FontSize);
        presets.SetFontName(dz::ToUtf8(font.family().toStdU16String()));
        presets.SetTextColor(memo1->FontColor());
        presets.FontPitch = font.fixedPitch() ? dz::TFontPitch::fpFixed : dz::TFontPitch::fpDefault;
    }
    memo1->SetFocus();
}

void TForm1::Wordwrap1Click() { memo1->SetWordWrap(!memo1->WordWrap()); }

void TForm1::Statusbar2Click() {
    // While the bar is hidden the text area fills the window.
    StatusBar1->setVisible(StatusBar1->isHidden());
}

void TForm1::Background1Click() {
    const std::optional<dz::TColor> chosen = dz::Dialogs().ChooseColor(this, ColorDialog1);
    if (!chosen)
        return;
    ColorDialog1 = *chosen;
    memo1->SetColor(*chosen);
    dz::Presets.SetBackColor(memo1->Color());
}

void TForm1::extcolor1Click() {
    const std::optional<dz::TColor> chosen = dz::Dialogs().ChooseColor(this, ColorDialog1);
    if (!chosen)
        return;
    ColorDialog1 = *chosen;
    memo1->SetFontColor(*chosen);
    dz::Presets.SetTextColor(memo1->FontColor());
}

} // namespace padsingle
