#pragma once
// The failures the programs raise. Handlers simply throw; only the application's guard
// (Application.h) catches them: EAbort silently, everything else in the error box.

#include <stdexcept>
#include <string>

namespace dz {

// Base of every reported failure; the message is UTF-8 and is shown as it stands
// (the error box adds the closing full stop when it is missing).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The silent abort: unwinds a command or a close without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};
[[noreturn]] void Abort();

// Run-time I/O error with its code; the message follows the run time's table.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code) : Exception(MessageFor(code)), ErrorCode(code) {}
    static std::string MessageFor(int code);
    const int ErrorCode;
};

// "Cannot open file "%s". %s" with the full path and the system's error text.
class EFOpenError : public Exception {
public:
    EFOpenError(const std::string& path, const std::string& systemText);
};

// "Cannot create file "%s". %s" with the full path and the system's error text.
class EFCreateError : public Exception {
public:
    EFCreateError(const std::string& path, const std::string& systemText);
};

// "Stream write error": a write stopped short (disk full and the like).
class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
    // The same, followed by what the user needs to know about the outcome.
    explicit EWriteError(const std::string& detail) : Exception("Stream write error. " + detail) {}
};

// "Stream read error": a read stopped short.
class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
};

// The run time's conversion error, e.g. "'12a' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
    static EConvertError InvalidInteger(const std::string& text);
};

// The edit control cannot hold the text it was given.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// Printer failures (no printer, printing in progress, the device refusing a job).
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// The system's text for an errno value, as the platform's error messages quote it.
std::string SystemErrorText(int errnoValue);

// The run-time I/O error code for an errno value (ENOENT -> 2, EACCES -> 5, ...).
int IoErrorCodeFromErrno(int errnoValue);

} // namespace dz
