// TForm1: Help > About.

#include "padsingle/Unit1.h"

#include "shared/Unit3.h"

namespace padsingle {

void TForm1::About1Click() {
    // Not modal: the user goes on working while the box is open.
    if (!dz::Form3)
        return;
    dz::Form3->show();
    dz::Form3->raise();
    dz::Form3->activateWindow();
}

} // namespace padsingle
