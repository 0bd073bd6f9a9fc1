#pragma once
// TGoto_dialog: the go-to-line dialog. Created hidden at start-up, shown modeless by its
// command, hidden again by every press of Ok; Edit1 keeps its text between uses. Each edition
// has its own design: padmulti's is a fixed dialog centred on the screen, padsingle's an
// ordinary resizable window at its designed place and outer size.

#include "texts/LanguageTables.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dz {

class TCustomMemo;

class TGoto_dialog : public QDialog {
    Q_OBJECT
public:
    explicit TGoto_dialog(TEdition edition = TEdition::Padmulti, QWidget* parent = nullptr);

    const TEdition Edition;
    ~TGoto_dialog() override;

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;

    // Ok: hides the dialog, converts Edit1's text to a line number (a conversion error is
    // raised) and puts the caret of the target text area at the start of that line.
    void Button1Click();

    // The text area Ok acts on, looked up at each press; nullptr when there is none.
    std::function<TCustomMemo*()> Target;
    // Whether "no such line" is told in the current language (and not at all for a language
    // that has no table), or always in English.
    bool MessageFollowsLanguage = true;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitLabel();
    void PlaceOnScreen();
    bool placed_ = false;
    bool sized_ = false;
};

// The program's go-to-line dialog, once created.
extern TGoto_dialog* Goto_dialog;

} // namespace dz
