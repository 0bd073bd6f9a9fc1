#include "padmulti/Unit1.h"

#include "padmulti/Unit4.h"
#include "padmulti/Unit5.h"
#include "platform/app/Application.h"
#include "platform/app/KeyPreview.h"
#include "platform/app/WindowPlace.h"
#include "platform/text/edit/TMemo.h"
#include "presets/Presets.h"
#include "recovery/DocumentJournal.h"
#include "shared/SaveChecks.h"

#include <QCloseEvent>
#include "platform/files/FileIOPaths.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>

// --- status panel --------------------------------------------------------------------------

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken); // lowered bevel
    setTextFormat(Qt::PlainText);
}

QSize TStatusPanel::sizeHint() const { return {Width(), QLabel::sizeHint().height()}; }

// The frame may be made narrower than the panel's design width; the text is clipped then.
QSize TStatusPanel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// --- frame ---------------------------------------------------------------------------------

TForm1* Form1 = nullptr;

namespace {
constexpr QSize FrameOuterSize(596, 443);
// What the first document window's text area accepts from typing and pasting.
constexpr int FirstDocumentTypingLimit = 9999999;
} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), ClientArea(new QMdiArea), StatusBar1(new QStatusBar),
      StatusPanel(new TStatusPanel) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Caption());
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    resize(FrameOuterSize);

    // The menu bar exists from the start: a maximised document window puts its buttons
    // there and its caption beside the frame's in the title bar.
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    CreateMenu();
    CreateDialogs();

    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(ClientArea);

    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1->addPermanentWidget(StatusPanel, 1);
    setStatusBar(StatusBar1);
    SetUpDocumentSwitching();
    setAcceptDrops(true); // files from a file manager (Unit1_drops.cpp)

    // Key preview: the frame sees key presses and clicks before the control they go to.
    new dz::TKeyPreview(
        this, [this](QKeyEvent* key) { FormKeyDown(key->key(), key->modifiers()); },
        [this](QMouseEvent* mouse) {
            FormMouseDown(mouse->button(), mouse->modifiers(), mapFromGlobal(mouse->globalPosition().toPoint()));
        });
    qApp->installEventFilter(this);

    connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm1::CommitData,
            Qt::DirectConnection);
    Form1 = this;
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        PlaceOnScreen();
        // Start-up does not depend on the window manager handing the frame the focus (some
        // never do for a new window): without an activation it runs once the window is up.
        QTimer::singleShot(0, this, [this] {
            if (!StartupDone && !startupRunning_)
                dz::TApplication::Guard([this] { FormActivate(); });
        });
    }
    QMainWindow::showEvent(event);
}

void TForm1::PlaceOnScreen() {
    // The design size counts the window frame; the frame's margins are known once the
    // window manager has framed the window, so this runs again at the first activation.
    if (isMaximized() || isMinimized() || isFullScreen())
        return;
    dz::SetOuterSize(this, FrameOuterSize);
    const QRect available = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    move(available.x() + (available.width() - FrameOuterSize.width()) / 2,
         available.y() + (available.height() - FrameOuterSize.height()) / 2);
}

// --- document windows ----------------------------------------------------------------------

TForm4* TForm1::CreateDocument() {
    auto* document = new TForm4;
    document->OnCloseQuery = [this](TForm4& closing) { DocumentCloseQuery(closing); };
    if (Recovery) {
        dz::TMemo* memo = document->Memo1;
        document->Journal = new dz::recovery::DocumentJournal(
            Recovery, {[memo] { return memo->TextLength(); }, [memo](int start, int count) { return memo->TextRange(start, count); }},
            memo);
        connect(memo, &dz::TMemo::TextEdited, document->Journal, &dz::recovery::DocumentJournal::Edited);
    }
    document->installEventFilter(documentCloseWatcher_);
    ClientArea->addSubWindow(document);
    // Centred in the client area, or at its corner when the area is smaller. Placed before
    // it is shown: the area shows it maximised at once when the active one is maximised,
    // and a restore then brings it here.
    const QSize client = ClientArea->viewport()->size();
    document->move(std::max(0, (client.width() - document->width()) / 2),
                   std::max(0, (client.height() - document->height()) / 2));
    document->show();
    ClientArea->setActiveSubWindow(document);
    return document;
}

QList<TForm4*> TForm1::Documents() const {
    QList<TForm4*> documents;
    // The area lists them oldest activation first.
    const QList<QMdiSubWindow*> windows = ClientArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto* document = qobject_cast<TForm4*>(*it))
            documents.append(document);
    return documents;
}

TForm4* TForm1::ActiveDocument() const {
    // The current window stays current while a dialog or another top-level window of the
    // program is active, so commands from modeless dialogs reach it too.
    if (auto* document = qobject_cast<TForm4*>(ClientArea->currentSubWindow()))
        return document;
    const QList<TForm4*> documents = Documents();
    return documents.isEmpty() ? nullptr : documents.first();
}

// --- activation and start-up ---------------------------------------------------------------

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        dz::TApplication::Guard([this] { FormActivate(); });
    return QMainWindow::event(event);
}

void TForm1::FormActivate() {
    ApplyLanguage();
    // A box shown during start-up activates the frame again when it closes.
    if (StartupDone || startupRunning_)
        return;
    startupRunning_ = true;
    PlaceOnScreen();
    try {
        RunFirstActivation();
    } catch (...) {
        startupRunning_ = false;
        throw;
    }
    startupRunning_ = false;
}

void TForm1::RunFirstActivation() {
    // A save in place that an earlier run was killed in is finished (or undone) before the
    // file may be read.
    interruptedSaves_ = dz::ReviewInterruptedSaves();
    TForm4* document = CreateDocument();
    document->showMaximized();
    document->FileName = Untitled;
    document->Memo1->SetMaxLength(FirstDocumentTypingLimit);

    // A file that cannot be loaded is reported, and start-up goes on with the empty
    // document: the presets are still read and applied, so the frame is usable as usual.
    bool loaded = true;
    const QString argument = commandLine_.value(0);
    if (!argument.isEmpty()) {
        document->FileName = ExpandFileName(argument); // the argument's bytes, made absolute
        loaded = dz::TApplication::Guard([&] { document->LoadFile(document->FileName); });
        // A file that is there but could not be loaded (too large, unreadable) is not this
        // document's: a Save must not replace it with the empty text. A file that does not
        // exist yet keeps its name, so the first Save creates it.
        if (!loaded && dz::NativePathExists(document->FileName))
            document->FileName = Untitled;
    }
    // A window whose file was not loaded is what a start without it gives, an untitled
    // document; a file that does not exist yet keeps the design caption and its name.
    if (loaded || document->FileName == Untitled)
        document->SetCaption(loaded && !argument.isEmpty() ? DisplayName(document->FileName) : Untitled);
    document->Memo1->SetWordWrap(true);

    if (!dz::TApplication::Guard([] { dz::LoadPresets(); }))
        dz::TakeDefaultsForUnreadPresets();
    ApplyStartupLanguage();
    ApplyPresets(*document);
    document->Memo1->SetModified(false);
    StartupDone = true;
    ReportInterruptedSaves();
    if (document->NotTextFile) // told in the language just read
        dz::ReportNotTextFile(this, document->FileName);

    // Further files on the command line: each in a window of its own, as Open would.
    QStringList further;
    for (const QString& argument : commandLine_.mid(1))
        if (!argument.isEmpty())
            further.append(ExpandFileName(argument));
    OpenDocuments(further);
    // Asked once the frame and its first document are up, never in the middle of start-up.
    if (Recovery)
        QTimer::singleShot(0, this, [this] { dz::TApplication::Guard([this] { OfferRecovery(); }); });
}

// --- input while a session ends ----------------------------------------------------------

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The desktop blocks input while a session it was allowed to end is ending; input means
    // the log-off was cancelled, so the next close asks again.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
        sessionEndAgreed_ = false;
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormKeyDown(int, Qt::KeyboardModifiers) { UpdateStatusLine(); }

void TForm1::FormMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { UpdateStatusLine(); }

// --- close ---------------------------------------------------------------------------------

void TForm1::DocumentCloseQuery(TForm4& document) { AskToSave(document); }

void TForm1::FormCloseQuery() {
    // A presets file that cannot be written is reported, but does not keep the program
    // from ending: the documents have been asked about already, and refusing would leave
    // no way to quit while the file stays unwritable.
    dz::TApplication::Guard([] { dz::SavePresets(); });
}

void TForm1::CloseQuery() {
    // What the full-screen view holds goes back into its document first, so the questions
    // below cover it.
    if (Form5)
        Form5->CloseView();
    // Asking may bring a document to the front, which reorders the area's list.
    QList<QPointer<TForm4>> documents;
    for (TForm4* document : Documents())
        documents.append(document);
    for (const QPointer<TForm4>& document : documents)
        if (document)
            document->FormCloseQuery();
    FormCloseQuery();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A session that may end is ended by closing the windows: its questions were answered.
    if (!sessionEndAgreed_ && !dz::TApplication::Guard([this] { CloseQuery(); })) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

void TForm1::CommitData(QSessionManager& manager) {
    // Without leave to interact nothing can be asked; the presets are still written.
    if (!manager.allowsInteraction()) {
        FormCloseQuery();
        return;
    }
    const bool mayEnd = QuerySessionEnd();
    manager.release();
    if (!mayEnd)
        manager.cancel();
}

bool TForm1::QuerySessionEnd() {
    sessionEndAgreed_ = dz::TApplication::Guard([this] { CloseQuery(); });
    return sessionEndAgreed_;
}
