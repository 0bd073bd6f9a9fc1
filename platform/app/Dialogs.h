#pragma once
// Every modal question the programs ask goes through ModalDialogs. The programs use the
// real Qt dialogs (the default); tests install doubles that answer from a script, so no
// test ever waits on a modal dialog.

#include "platform/base/Colors.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QPrinter;
class QWidget;

namespace dz {

enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

// A "description|mask|description|mask" filter, as the original platform writes it.
struct FileDialogOptions {
    QString Title;
    QString Filter;
    int FilterIndex = 1; // 1-based, as the original's
    QString InitialDir;
    QString FileName;
};

struct FontChoice {
    QFont Font;
    TColor Color = clWindowText;
};

class ModalDialogs {
public:
    virtual ~ModalDialogs() = default;
    // Full path of the chosen file, or nothing on cancel.
    virtual std::optional<QString> OpenFile(QWidget* parent, const FileDialogOptions& options) = 0;
    virtual std::optional<QString> SaveFile(QWidget* parent, const FileDialogOptions& options) = 0;
    // Font dialog offering the colour too; opens on initial.
    virtual std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& initial) = 0;
    // Colour dialog (basic form), opens on initial; returns a plain RGB value.
    virtual std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) = 0;
    // Yes/No/Cancel question with caption "Confirm" and the question icon; Yes is the default,
    // Esc and the close box answer Cancel.
    virtual TModalResult Confirm(QWidget* parent, const QString& text) = 0;
    // Plain message box: the text, an OK button, no icon, the caption given.
    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The error box of the application's guard.
    virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A question with buttons of its own, the one at defaultButton the default (Enter), the last
    // answering Esc and the close box; returns the index of the button chosen.
    virtual int Choose(QWidget* parent, const QString& caption, const QString& text,
                       const QStringList& buttons, int defaultButton) = 0;
    // The print dialog on printer's settings: the printer ("Print to File" among them), its
    // settings and the number of copies; the whole document only. OK leaves the choices in
    // printer and returns true.
    virtual bool Print(QWidget* parent, QPrinter& printer) = 0;
    // The printer setup dialog on printer's settings: printer, paper and orientation. OK
    // leaves the choices in printer and returns true.
    virtual bool PrinterSetup(QWidget* parent, QPrinter& printer) = 0;
};

// Qt's name filters for a "description|mask|description|mask" filter: masks separated by
// ";" are listed after the description; "*.*" stands for every file; a description
// without a mask lists every file.
QStringList QtNameFilters(const QString& filter);

// The dialogs in use: the real ones unless a test installed others.
ModalDialogs& Dialogs();
// Installs dialogs (not owned); nullptr restores the real ones.
void SetDialogs(ModalDialogs* dialogs);

// Shows a modeless window (a box created without a parent) in front, kept in front of owner's
// window while shown: without a window it belongs to, the window manager would tie it to a
// hidden window of the application, and a click in the main window would bury it. The window
// must be of a dialog's type (Qt::Dialog): X11 window managers are told the window it belongs
// to (WM_TRANSIENT_FOR) only for such windows, never for an ordinary one.
void ShowAbove(QWidget* window, QWidget* owner);

// Real Qt dialogs.
class QtDialogs : public ModalDialogs {
public:
    std::optional<QString> OpenFile(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<QString> SaveFile(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& initial) override;
    std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) override;
    TModalResult Confirm(QWidget* parent, const QString& text) override;
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
    int Choose(QWidget* parent, const QString& caption, const QString& text,
               const QStringList& buttons, int defaultButton) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
    bool PrinterSetup(QWidget* parent, QPrinter& printer) override;
};

} // namespace dz
