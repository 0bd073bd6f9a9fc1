#include "shared/Unit2.h"

namespace dz {

TGoto_dialog* Goto_dialog = nullptr;

TGoto_dialog::TGoto_dialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Goto_dialog"));
    Goto_dialog = this;
}

TGoto_dialog::~TGoto_dialog() {
    if (Goto_dialog == this)
        Goto_dialog = nullptr;
}

} // namespace dz
