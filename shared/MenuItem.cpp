/*
 * Builds a window's menu on Qt's menu bar, menus and actions, and keeps the caption, shortcut word
 * and enabled flag of an item beside its QAction. TMainMenu holds the top-level items and supplies
 * pictures and access keys. A new caption goes through it, because the "&" of one item depends on
 * its neighbours, so the texts of that whole level are written again. Triggering a plain item's
 * action leads to Click, which looks at the chain of menus above before it runs the handler.
 */
#include "shared/MenuItem.h"

#include "platform/app/Application.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace dz {

namespace {
constexpr int scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
} // namespace

// Ctrl+F5 gives 0x4074: 0x70 + 4 for the key, then the Ctrl bit. Only letters, digits and F1 to
// F24 have a code here; another key gives 0, the same as no shortcut, and its modifiers are
// dropped with it.
int ShortCutWord(const QKeySequence& keys) {
    if (keys.isEmpty())
        return 0;
    const QKeyCombination combination = keys[0];
    const int key = combination.key();
    int code = 0;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        code = key; // the same codes as the platform's virtual keys
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        code = 0x70 + (key - Qt::Key_F1);
    else
        return 0;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ShiftModifier)
        code |= scShift;
    if (modifiers & Qt::ControlModifier)
        code |= scCtrl;
    if (modifiers & Qt::AltModifier)
        code |= scAlt;
    return code;
}

QKeySequence ShortCutKeys(int word) {
    // The low byte is the key and the modifiers lie above it: 0x4053 is Ctrl+S. A word of 0
    // matches neither range and gives the empty sequence, which leaves an action without a
    // shortcut.
    const int code = word & 0xFF;
    int key = 0;
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        key = code;
    else if (code >= 0x70 && code <= 0x87)
        key = Qt::Key_F1 + (code - 0x70);
    else
        return {};
    Qt::KeyboardModifiers modifiers;
    if (word & scShift)
        modifiers |= Qt::ShiftModifier;
    if (word & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (word & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

// --- TMenuItem ---------------------------------------------------------------------------

TMenuItem::TMenuItem(TMainMenu& owner, TMenuItem* parent, const QString& name, bool submenu)
    : QObject(parent ? static_cast<QObject*>(parent) : &owner), owner_(owner), parent_(parent) {
    setObjectName(name);
    // A parent must have been created with submenu set: its menu_ becomes the container and is
    // null in a plain item.
    QWidget* container = parent ? static_cast<QWidget*>(parent->menu_) : owner.Bar();
    if (submenu) {
        menu_ = new QMenu(container);
        menu_->setObjectName(name);
        // The submenu's own action stands for the item. It is not connected to Click, so opening
        // the submenu does not run OnClick.
        action_ = menu_->menuAction();
    } else {
        action_ = new QAction(container);
        connect(action_, &QAction::triggered, this, [this] { Click(); });
    }
    action_->setObjectName(name);
    container->addAction(action_);
}

// Without the qualifier the name would find this member, which takes no argument, and not the free
// function.
QKeySequence TMenuItem::ShortCutKeys() const { return dz::ShortCutKeys(shortCut_); }

void TMenuItem::SetCaption(const QString& caption) {
    caption_ = caption;
    owner_.AssignAccessKeys(parent_);
}

QString TMenuItem::ShownText() const { return action_->text(); }

void TMenuItem::SetImageIndex(int index) {
    // -1 is handed to the image function like any other index, so that function has to accept it.
    imageIndex_ = index;
    action_->setIcon(owner_.Image(index));
}

void TMenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    action_->setEnabled(enabled);
}

// Enabled() tells only the item's own flag; this one is also false when a menu further up is
// disabled.
bool TMenuItem::EffectivelyEnabled() const {
    for (const TMenuItem* item = this; item; item = item->parent_)
        if (!item->enabled_)
            return false;
    return true;
}

void TMenuItem::Click() {
    // A shortcut reaches the action even while a menu above it is disabled; it does nothing.
    if (!EffectivelyEnabled() || !OnClick)
        return;
    TApplication::Guard(OnClick);
}

void TMenuItem::Append(TMenuItem* item) { items_.append(item); }

TMenuItem* TMenuItem::Add(const QString& name, const QString& caption, int shortCut, int imageIndex,
                          std::function<void()> onClick) {
    auto* item = new TMenuItem(owner_, this, name, false);
    // Must come before SetCaption: that call sets texts only for items already in the list, so an
    // item appended later would show no text.
    items_.append(item);
    item->shortCut_ = shortCut;
    item->action_->setShortcut(dz::ShortCutKeys(shortCut));
    item->SetImageIndex(imageIndex);
    item->OnClick = std::move(onClick);
    item->SetCaption(caption);
    return item;
}

TMenuItem* TMenuItem::AddSubmenu(const QString& name, const QString& caption, int imageIndex) {
    auto* item = new TMenuItem(owner_, this, name, true);
    items_.append(item);
    item->SetImageIndex(imageIndex);
    item->SetCaption(caption);
    return item;
}

// --- TMainMenu ---------------------------------------------------------------------------

TMainMenu::TMainMenu(QMenuBar* bar, std::function<QIcon(int)> images)
    : QObject(bar), bar_(bar), images_(std::move(images)) {}

TMenuItem* TMainMenu::AddMenu(const QString& name, const QString& caption) {
    auto* item = new TMenuItem(*this, nullptr, name, true);
    items_.append(item);
    item->SetCaption(caption);
    return item;
}

QList<TMenuItem*> TMainMenu::AllItems() const {
    QList<TMenuItem*> all;
    // A std::function and not auto, since the lambda has to name itself to descend into submenus.
    std::function<void(const QList<TMenuItem*>&)> walk = [&](const QList<TMenuItem*>& items) {
        for (TMenuItem* item : items) {
            all.append(item);
            walk(item->Items());
        }
    };
    walk(items_);
    return all;
}

TMenuItem* TMainMenu::Find(const QString& name) const {
    // Builds the full list on every call; where names repeat, the first in menu order is returned.
    for (TMenuItem* item : AllItems())
        if (item->Name() == name)
            return item;
    return nullptr;
}

// Earlier items choose first, each taking its first letter or digit still free, whatever its case:
// "Save", "Save as", "Search" become "&Save", "S&ave as", "S&earch". An item whose characters are
// all taken gets no key. It starts from Caption(), never from the shown text, so it can be
// repeated without piling up ampersands.
void TMainMenu::AssignAccessKeys(TMenuItem* parent) {
    QSet<QChar> taken;
    for (TMenuItem* item : parent ? parent->Items() : items_) {
        QString caption = item->Caption();
        int key = -1;
        for (int i = 0; i < caption.size() && key < 0; ++i) {
            const QChar c = caption.at(i).toUpper();
            if (c.isLetterOrNumber() && !taken.contains(c))
                key = i;
        }
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (key >= 0) {
            taken.insert(item->Caption().at(key).toUpper());
            // Literal ampersands before the key were doubled above.
            const int shift = item->Caption().left(key).count(QLatin1Char('&'));
            // With R taken, "R&D" has its key at 2; one ampersand before it was doubled, so the
            // mark goes in at 3 and gives "R&&&D": a literal ampersand, then D as access key.
            caption.insert(key + shift, QLatin1Char('&'));
        }
        item->action_->setText(caption);
    }
}

} // namespace dz
