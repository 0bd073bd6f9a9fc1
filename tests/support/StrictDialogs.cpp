/*
 * Answers a dialog request by failing the running test with the dialog's kind and text. Questions
 * and messages then leave through Abort(), so no caller goes on with an invented answer; the error
 * box alone returns normally, because it is shown while another exception is being handled.
 */
#include "tests/support/StrictDialogs.h"

#include "platform/base/Errors.h"
#include "tests/support/TestFailure.h"

namespace dz {

namespace {
// Fails the test, then stops the command silently as a cancel would.
[[noreturn]] void Unexpected(const QString& kind, const QString& text) {
    // The failure has to be recorded before Abort(), which leaves by an exception; FailTest
    // returns here when a test is running or failures are captured.
    test::FailTest(QStringLiteral("Unexpected %1 dialog in a test without scripted dialogs: %2").arg(kind, text));
    Abort();
}
} // namespace

std::optional<QString> StrictDialogs::OpenFile(QWidget*, const FileDialogOptions& options) {
    // No return statement is needed: Unexpected is [[noreturn]], so control can't run off the end
    // of a function that owes a result.
    Unexpected("open", options.Title);
}

std::optional<QString> StrictDialogs::SaveFile(QWidget*, const FileDialogOptions& options) {
    Unexpected("save", options.Title);
}

std::optional<FontChoice> StrictDialogs::ChooseFont(QWidget*, const FontChoice& initial) {
    Unexpected("font", initial.Font.family());
}

std::optional<TColor> StrictDialogs::ChooseColor(QWidget*, TColor initial) {
    Unexpected("color", QString::number(initial));
}

TModalResult StrictDialogs::Confirm(QWidget*, const QString& text) { Unexpected("confirm", text); }

int StrictDialogs::Choose(QWidget*, const QString& caption, const QString& text, const QStringList&, int) {
    Unexpected("choose", caption + ": " + text);
}

void StrictDialogs::ShowMessage(QWidget*, const QString& caption, const QString& text) {
    Unexpected("message", caption + ": " + text);
}

bool StrictDialogs::Print(QWidget*, QPrinter&) { Unexpected("print", QString()); }

bool StrictDialogs::PrinterSetup(QWidget*, QPrinter&) { Unexpected("printer setup", QString()); }

void StrictDialogs::ShowError(QWidget*, const QString& caption, const QString& text) {
    // Called by the guard, which must not see another exception: fail and let it go on.
    test::FailTest(QStringLiteral("Unexpected error box in a test without scripted dialogs: %1: %2").arg(caption, text));
}

} // namespace dz
