#pragma once
// TForm3: the About box. Created hidden at start-up, it takes the machine's memory figures
// once, then; Help > About shows it without making it modal and OK hides it again. Both
// editions share it; the edition chooses the frame, the place and the version texts.

#include "texts/LanguageTables.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QLocale;
class QPushButton;

namespace dz {

// The total memory as Label1 shows it: kilobytes, rounded, grouped in thousands with the
// locale's separator, then " KB" ("524,288 KB"). The full 64-bit figure is used.
QString TotalMemoryText(uint64_t totalBytes, const QLocale& locale);
// The memory load as Label2 shows it: "37 %".
QString MemoryLoadText(int percent);

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(TEdition edition = TEdition::Padmulti, QWidget* parent = nullptr);
    ~TForm3() override;

    const TEdition Edition;

    QLabel* Image1;
    QLabel *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6,
        *StaticText7, *StaticText8;
    QLabel *Label1, *Label2;
    QPushButton* Button1;

    // The static text of the given number (1 to 8), or nullptr.
    QLabel* StaticText(int number) const;
    // Sets a static text; it sizes itself to the text and the controls beside it make room.
    void SetStaticText(int number, const QString& text);
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // Fills Label1 and Label2 from the memory status (run once, at creation).
    void FormCreate();
    // OK: hides the box.
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FitTexts();
    void PlaceOnScreen();
    bool placed_ = false;
    bool sized_ = false;
};

// The program's About box, once created.
extern TForm3* Form3;

} // namespace dz
