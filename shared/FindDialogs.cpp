/*
 * Builds the Find and Replace dialogs with one shared layout routine and turns button presses into
 * callbacks. Build makes the common controls, then either the replace field with its two buttons
 * or the direction choice; controls that a dialog lacks stay null, and the shared methods test for
 * that. Press first brings options_ up to date with the controls and then calls the handler, which
 * reads the search through the sender it is given. Cancel only hides the dialog, so the texts stay
 * in their fields.
 */
#include "shared/FindDialogs.h"

#include "platform/app/Application.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dz {

TFindDialog::TFindDialog(QWidget* parent) : TFindDialog(parent, false) {}

TFindDialog::TFindDialog(QWidget* parent, bool replace) : QDialog(parent) { Build(replace); }

void TFindDialog::Build(bool replace) {
    setObjectName(replace ? QStringLiteral("ReplaceDialog1") : QStringLiteral("FindDialog1"));
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setModal(false);
    // CustomizeWindowHint drops the default decorations, so only the title and the close button
    // named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* grid = new QGridLayout(this);
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findWhat_ = new QLineEdit(this);
    findWhat_->setObjectName(QStringLiteral("FindWhat"));
    findWhat_->setMaxLength(FindTextMaxLength);
    findWhat_->setMinimumWidth(200);
    findLabel->setBuddy(findWhat_);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findWhat_, 0, 1);

    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("MatchCase"));

    auto* buttons = new QVBoxLayout;
    findNext_ = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext_->setObjectName(QStringLiteral("FindNext"));
    findNext_->setDefault(true);
    buttons->addWidget(findNext_);
    // The lambda reads OnFind at the click, not now, so the handler may be set or replaced after
    // construction.
    connect(findNext_, &QPushButton::clicked, this, [this] { Press(frFindNext, OnFind); });

    int row = 1;
    if (replace) {
        auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
        auto* replaceWith = new QLineEdit(this);
        replaceWith->setObjectName(QStringLiteral("ReplaceWith"));
        replaceWith->setMaxLength(FindTextMaxLength);
        replaceLabel->setBuddy(replaceWith);
        grid->addWidget(replaceLabel, row, 0);
        grid->addWidget(replaceWith, row, 1);
        ++row;
        replace_ = new QPushButton(QStringLiteral("&Replace"), this);
        replace_->setObjectName(QStringLiteral("Replace"));
        replaceAll_ = new QPushButton(QStringLiteral("Replace &All"), this);
        replaceAll_->setObjectName(QStringLiteral("ReplaceAll"));
        buttons->addWidget(replace_);
        buttons->addWidget(replaceAll_);
        grid->addWidget(matchCase_, row, 0, 1, 2);
    } else {
        auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
        auto* directionLayout = new QHBoxLayout(direction);
        up_ = new QRadioButton(QStringLiteral("&Up"), direction);
        up_->setObjectName(QStringLiteral("Up"));
        down_ = new QRadioButton(QStringLiteral("&Down"), direction);
        down_->setObjectName(QStringLiteral("Down"));
        down_->setChecked(true);
        directionLayout->addWidget(up_);
        directionLayout->addWidget(down_);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(matchCase_, 0, Qt::AlignBottom);
        bottom->addStretch();
        bottom->addWidget(direction);
        grid->addLayout(bottom, row, 0, 1, 2);
    }

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // A push button in a dialog normally becomes the default one while it has the focus. Switched
    // off here, Cancel does not take Enter over from Find Next.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(cancel);
    buttons->addStretch();
    // The button column spans the rows in use: row is 1 for Find and 2 for Replace, which gives 2
    // or 3 rows. The stretch goes to the empty row below them.
    grid->addLayout(buttons, 0, 2, row + 1, 1);
    grid->setRowStretch(row + 1, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Tab goes through the fields first, then the choices, then the buttons.
    QList<QWidget*> order{findWhat_};
    if (replace)
        order << findChild<QLineEdit*>(QStringLiteral("ReplaceWith"));
    order << matchCase_;
    if (up_)
        order << up_ << down_;
    order << findNext_;
    if (replace)
        order << replace_ << replaceAll_;
    order << cancel;
    // setTabOrder links one pair at a time, so the pairs have to be chained: the second widget of
    // one call is the first of the next.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(findWhat_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // textChanged has not fired for the field's empty start, so this call sets the buttons' first
    // state.
    UpdateButtons();
}

// The search buttons are of no use until there is something to search for.
void TFindDialog::UpdateButtons() {
    const bool any = !findWhat_->text().isEmpty();
    for (QPushButton* button : {findNext_, replace_, replaceAll_})
        if (button)
            button->setEnabled(any);
}

QString TFindDialog::FindText() const { return findWhat_->text(); }

void TFindDialog::SetFindText(const QString& text) { findWhat_->setText(text.left(FindTextMaxLength)); }

void TFindDialog::SetOptions(TFindOptions options) {
    // Stored whole, including flags that have no control. The Replace dialog has no direction
    // buttons, so there frDown keeps the value given here through later presses.
    options_ = options;
    matchCase_->setChecked(options & frMatchCase);
    if (down_) {
        down_->setChecked(options & frDown);
        // The two radio buttons exclude each other, and Qt does not let the checked one be
        // unchecked directly. When frDown is clear, it is checking Up here that moves the choice.
        up_->setChecked(!(options & frDown));
    }
}

void TFindDialog::showEvent(QShowEvent* event) {
    // These dialogs are worked from the keyboard: draw the focus frame from the start (the
    // style otherwise waits for a first Tab press, and an access key alone does not count).
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

void TFindDialog::Execute() {
    // Opened anew, the dialog waits for a search text: the field has the focus and its old
    // text is selected, so typing replaces it. Already open, it only comes to the front.
    if (!isVisible()) {
        findWhat_->setFocus(Qt::OtherFocusReason);
        findWhat_->selectAll();
    }
    show();
    raise();
    activateWindow();
}

void TFindDialog::Press(TFindOptions button, const std::function<void(TFindDialog*)>& handler) {
    // Button flags and frMatchCase are cleared so that nothing is left from the press before;
    // other bits, such as frHideWholeWord, pass through. From the initial options, Find Next with
    // Match case and Down checked gives 1 + 2 + 4 + 32 = 39.
    TFindOptions options = options_ & ~(frFindNext | frReplace | frReplaceAll | frMatchCase);
    options |= button;
    if (matchCase_->isChecked())
        options |= frMatchCase;
    if (down_)
        options = down_->isChecked() ? options | frDown : options & ~frDown;
    // Stored before the call, because the handler sees the new flags only through Options().
    options_ = options;
    if (handler)
        TApplication::Guard([&] { handler(this); });
}

TReplaceDialog::TReplaceDialog(QWidget* parent) : TFindDialog(parent, true) {
    // The base constructor has already run Build, so the field exists and is found by its object
    // name. The name must stay the same in both places, or this pointer is null. Find Next is
    // connected in Build; only the two replace buttons are left to connect.
    replaceWith_ = findChild<QLineEdit*>(QStringLiteral("ReplaceWith"));
    connect(replace_, &QPushButton::clicked, this, [this] { Press(frReplace, OnReplace); });
    connect(replaceAll_, &QPushButton::clicked, this, [this] { Press(frReplaceAll, OnReplace); });
}

QString TReplaceDialog::ReplaceText() const { return replaceWith_->text(); }

void TReplaceDialog::SetReplaceText(const QString& text) {
    replaceWith_->setText(text.left(FindTextMaxLength));
}

} // namespace dz
