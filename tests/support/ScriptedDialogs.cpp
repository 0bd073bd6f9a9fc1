/*
 * Stands in for the dialogs of a running test: each request is logged in Asked, and those that
 * need an answer take it from the front of a queue for their kind, filled beforehand by the test.
 * An empty queue fails the test and aborts the command that asked. Messages and errors need no
 * answer and are only logged. Errors() marks the error entries as read, and the destructor reports
 * those still unread.
 */
#include "tests/support/ScriptedDialogs.h"

#include "platform/base/Errors.h"
#include "tests/support/TestFailure.h"

namespace dz {

// The dialogs in place are remembered before this object replaces them, so scripted dialogs can
// nest if they are destroyed in reverse order.
ScriptedDialogs::ScriptedDialogs() : previous_(&Dialogs()) { SetDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() {
    SetDialogs(previous_);
    QStringList unread;
    for (const Question& q : Asked)
        if (q.Kind == "error" && !q.Read)
            unread << q.Text;
    if (unread.isEmpty())
        return;
    const QString message = "Error boxes the test never read: " + unread.join(" | ");
    if (test::TestHasFailed())
        qWarning("%s", qPrintable(message)); // the first failure says more
    else
        test::FailTest(message);
}

namespace {
// Abort() must not return: front() on an empty deque is undefined.
template <typename T>
T Next(std::deque<T>& answers, const char* kind, const QString& text) {
    if (answers.empty()) {
        test::FailTest(QStringLiteral("The test did not script the %1 dialog (%2)").arg(QLatin1String(kind), text));
        Abort(); // the command stops as on a cancel; the failure is already recorded
    }
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}
} // namespace

QStringList ScriptedDialogs::Errors() const {
    QStringList texts;
    for (const Question& q : Asked)
        if (q.Kind == "error") {
            // Read changes even through a const entry, so a const call here settles what the
            // destructor checks.
            q.Read = true;
            texts << q.Text;
        }
    return texts;
}

QStringList ScriptedDialogs::Messages() const {
    QStringList texts;
    for (const Question& q : Asked)
        if (q.Kind == "message")
            texts << q.Text;
    return texts;
}

std::optional<QString> ScriptedDialogs::OpenFile(QWidget*, const FileDialogOptions& options) {
    // Logged before the answer is taken, so a request with no scripted answer still shows in
    // Asked.
    Asked.push_back({"open", options.Title, options.Filter});
    return Next(OpenAnswers, "open", options.Filter);
}

std::optional<QString> ScriptedDialogs::SaveFile(QWidget*, const FileDialogOptions& options) {
    Asked.push_back({"save", options.Title, options.Filter});
    return Next(SaveAnswers, "save", options.Filter);
}

std::optional<FontChoice> ScriptedDialogs::ChooseFont(QWidget*, const FontChoice& initial) {
    Asked.push_back({"font", QString(), initial.Font.family()});
    return Next(FontAnswers, "font", initial.Font.family());
}

std::optional<TColor> ScriptedDialogs::ChooseColor(QWidget*, TColor initial) {
    Asked.push_back({"color", QString(), QString::number(initial)});
    return Next(ColorAnswers, "color", QString::number(initial));
}

TModalResult ScriptedDialogs::Confirm(QWidget*, const QString& text) {
    Asked.push_back({"confirm", QStringLiteral("Confirm"), text});
    return Next(ConfirmAnswers, "confirm", text);
}

int ScriptedDialogs::Choose(QWidget*, const QString& caption, const QString& text, const QStringList&,
                            int defaultButton) {
    // The button captions are neither logged nor compared with the answer, which is returned as
    // scripted.
    Asked.push_back({"choose", caption, text, false, defaultButton});
    return Next(ChooseAnswers, "choose", text);
}

void ScriptedDialogs::ShowMessage(QWidget*, const QString& caption, const QString& text) {
    Asked.push_back({"message", caption, text});
}

void ScriptedDialogs::ShowError(QWidget*, const QString& caption, const QString& text) {
    // Stays unread until Errors() is called; a later error needs another call.
    Asked.push_back({"error", caption, text});
}

bool ScriptedDialogs::Print(QWidget*, QPrinter& printer) {
    Asked.push_back({"print", QString(), QString()});
    // The answer is a callable: it is taken off the queue, then run on the caller's printer, and
    // its result becomes the dialog's.
    return Next(PrintAnswers, "print", QString())(printer);
}

bool ScriptedDialogs::PrinterSetup(QWidget*, QPrinter& printer) {
    Asked.push_back({"printersetup", QString(), QString()});
    return Next(PrinterSetupAnswers, "printersetup", QString())(printer);
}

} // namespace dz
