#pragma once
// TForm5: the full-screen view of the active document. Created hidden at start-up and
// shown by its command.

#include <QWidget>

class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;
};

// The program's full-screen view, once created.
extern TForm5* Form5;
