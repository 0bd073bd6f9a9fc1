#pragma once
// TForm3: the About box. Created hidden at start-up and shown by its command.

#include <QDialog>

namespace dz {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;
};

// The program's About box, once created.
extern TForm3* Form3;

} // namespace dz
