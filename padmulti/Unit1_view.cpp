// TForm1: the appearance commands (Font, Text color, Background, Word wrap), the status
// bar's toggle and the full-screen view's command. Font and the colours act on every
// document window at once and record what they set in the presets.

#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "padmulti/Unit5.h"
#include "platform/text/edit/TMemo.h"
#include "presets/Presets.h"
#include "resources/ImageList.h"
#include "shared/MenuItem.h"

#include <QStatusBar>
#include <cmath>

namespace {

constexpr int NoImage = -1;

// The size in points of a font given either way: the dialog's first font is given by its
// pixel height, as the platform's font records are.
int PointSize(const QFont& font, const QWidget& shownOn) {
    if (font.pointSize() > 0)
        return font.pointSize();
    if (font.pixelSize() > 0)
        return static_cast<int>(std::lround(font.pixelSize() * 72.0 / shownOn.logicalDpiY()));
    return 0;
}

} // namespace

void TForm1::Font1Click() {
    if (Documents().isEmpty())
        return;
    if (const std::optional<dz::FontChoice> chosen = dz::Dialogs().ChooseFont(this, FontDialog1)) {
        FontDialog1 = *chosen;
        dz::TPresets& presets = dz::Presets;
        for (TForm4* document : Documents()) {
            dz::TMemo& memo = *document->Memo1;
            memo.SetFont(chosen->Font);
            memo.SetFontColor(chosen->Color);
            presets.SetFontSize(PointSize(memo.Font(), memo));
            // The name as chosen, even when this machine stands another face in for it, so
            // the presets file keeps what the user asked for.
            presets.SetFontName(memo.Font().family().toStdString());
            presets.SetTextColor(memo.FontColor());
            // The dialog never sets a pitch of its own.
            presets.FontPitch = dz::TFontPitch::fpDefault;
        }
    }
    // Confirmed or not, typing goes on in the document.
    if (TForm4* active = ActiveDocument())
        active->Memo1->SetFocus();
}

void TForm1::extcolor1Click() {
    if (Documents().isEmpty())
        return;
    const std::optional<dz::TColor> chosen = dz::Dialogs().ChooseColor(this, ColorDialog1);
    if (!chosen)
        return;
    ColorDialog1 = *chosen;
    for (TForm4* document : Documents())
        document->Memo1->SetFontColor(*chosen);
    dz::Presets.SetTextColor(ActiveDocument()->Memo1->FontColor());
}

void TForm1::Background1Click() {
    if (Documents().isEmpty())
        return;
    const std::optional<dz::TColor> chosen = dz::Dialogs().ChooseColor(this, ColorDialog1);
    if (!chosen)
        return;
    ColorDialog1 = *chosen;
    for (TForm4* document : Documents()) {
        document->Memo1->SetColor(*chosen);
        dz::Presets.SetBackColor(document->Memo1->Color());
    }
}

void TForm1::Wordwrap1Click() {
    TForm4* active = ActiveDocument();
    if (!active)
        return;
    // Every window takes the opposite of the active one's state, whatever the others show.
    const bool wrap = !active->Memo1->WordWrap();
    for (TForm4* document : Documents()) {
        document->Memo1->SetWordWrap(wrap);
        Wordwrap1->SetImageIndex(wrap ? dz::CheckImage : NoImage);
    }
}

void TForm1::Statusbar2Click() {
    const bool show = StatusBar1->isHidden();
    StatusBar1->setVisible(show);
    Statusbar2->SetImageIndex(show ? dz::CheckImage : NoImage);
}

void TForm1::Fullscreen1Click() {
    if (!Form5)
        return;
    // Pressed again while the view is shown, it is the way out, as Esc is.
    if (Form5->isVisible()) {
        Form5->CloseView();
        return;
    }
    if (TForm4* active = ActiveDocument())
        Form5->ShowDocument(*active);
}
