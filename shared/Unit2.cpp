#include "shared/Unit2.h"

#include "platform/app/Application.h"
#include "platform/text/CustomMemo.h"
#include "platform/app/Dialogs.h"
#include "platform/app/WindowPlace.h"
#include "presets/Presets.h"
#include "shared/GoTo.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace dz {

TGoto_dialog* Goto_dialog = nullptr;

namespace {

// padsingle's design: the outer size (frame included) and place.
constexpr QSize SingleOuterSize(278, 139);
constexpr QPoint SinglePlace(343, 277);

} // namespace

TGoto_dialog::TGoto_dialog(TEdition edition, QWidget* parent) : QDialog(parent), Edition(edition) {
    const bool single = Edition == TEdition::Padsingle;
    setObjectName(QStringLiteral("Goto_dialog"));
    setWindowTitle(QStringLiteral("Go to string"));
    setModal(false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    if (single) {
        // An ordinary resizable border; the outer size is set once the frame is known. A
        // dialog's type all the same: window managers keep only such a window with the one it
        // belongs to (an ordinary window gets no WM_TRANSIENT_FOR on X11).
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        resize(SingleOuterSize);
        move(SinglePlace);
    } else {
        // A dialog border: a caption with the close box only.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFixedSize(236, 112); // the client area; a fixed size gives the dialog border
    }

    Label1 = new QLabel(QStringLiteral("Enter string number"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(single ? 16 : 6, 16, 91, 13);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(96, 56, 75, 25);
    // Not a default button: Enter in Edit1 does not press Ok.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));

    // Created after Button1: the tab order is Button1, then Edit1.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(single ? QRect(120, 8, 137, 21) : QRect(132, 8, 93, 21));
    Label1->setBuddy(Edit1);
    Goto_dialog = this;
}

TGoto_dialog::~TGoto_dialog() {
    if (Goto_dialog == this)
        Goto_dialog = nullptr;
}

void TGoto_dialog::PlaceOnScreen() {
    // padsingle's place was given at creation; its outer size needs the frame.
    if (Edition == TEdition::Padsingle)
        SetOuterSize(this, SingleOuterSize);
    else
        CentreOnScreen(this);
}

void TGoto_dialog::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        PlaceOnScreen();
    }
    FitLabel();
    // The dialog opens with the focus on Ok, not in a field: draw the focus frame at once
    // (the style otherwise waits for a first Tab press), so a keyboard user sees it.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

bool TGoto_dialog::event(QEvent* event) {
    // A caption set while the dialog is shown asks for a new layout.
    if (event->type() == QEvent::LayoutRequest)
        FitLabel();
    // The frame's margins are known at the first activation: the design's outer size then.
    if (event->type() == QEvent::WindowActivate && !sized_) {
        sized_ = true;
        if (Edition == TEdition::Padsingle)
            PlaceOnScreen();
    }
    return QDialog::event(event);
}

void TGoto_dialog::FitLabel() {
    // The substituted face may be wider than the one the form was drawn with: the label
    // grows to show its whole caption, never over Edit1.
    const int room = Edit1->x() - Label1->x() - 2;
    const int wanted = Label1->fontMetrics().horizontalAdvance(Label1->text());
    Label1->resize(std::clamp(wanted, 91, std::max(91, room)), Label1->height());
}

void TGoto_dialog::Button1Click() {
    hide();
    const int n = GoToLineNumber(Edit1->text().toStdString());
    TCustomMemo* memo = Target ? Target() : nullptr;
    if (!memo)
        return;
    if (GoToLine(*memo, n) != GoToOutcome::NoSuchLine)
        return;
    const char* text = MessageFollowsLanguage ? NoSuchLineText(Presets.Language) : NoSuchLineText("english");
    if (text)
        Dialogs().ShowMessage(QApplication::activeWindow(), ApplicationTitle(), QString::fromUtf8(text));
}

} // namespace dz
