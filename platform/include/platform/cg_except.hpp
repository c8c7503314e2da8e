// Failures of the IR library.
#pragma once

#include <exception>
#include <string>

#include "platform/cg_pool.hpp"

namespace CG {

// Raised by client_assertion_failed: what() is exactly the message; the
// source name and line of the failed check are kept beside it.
class CG_API AssertionFailure : public std::exception {
public:
    AssertionFailure(char const* file, int line, char const* message)
        : fFile(file ? file : ""), fLine(line), fMessage(message ? message : "") {}
    char const* what() const noexcept override { return fMessage.c_str(); }
    std::string const& file() const { return fFile; }
    int line() const { return fLine; }

private:
    std::string fFile;
    int fLine;
    std::string fMessage;
};

// The IR library's own exception, thrown by pointer.
class CG_API CGIR_Exception {
public:
    explicit CGIR_Exception(char const* message = "") : fMessage(message) {}
    virtual ~CGIR_Exception();
    virtual char const* message() const { return fMessage.c_str(); }

private:
    std::string fMessage;
};

}  // namespace CG

// Reports a failed internal check; never returns.
[[noreturn]] CG_API void client_assertion_failed(char const* file, int line, char const* message);
// The same, for the index checks of growable arrays.
[[noreturn]] CG_API void client_assertion_failed_internal(char const* file, int line, char const* message);
