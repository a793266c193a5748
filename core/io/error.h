// Errors and results of the core: no exception leaves a core function.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvatel {

// What the user needs to be told differs by kind: an access error and a full
// disk have messages of their own, everything else is reported by its reason.
enum class ErrorKind {
    Access,    // permission, read-only file system, a running program's file, busy
    DiskFull,  // no space left, quota exceeded
    Other,
};

// Which side of a command's work failed: reading what it works from, or
// writing what it makes or changes (a file read only to be rewritten counts
// as written). None for the tool's own refusals.
enum class Side { None, Read, Write };

struct Error {
    ErrorKind kind = ErrorKind::Other;
    std::string path;    // the file concerned, may be empty
    std::string reason;  // the system's reason or the tool's own explanation
    int code = 0;        // errno, or the Win32 code on Windows; 0 for the tool's own errors
    Side side = Side::None;

    Error() = default;
    Error(ErrorKind errorKind, std::string errorPath, std::string errorReason, int errorCode = 0,
          Side errorSide = Side::None)
        : kind(errorKind),
          path(std::move(errorPath)),
          reason(std::move(errorReason)),
          code(errorCode),
          side(errorSide) {}

    // "PATH: REASON", one line.
    std::string describe() const;
    // The same error, counted on the writing side.
    Error writing() const;

    // An error from an errno value, classified by kind.
    static Error fromErrno(int err, std::string path, Side side = Side::None);
    static Error other(std::string path, std::string reason, Side side = Side::None) {
        return Error{ErrorKind::Other, std::move(path), std::move(reason), 0, side};
    }
};

// A value or the error that prevented it.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

// Success or the error that stopped the work.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

}  // namespace corvatel

// Returns the error of a Status or Result expression from the enclosing function.
#define CORVATEL_TRY(expr)                                     \
    do {                                                       \
        auto&& corvatel_try_ = (expr);                         \
        if (!corvatel_try_.ok()) return corvatel_try_.error(); \
    } while (false)
