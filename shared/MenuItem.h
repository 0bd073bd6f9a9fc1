#pragma once
// Menu items as the form code uses them: a caption without access key (the menu assigns
// those itself, unique within each menu), a shortcut, an image index into the form's image
// list (-1: no picture), an enabled state and a click handler. Built on QMenuBar, QMenu and
// QAction.

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace dz {

class TMainMenu;

class TMenuItem : public QObject {
    Q_OBJECT
public:
    QString Name() const { return objectName(); }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // The shortcut as the platform stores it: Ctrl (16384), Shift (8192) and Alt (32768)
    // plus the key code; 0 for none.
    int ShortCut() const { return shortCut_; }
    QKeySequence ShortCutKeys() const;
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int GroupIndex = 0;
    std::function<void()> OnClick;

    TMenuItem* Parent() const { return parent_; }
    const QList<TMenuItem*>& Items() const { return items_; }
    // The text shown, with the access key's "&".
    QString ShownText() const;
    // The item's action (for an item with a submenu: the submenu's action).
    QAction* Action() const { return action_; }
    QMenu* Menu() const { return menu_; }

    // Adds an item to this item's submenu.
    TMenuItem* Add(const QString& name, const QString& caption, int shortCut = 0, int imageIndex = -1,
                   std::function<void()> onClick = {});
    // Adds an item that opens a submenu of its own.
    TMenuItem* AddSubmenu(const QString& name, const QString& caption, int imageIndex = -1);

    // What a press of the item or of its shortcut does: OnClick, through the application's
    // guard, when the item and every menu above it are enabled; otherwise nothing.
    void Click();
    bool EffectivelyEnabled() const;

private:
    friend class TMainMenu;
    TMenuItem(TMainMenu& owner, TMenuItem* parent, const QString& name, bool submenu);
    void Append(TMenuItem* item);

    TMainMenu& owner_;
    TMenuItem* parent_;
    QList<TMenuItem*> items_;
    QAction* action_ = nullptr;
    QMenu* menu_ = nullptr;
    QString caption_;
    int shortCut_ = 0;
    int imageIndex_ = -1;
    bool enabled_ = true;
};

class TMainMenu : public QObject {
    Q_OBJECT
public:
    // The menu shows in bar; images come from images (index -> picture).
    TMainMenu(QMenuBar* bar, std::function<QIcon(int)> images);

    QMenuBar* Bar() const { return bar_; }
    const QList<TMenuItem*>& Items() const { return items_; }
    // Adds a top-level menu.
    TMenuItem* AddMenu(const QString& name, const QString& caption);
    // Every item, depth first, in menu order.
    QList<TMenuItem*> AllItems() const;
    TMenuItem* Find(const QString& name) const;

    QIcon Image(int index) const { return images_ ? images_(index) : QIcon(); }
    // Gives the items of one menu level (the bar when parent is nullptr) access keys that
    // differ from each other.
    void AssignAccessKeys(TMenuItem* parent);

private:
    QMenuBar* bar_;
    std::function<QIcon(int)> images_;
    QList<TMenuItem*> items_;
};

// The stored shortcut word of a key sequence (its first key), and back.
int ShortCutWord(const QKeySequence& keys);
QKeySequence ShortCutKeys(int word);

} // namespace dz
