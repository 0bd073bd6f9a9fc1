#pragma once
// Test double for the modal dialogs: answers come from queues and everything asked is
// recorded in Asked. A question the test did not script fails the test at once (and the
// command stops silently, as on a cancel); an error box the test never read through Errors()
// fails it when the double goes away.

#include "platform/app/Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace dz {

class ScriptedDialogs : public ModalDialogs {
public:
    struct Question {
        QString Kind; // "open", "save", "font", "color", "confirm", "message", "error",
                      // "choose", "print", "printersetup"
        QString Caption;
        QString Text;
        mutable bool Read = false; // an error box the test has looked at
        int DefaultButton = -1;    // "choose": the index of the button Enter presses
    };

    ScriptedDialogs();           // installs itself
    ~ScriptedDialogs() override; // restores the dialogs installed before it
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    std::deque<std::optional<QString>> OpenAnswers;
    std::deque<std::optional<QString>> SaveAnswers;
    std::deque<std::optional<FontChoice>> FontAnswers;
    std::deque<std::optional<TColor>> ColorAnswers;
    std::deque<TModalResult> ConfirmAnswers;
    std::deque<int> ChooseAnswers; // the index of the button chosen
    // Print and printer setup: each answer may change the printer's settings as the user
    // would, and returns true for OK, false for Cancel.
    using PrinterAnswer = std::function<bool(QPrinter&)>;
    std::deque<PrinterAnswer> PrintAnswers;
    std::deque<PrinterAnswer> PrinterSetupAnswers;
    std::vector<Question> Asked;

    // The texts of the error boxes shown so far; reading them is what checks them off.
    QStringList Errors() const;
    // The texts of the message boxes shown so far.
    QStringList Messages() const;

    std::optional<QString> OpenFile(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<QString> SaveFile(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& initial) override;
    std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) override;
    TModalResult Confirm(QWidget* parent, const QString& text) override;
    int Choose(QWidget* parent, const QString& caption, const QString& text,
               const QStringList& buttons, int defaultButton) override;
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
    bool PrinterSetup(QWidget* parent, QPrinter& printer) override;

private:
    ModalDialogs* previous_;
};

} // namespace dz
