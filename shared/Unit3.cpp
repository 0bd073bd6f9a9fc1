#include "shared/Unit3.h"

#include "platform/app/Application.h"
#include "platform/base/Colors.h"
#include "platform/app/Locale.h"
#include "platform/app/MemoryStatus.h"
#include "platform/app/WindowPlace.h"
#include "resources/AboutLogo.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace dz {

TForm3* Form3 = nullptr;

namespace {
constexpr TColor clOlive = 0x008080;
constexpr TColor clBlue = 0xFF0000;
constexpr QSize MultiClientSize(451, 291);
constexpr QSize SingleOuterSize(459, 318);
constexpr QPoint SinglePlace(174, 165);
constexpr int LabelGap = 6; // between a static text that grew and the figure beside it

QFont FormFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

QLabel* MakeText(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}
} // namespace

QString TotalMemoryText(uint64_t totalBytes, const QLocale& locale) {
    // Kilobytes rounded half up, without going through a 32-bit (or floating) figure.
    const uint64_t kilobytes = totalBytes / 1024 + (totalBytes % 1024 >= 512 ? 1 : 0);
    return FormatThousands(kilobytes, locale) + QStringLiteral(" KB");
}

QString MemoryLoadText(int percent) { return QString::number(percent) + QStringLiteral(" %"); }

TForm3::TForm3(TEdition edition, QWidget* parent) : QDialog(parent), Edition(edition) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("About"));
    setModal(false);
    setFont(FormFont());
    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, ColorToQColor(clBtnFace));
    setPalette(face);
    if (Edition == TEdition::Padmulti) {
        // A dialog frame: caption and close box, no resizing.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFixedSize(MultiClientSize);
    } else {
        // An ordinary resizable frame, on a dialog's type: window managers keep only such a
        // window with the one it belongs to (an ordinary window gets no WM_TRANSIENT_FOR on X11).
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        resize(SingleOuterSize);
        move(SinglePlace);
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 4, 95, 105);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(AboutLogo());

    StaticText1 = MakeText(this, "StaticText1", QStringLiteral("Tevrin Company"), {120, 2, 305, 56});
    QFont company(QStringLiteral("Times New Roman"));
    company.setPixelSize(45);
    company.setBold(true);
    company.setItalic(true);
    StaticText1->setFont(company);
    QPalette olive = StaticText1->palette();
    olive.setColor(QPalette::WindowText, ColorToQColor(clOlive));
    StaticText1->setPalette(olive);

    const QString version = QString::fromLatin1(EditionVersion(Edition));
    StaticText2 = MakeText(this, "StaticText2", QStringLiteral("Dadodez v") + version,
                           {152, 64, 175, 40});
    // Any face with Cyrillic letters serves ("в1.1" in Russian): font fallback finds one.
    QFont product(QStringLiteral("Times New Roman"));
    product.setPixelSize(32);
    StaticText2->setFont(product);
    QPalette blue = StaticText2->palette();
    blue.setColor(QPalette::WindowText, ColorToQColor(clBlue));
    StaticText2->setPalette(blue);

    StaticText3 = MakeText(this, "StaticText3", QStringLiteral("Tevrin Dadodez"), {88, 128, 73, 17});
    StaticText4 = MakeText(this, "StaticText4", QStringLiteral("Version ") + version,
                           {88, 144, 57, 17});
    const TTextRow* author = nullptr;
    const TTextRow* copyright = nullptr;
    for (const TTextRow& row : LanguageTable(Edition)) {
        if (QLatin1String(row.Target) == QLatin1String("Form3.StaticText5"))
            author = &row;
        if (QLatin1String(row.Target) == QLatin1String("Form3.StaticText6"))
            copyright = &row;
    }
    StaticText5 = MakeText(this, "StaticText5", author ? QString::fromUtf8(author->English) : QString(), {88, 160, 163, 17});
    StaticText6 = MakeText(this, "StaticText6", copyright ? QString::fromUtf8(copyright->English) : QString(),
                           {88, 176, 234, 17});
    StaticText7 = MakeText(this, "StaticText7", QStringLiteral("Total memory:"), {86, 200, 70, 17});
    StaticText8 = MakeText(this, "StaticText8", QStringLiteral("Memory load:"), {86, 218, 67, 17});
    Label1 = MakeText(this, "Label1", QString(), {198, 200, 32, 13});
    Label2 = MakeText(this, "Label2", QString(), {198, 218, 32, 13});

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(274, 226, 75, 25);
    // Enter presses OK wherever the focus is; it is the only control that takes the focus.
    Button1->setDefault(true);
    Button1->setFocus();
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));

    FormCreate();
    FitTexts();
    Form3 = this;
}

TForm3::~TForm3() {
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::FormCreate() {
    const TMemoryStatus status = GlobalMemoryStatus();
    Label1->setText(TotalMemoryText(status.TotalPhys, QLocale::system()));
    Label2->setText(MemoryLoadText(status.MemoryLoad));
}

void TForm3::Button1Click() { hide(); }

QLabel* TForm3::StaticText(int number) const {
    QLabel* const texts[] = {StaticText1, StaticText2, StaticText3, StaticText4,
                             StaticText5, StaticText6, StaticText7, StaticText8};
    return number >= 1 && number <= 8 ? texts[number - 1] : nullptr;
}

void TForm3::SetStaticText(int number, const QString& text) {
    if (QLabel* label = StaticText(number)) {
        label->setText(text);
        FitTexts();
    }
}

void TForm3::FitTexts() {
    // Static texts and labels size themselves to their text, so a substituted face that is
    // wider than the design one, or a longer translation, never cuts a text; the figures
    // move right when a label beside them grew into their place.
    for (QLabel* label : {StaticText1, StaticText2, StaticText3, StaticText4, StaticText5, StaticText6,
                          StaticText7, StaticText8, Label1, Label2})
        label->resize(label->sizeHint());
    const int figures = std::max({198, StaticText7->geometry().right() + 1 + LabelGap,
                                  StaticText8->geometry().right() + 1 + LabelGap});
    Label1->move(figures, Label1->y());
    Label2->move(figures, Label2->y());
    // A figure that grew into OK's rows pushes the button along rather than hiding under it.
    int buttonX = 274;
    for (QLabel* label : {Label1, Label2})
        if (label->y() < Button1->y() + Button1->height() && label->y() + label->height() > Button1->y())
            buttonX = std::max(buttonX, label->geometry().right() + 1 + LabelGap);
    Button1->move(buttonX, Button1->y());
}

void TForm3::PlaceOnScreen() {
    // padsingle's place was given at creation; its outer size needs the frame.
    if (Edition == TEdition::Padsingle)
        SetOuterSize(this, SingleOuterSize);
    else
        CentreOnScreen(this);
}

void TForm3::showEvent(QShowEvent* event) {
    // Centred the first time; afterwards it reopens where the user left it.
    if (!placed_) {
        placed_ = true;
        PlaceOnScreen();
    }
    FitTexts();
    Button1->setFocus();
    QDialog::showEvent(event);
}

bool TForm3::event(QEvent* event) {
    // The frame's margins are known at the first activation: the design's outer size then.
    if (event->type() == QEvent::WindowActivate && !sized_) {
        sized_ = true;
        if (Edition == TEdition::Padsingle)
            PlaceOnScreen();
    }
    return QDialog::event(event);
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // Esc does not close the box; only OK (or Enter, which presses it) and the close box do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace dz
