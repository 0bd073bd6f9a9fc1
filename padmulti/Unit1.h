#pragma once
// TForm1: the frame window of padmulti. It holds the document windows (TForm4) in its MDI
// client area and the status bar; the menu, the timer and the commands are added to it in
// the Unit1_*.cpp files of their own. Members are grouped by concern, so each group can
// grow without touching the others.

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>

class QMdiArea;
class QSessionManager;
class QStatusBar;
class TForm4;
class TForm1;

// The program's main window, once created.
extern TForm1* Form1;

// The one panel of the status bar. Being the only one, it spans the whole bar, so its
// right-aligned text stands at the bar's right end.
class TStatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);
    // The panel's design width; as the only panel it is stretched beyond it.
    int Width() const { return 500; }
    QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- frame --------------------------------------------------------------------------
    // The frame's own caption; nothing changes it (while a maximised document is active,
    // the title bar shows the document's caption beside it).
    static QString Caption() { return QStringLiteral("Tevrin Zezaze"); }
    QMdiArea* const ClientArea; // the MDI client area holding the document windows
    QStatusBar* const StatusBar1;
    TStatusPanel* const StatusPanel; // StatusBar1's only panel

    // --- document windows ---------------------------------------------------------------
    // Creates a document window; it is shown at once and becomes the active document.
    TForm4* CreateDocument();
    // The frame's active document window, or nullptr when none is open.
    TForm4* ActiveDocument() const;
    // The open document windows, most recently active first.
    QList<TForm4*> Documents() const;

    // --- start-up -----------------------------------------------------------------------
    // The program's arguments, without the program itself; the first names a file to open.
    void SetCommandLine(const QStringList& arguments) { commandLine_ = arguments; }
    // Set once the first activation has set up the first document and the presets.
    bool StartupDone = false;

    // --- event handlers -----------------------------------------------------------------
    void FormActivate();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    // The main window's own close question: writes the presets file.
    void FormCloseQuery();
    // Every document's close question, then the main window's; throws EAbort when one
    // refuses. The close of the frame and a session's end both run it.
    void CloseQuery();
    // The save question of one document, run by its FormCloseQuery.
    void DocumentCloseQuery(TForm4& document);

    // --- status line --------------------------------------------------------------------
    void UpdateStatusLine();

    // --- language -----------------------------------------------------------------------
    // Applies the captions of the current language again (every activation).
    void ApplyLanguage();
    // Applies the stored language with its check marks (start-up, after the presets).
    void ApplyStartupLanguage();

signals:
    // The frame has closed; the program ends.
    void Closed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceOnScreen();
    void RunFirstActivation();
    void CommitData(QSessionManager& manager);
    bool IsOwnInputEvent(QObject* watched, QEvent* event);

    QStringList commandLine_;
    bool startupRunning_ = false;
    bool placed_ = false;
    const QEvent* lastPreviewed_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};
