// TForm1: Help > About.

#include "padsingle/Unit1.h"

#include "platform/app/Dialogs.h"
#include "shared/Unit3.h"

namespace padsingle {

void TForm1::About1Click() {
    // Not modal: the user goes on working while the box is open.
    if (!dz::Form3)
        return;
    // Kept in front of the window, as the other modeless boxes are.
    dz::ShowAbove(dz::Form3, this);
}

} // namespace padsingle
