#include "padsingle/Unit1.h"

#include "platform/files/FileIOPaths.h"
#include "recovery/InterruptedSaves.h"

#include "platform/app/KeyPreview.h"
#include "platform/app/WindowPlace.h"
#include "platform/app/Application.h"
#include "platform/text/rich/TRichEdit.h"
#include "presets/Presets.h"
#include "shared/SaveChecks.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

namespace padsingle {

TForm1* Form1 = nullptr;
const QString Untitled = QStringLiteral("untitled");

QString DisplayName(const QString& path) { return dz::PathForDisplay(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)); }

QString CaptionFor(const QString& fileName) {
    return DisplayName(fileName) + QStringLiteral(" - Tevrin Dadodez");
}

// --- status panel --------------------------------------------------------------------------

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setTextFormat(Qt::PlainText);
}

QSize TStatusPanel::sizeHint() const { return {Width(), QLabel::sizeHint().height()}; }

// The window may be made narrower than the panel's design width; the text is clipped then.
QSize TStatusPanel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// --- window --------------------------------------------------------------------------------

namespace {
constexpr QSize OuterSize(596, 444);
constexpr QPoint OuterPosition(246, 112);

QFont DesignFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

} // namespace

TForm1::TForm1(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), memo1(new dz::TRichEdit), StatusBar1(new QStatusBar),
      StatusPanel(new TStatusPanel), arguments_(arguments) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tevrin Text Pad"));
    setFont(DesignFont());
    resize(OuterSize);

    CreateMenu();
    CreateDialogs();

    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setAccessibleName(QStringLiteral("memo1"));
    memo1->SetFont(DesignFont());
    memo1->SetFontColor(dz::clWindowText);
    setCentralWidget(memo1);

    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1->addPermanentWidget(StatusPanel, 1);
    setStatusBar(StatusBar1);
    SetUpFileDrops();

    // Key preview: the window sees key presses and clicks before the control they go to.
    new dz::TKeyPreview(
        this, [this](QKeyEvent* key) { FormKeyDown(key->key(), key->modifiers()); },
        [this](QMouseEvent* mouse) { PreviewMouseDown(mouse); });
    Form1 = this;
    dz::TApplication::Guard([this] { FormCreate(); });
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate() {
    // A save in place that an earlier run was killed in is finished (or undone) before the
    // file may be read; what was done is told once the window is up, in its language.
    std::vector<dz::InterruptedSave> interrupted = dz::ReviewInterruptedSaves();
    if (!interrupted.empty())
        QTimer::singleShot(0, this, [this, interrupted] {
            dz::TApplication::Guard([&] { dz::ReportInterruptedSaves(this, interrupted); });
        });
    FileName = Untitled;
    const QString argument = arguments_.value(0);
    if (!argument.isEmpty()) {
        FileName = dz::AbsoluteNativePath(argument);
        // A file that is there but cannot be loaded (unreadable, too large) is not this text's:
        // a Save must not replace it with the empty text. A file that does not exist yet
        // keeps its name, so the first Save creates it. Creation goes on either way, so the
        // window is usable and its presets are read.
        if (!dz::TApplication::Guard([this] { LoadDocument(FileName); }) && dz::NativePathExists(FileName))
            FileName = Untitled;
    }
    setWindowTitle(CaptionFor(FileName));
    if (!dz::TApplication::Guard([] { dz::LoadPresets(); }))
        dz::TakeDefaultsForUnreadPresets();
    ApplyPresets();
    memo1->SetModified(false);
}

void TForm1::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        PlaceOnScreen();
    }
    QMainWindow::showEvent(event);
}

void TForm1::PlaceOnScreen() {
    // The design size and place count the window frame, known once the window is framed.
    if (isMaximized() || isMinimized() || isFullScreen())
        return;
    dz::SetOuterSize(this, OuterSize);
    move(OuterPosition);
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        dz::TApplication::Guard([this] { FormActivate(); });
    return QMainWindow::event(event);
}

void TForm1::FormActivate() { ApplyLanguage(); }

// --- key preview ---------------------------------------------------------------------------

void TForm1::PreviewMouseDown(QMouseEvent* mouse) {
    // A press on the text area is its own event; anywhere else the window's.
    const QPoint global = mouse->globalPosition().toPoint();
    QWidget* const area = memo1->viewport();
    if (area->isVisible() && area->rect().contains(area->mapFromGlobal(global)))
        memo1MouseDown(mouse->button(), mouse->modifiers(), memo1->mapFromGlobal(global));
    else
        FormMouseDown(mouse->button(), mouse->modifiers(), mapFromGlobal(global));
}

void TForm1::FormKeyDown(int, Qt::KeyboardModifiers) { UpdateStatusLine(); }

void TForm1::FormMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { UpdateStatusLine(); }

void TForm1::memo1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { UpdateStatusLine(); }

// --- close ---------------------------------------------------------------------------------

void TForm1::FormCloseQuery() {
    if (memo1->Modified())
        AskToSave();
    // A presets file that cannot be written is reported, but does not keep the program from
    // ending: the text has been asked about already, and refusing would leave no way to quit
    // while the file stays unwritable.
    dz::TApplication::Guard([] { dz::SavePresets(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!dz::TApplication::Guard([this] { FormCloseQuery(); })) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

} // namespace padsingle
