#pragma once
// Saves in place that a kill or a power cut interrupted, settled at the next start from the
// record the save left in the cache folder (platform/files/KeptCopies.h).

#include <string>
#include <vector>

namespace dz {

// A save in place that was killed, lost power, or failed and could not put the old contents
// back: the file may have held neither the old nor the new contents.
struct InterruptedSave {
    enum Result {
        Finished, // the new contents were written whole from their copy
        Restored, // they could not be; the old contents were put back whole
        Kept,     // neither could be (the file was replaced, removed or changed by another
                  // program since, or cannot be written): the copies stay where Copy and
                  // NewCopy say
    };
    std::string Target;
    std::string Copy;    // Kept: the old contents
    std::string NewCopy; // Kept: the new contents, when the save had kept them
    Result Outcome = Kept;
};
// Run at start: each interrupted save whose file is still what the cut-off write left (the
// first bytes of the new contents, then the rest of the old) is finished from its copy of the
// new contents, or undone from the copy of the old ones where that write fails, and its copies
// removed; saves that completed, or never changed the file, are removed silently; a file that
// holds anything else is another program's doing and is never written over. Returns what was done for each
// save that had left its file neither old nor new; those that could only be kept are
// returned at every start until the file holds the old or the new contents again.
std::vector<InterruptedSave> ReviewInterruptedSaves();

} // namespace dz
