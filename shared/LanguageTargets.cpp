/*
 * Puts a text on the control that a target name stands for: the About box, the Go to dialog or a
 * menu item. Fixed names are tried first and the menu last. A recognised target whose window is
 * absent is passed over, while a name that matches nothing throws std::logic_error.
 */
#include "shared/LanguageTargets.h"

#include "shared/MenuItem.h"
#include "shared/Unit2.h"
#include "shared/Unit3.h"

#include <QLabel>
#include <stdexcept>

namespace dz {

namespace {
constexpr const char AboutPrefix[] = "Form3";
constexpr const char GotoPrefix[] = "Goto_dialog";
constexpr const char StaticTextPrefix[] = "Form3.StaticText";

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
} // namespace

void TFormTextTargets::SetCaption(const std::string& target, const std::string& text) {
    const QString caption = QString::fromStdString(text);
    if (target == AboutPrefix) {
        if (about_)
            about_->SetCaption(caption);
        return;
    }
    if (StartsWith(target, StaticTextPrefix)) {
        // sizeof counts the closing zero, hence the - 1. "Form3.StaticText5" leaves "5" and n = 5;
        // "Form3.StaticText12" leaves two characters, so n = 0 and it throws.
        const std::string number = target.substr(sizeof StaticTextPrefix - 1);
        const int n = number.size() == 1 ? number[0] - '0' : 0;
        if (n < 2 || n > 8)
            throw std::logic_error("no such About box text: " + target);
        if (about_)
            about_->SetStaticText(n, caption);
        return;
    }
    if (target == GotoPrefix) {
        if (goto_)
            goto_->setWindowTitle(caption);
        return;
    }
    if (target == std::string(GotoPrefix) + ".Label1") {
        if (goto_)
            goto_->Label1->setText(caption);
        return;
    }
    if (target.find('.') == std::string::npos && menu_) {
        if (TMenuItem* item = menu_->Find(QString::fromStdString(target))) {
            item->SetCaption(caption);
            return;
        }
    }
    // Without a menu a name with no dot cannot be checked, so it is ignored; with one, a name that
    // Find did not know reaches the throw.
    if (!menu_ && target.find('.') == std::string::npos)
        return;
    throw std::logic_error("no such caption target: " + target);
}

} // namespace dz
