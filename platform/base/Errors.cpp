/*
 * Supplies the message texts and codes behind the exception classes. Constructors and factories
 * set a path, a system text or the rejected input into fixed wording. An errno value can become
 * either a sentence for such a message or a run-time code, which EInOutError words through its own
 * table.
 */
#include "platform/base/Errors.h"

#include <cerrno>
#include <cstring>

namespace dz {

void Abort() { throw EAbort(); }

std::string EInOutError::MessageFor(int code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    // Codes without wording keep their number: 32, which a busy file maps to, reads "I/O error
    // 32".
    default: return "I/O error " + std::to_string(code);
    }
}

EFOpenError::EFOpenError(const std::string& path, const std::string& systemText)
    : Exception("Cannot open file \"" + path + "\". " + systemText) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& systemText)
    : Exception("Cannot create file \"" + path + "\". " + systemText) {}

EConvertError EConvertError::InvalidInteger(const std::string& text) {
    return EConvertError("'" + text + "' is not a valid integer value");
}

std::string SystemErrorText(int errnoValue) {
    // Copied at once, since a later strerror call may overwrite the buffer it returns.
    std::string text = std::strerror(errnoValue);
    // The platform's texts are sentences; the messages that quote them rely on that.
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

int IoErrorCodeFromErrno(int errnoValue) {
    switch (errnoValue) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case ENAMETOOLONG: return 3;
    case EINVAL: return 3;
    case EMFILE: return 4;
    case ENFILE: return 4;
    case EACCES: return 5;
    case EPERM: return 5;
    case EROFS: return 5;
    case EISDIR: return 5;
    case EBUSY: return 32;
    case ETXTBSY: return 32;
    case ENOSPC: return 101;
    case EDQUOT: return 101;
    case EIO: return 31; // a device failure, not "File access denied" (errno 5)
    // An unmapped errno passes through as its own number; zero or a negative value becomes 1, so
    // the result is never zero.
    default: return errnoValue > 0 ? errnoValue : 1;
    }
}

} // namespace dz
