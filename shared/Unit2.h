#pragma once
// TGoto_dialog: the go-to-line dialog. Created hidden at start-up and shown by its command.

#include <QDialog>

namespace dz {

class TGoto_dialog : public QDialog {
    Q_OBJECT
public:
    explicit TGoto_dialog(QWidget* parent = nullptr);
    ~TGoto_dialog() override;
};

// The program's go-to-line dialog, once created.
extern TGoto_dialog* Goto_dialog;

} // namespace dz
