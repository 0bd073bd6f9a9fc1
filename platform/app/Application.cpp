/*
 * Keeps exceptions thrown by event handlers from escaping into Qt's event loop and turns them into
 * error boxes. Events come in through notify and direct calls through Guard; both pass what they
 * catch to HandleCurrentException, which chooses a message by type for ShowFailure. Around each
 * event notify also keeps a record on a stack of deliveries, where FirstSightInDelivery notes
 * which observers have already acted.
 */
#include "platform/app/Application.h"
#include "platform/app/SlowReadProgress.h"

#include "platform/app/Dialogs.h"
#include "platform/base/Errors.h"

#include <QFileInfo>
#include <QFont>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <vector>

namespace dz {

// Ends a message with one full stop: "Disk full" becomes "Disk full.", while "Disk full." and an
// empty text stay as they are.
std::string ErrorBoxText(const std::string& message) {
    if (message.empty() || message.back() == '.')
        return message;
    return message + '.';
}

namespace {
TApplication* theApplication = nullptr;

// The deliveries in progress, innermost first: a handler may deliver further events.
struct Delivery {
    Delivery* Outer;
    std::vector<const void*> Seen; // observers that have acted on this delivery
};
Delivery* innermostDelivery = nullptr;

// Links a record on the C++ stack into the chain and unlinks it on leaving, even by an exception.
// Scopes must nest strictly, and a copy would restore the chain a second time, so copying is
// deleted.
class DeliveryScope {
public:
    DeliveryScope() : delivery_{innermostDelivery, {}} { innermostDelivery = &delivery_; }
    ~DeliveryScope() { innermostDelivery = delivery_.Outer; }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    Delivery delivery_;
};

void ShowFailure(const std::string& message) {
    QWidget* parent = QApplication::activeWindow();
    QString text = QString::fromStdString(ErrorBoxText(message));
    try {
        Dialogs().ShowError(parent, ApplicationTitle(), text);
    } catch (const std::exception& e) {
        // The error box itself failed: the message must not vanish.
        std::fprintf(stderr, "%s\n(while showing: %s)\n", text.toLocal8Bit().constData(), e.what());
    }
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    theApplication = this;
    InstallFontSubstitutions();
    SetSlowReadRunner(RunSlowReadWithProgress);
}

TApplication::~TApplication() {
    // Only the registered instance clears the pointer and the slow-read runner.
    if (theApplication == this) {
        theApplication = nullptr;
        SetSlowReadRunner({});
    }
}

// Only the error box shows the title: Qt's application display name is left alone, since
// Qt would append it to every window caption.
void TApplication::SetTitle(const QString& title) { title_ = title; }

QString TApplication::Title() const {
    if (!title_.isEmpty())
        return title_;
    return DefaultApplicationTitle(QFileInfo(applicationFilePath()).fileName());
}

// Keeps the part before the first dot and recases it: "myEditor.bin" gives "Myeditor".
QString DefaultApplicationTitle(const QString& fileName) {
    const QString name = fileName.section(QLatin1Char('.'), 0, 0);
    return name.left(1).toUpper() + name.mid(1).toLower();
}

TApplication* Application() { return theApplication; }

QString ApplicationTitle() { return theApplication ? theApplication->Title() : QString(); }

// Call only from within a catch block: the bare throw needs a current exception, and without one
// the program terminates. The first matching clause wins, so bad_alloc must stand before
// std::exception, its base.
void TApplication::HandleCurrentException() {
    try {
        throw;
    } catch (const EAbort&) {
        // The silent abort: the command simply stops.
    } catch (const Exception& e) {
        ShowFailure(e.Message());
    } catch (const std::bad_alloc&) {
        ShowFailure("Out of memory");
    } catch (const std::exception& e) {
        ShowFailure(e.what());
    } catch (...) {
        ShowFailure("Unknown error");
    }
}

// False also follows a silent abort, so it doesn't prove that an error box was shown.
bool TApplication::Guard(const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Declared outside the try, so the record is still in place while the catch block shows its
    // box.
    DeliveryScope delivery;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

// Only the innermost record is searched, so an observer counts as new again in a nested delivery.
// Outside any delivery nothing is remembered and the answer is true.
bool TApplication::FirstSightInDelivery(const void* observer) {
    if (!innermostDelivery)
        return true;
    std::vector<const void*>& seen = innermostDelivery->Seen;
    if (std::find(seen.begin(), seen.end(), observer) != seen.end())
        return false;
    seen.push_back(observer);
    return true;
}

// Qt turns to these substitutes, in the order given, when the requested family isn't installed.
void InstallFontSubstitutions() {
    // Liberation fonts share the metrics of the Windows core fonts; DejaVu is the fallback.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans", "Sans Serif"});
    QFont::insertSubstitutions("MS Shell Dlg", {"Liberation Sans", "DejaVu Sans", "Sans Serif"});
    QFont::insertSubstitutions("MS Shell Dlg 2", {"Liberation Sans", "DejaVu Sans", "Sans Serif"});
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "DejaVu Serif", "Serif"});
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono", "Monospace"});
}

} // namespace dz
