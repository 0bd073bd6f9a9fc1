#pragma once
// The window side of a slow read (DocumentFile.h): the work runs on a thread of its own while
// the window's events go on; input waits for the first half second, after which a progress
// window with Cancel comes up (modal, so no other command starts meanwhile). Cancel, or
// closing that window, asks the work to stop.

#include "platform/files/DocumentFile.h"

#include <chrono>

namespace dz {

// How long a read may take before the progress window comes up.
constexpr std::chrono::milliseconds SlowReadGrace{500};

// Runs work so; installed as the slow-read runner by the application object.
void RunSlowReadWithProgress(const SlowWork& work, const QString& label);

// The progress window's texts: Reading with %1 for what is read, and its button's caption.
struct SlowReadTexts {
    QString Reading;
    QString Cancel;
};
// Where the progress window takes its texts from each time it comes up, so they follow the
// program's language; an empty function puts the English ones back.
void SetSlowReadTexts(std::function<SlowReadTexts()> texts);

} // namespace dz
