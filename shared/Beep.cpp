/*
 * Sends a beep to a replaceable handler, or to the system beep while none is set; the handler is
 * one function object shared by the whole process.
 */
#include "shared/Beep.h"

#include <QApplication>

namespace dz {

namespace {
std::function<void()>& BeepHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void MessageBeep() {
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}

std::function<void()> SetBeepHandler(std::function<void()> handler) {
    std::function<void()> previous = std::move(BeepHandler());
    BeepHandler() = std::move(handler);
    return previous;
}

} // namespace dz
