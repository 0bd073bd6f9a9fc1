#pragma once
// The application object: its title, and the guard every handler runs through. The guard
// swallows the silent abort (EAbort) and shows any other failure in the error box, with the
// application title as caption; the event loop then goes on.

#include <QApplication>
#include <QString>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace dz {

// The error box text for a message: a full stop is added unless it already ends with one.
std::string ErrorBoxText(const std::string& message);

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The title set, or without one the platform's default: the program file's name up to its
    // first dot, its first letter in upper case and the others in lower case.
    QString Title() const;
    void SetTitle(const QString& title);

    // Runs f; EAbort is swallowed, any other exception is shown in the error box.
    // Returns false when f did not complete.
    static bool Guard(const std::function<void()>& f);

    // Shows the exception in flight (call from inside a catch block) as Guard does.
    static void HandleCurrentException();

    // Every event passes here: an exception escaping a handler lands in the guard.
    bool notify(QObject* receiver, QEvent* event) override;

    // For an event filter that wants to act once per event: true the first time observer
    // asks during the delivery of the event now being delivered. An input event that its
    // receiver ignores is passed on to the parents within one delivery (mouse events as
    // copies), and a new event may reuse a delivered one's address, so neither the address
    // nor the receiver tells a delivery apart. Always true outside a TApplication's delivery.
    static bool FirstSightInDelivery(const void* observer);

private:
    QString title_;
};

// The platform's default title for a program file name ("padsingle" -> "Padsingle").
QString DefaultApplicationTitle(const QString& fileName);

// The running application object (nullptr before it exists).
TApplication* Application();

// Caption of the error box: the application title (empty when there is no TApplication).
QString ApplicationTitle();

// Wraps f so that calling the result runs f through the guard; for signal connections:
//   connect(action, &QAction::triggered, this, Guarded([this] { Open1Click(); }));
// The signal's arguments are passed on when f takes them, and dropped otherwise.
template <typename F>
auto Guarded(F f) {
    return [f = std::move(f)](auto&&... args) {
        if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
            TApplication::Guard([&] { f(std::forward<decltype(args)>(args)...); });
        else
            TApplication::Guard([&] { f(); });
    };
}

// Maps the families the programs ask for ("MS Sans Serif", "Times New Roman", ...) to
// installed metric-compatible faces. TApplication calls it; tests without one may too.
void InstallFontSubstitutions();

} // namespace dz
