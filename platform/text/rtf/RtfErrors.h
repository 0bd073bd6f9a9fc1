#pragma once
// The rich text area's stream failures, with the texts the programs show.

#include "platform/base/Errors.h"

namespace dz {

// The content could be read neither as RTF nor as plain text.
class ELoadStreamError : public Exception {
public:
    ELoadStreamError() : Exception("Failed to Load Stream") {}
};

// The document could not be written out as RTF.
class ESaveStreamError : public Exception {
public:
    ESaveStreamError() : Exception("Failed to Save Stream") {}
};

} // namespace dz
