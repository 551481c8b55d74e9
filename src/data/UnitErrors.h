// The exceptions that file and conversion routines raise. Loaders either let them reach
// their caller or catch them and write a line to the error log.
#pragma once

#include <stdexcept>
#include <string>

// An input or output failure: a file that cannot be opened, read or written.
class EInOutError : public std::runtime_error {
public:
    EInOutError(int code, const std::string& text) : std::runtime_error(text), ErrorCode(code) {}
    int ErrorCode;
};

// A number or value that cannot be converted from its text.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The classic I/O error codes with their texts, so logs read the same on every system.
enum : int {
    ioFileNotFound = 2,
    ioPathNotFound = 3,
    ioAccessDenied = 5,
    ioReadBeyondEnd = 100,
    ioDiskFull = 101,
    ioInvalidFormat = 106,
};

std::string IOErrorText(int code);
[[noreturn]] void RaiseInOutError(int code);
// Raises the I/O error that matches the C library's errno value.
[[noreturn]] void RaiseErrnoError(int errnoValue);
