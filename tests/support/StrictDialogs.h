#pragma once
// The dialogs every test starts with: any dialog at all fails the test at once, so a test
// that did not script one neither waits on a real box until its timeout nor has an error
// box swallowed unseen. Tests that expect dialogs install a ScriptedDialogs over it.

#include "platform/app/Dialogs.h"

namespace dz {

class StrictDialogs : public ModalDialogs {
public:
    std::optional<QString> OpenFile(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<QString> SaveFile(QWidget* parent, const FileDialogOptions& options) override;
    std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& initial) override;
    std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) override;
    TModalResult Confirm(QWidget* parent, const QString& text) override;
    int Choose(QWidget* parent, const QString& caption, const QString& text, const QStringList& buttons,
               int defaultButton) override;
    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
    bool PrinterSetup(QWidget* parent, QPrinter& printer) override;
};

} // namespace dz
