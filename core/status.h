#pragma once
// One failure type for the whole program: an error code and its message text,
// handed back as a value. Handlers decide whether to skip, stop or pass it on.
#include <QString>
#include <optional>
#include <utility>

struct Failure {
    int code = 0;
    QString message;
};

namespace errors {
inline constexpr int InvalidArgument = 5;
inline constexpr int Overflow = 6;
inline constexpr int FileNotFound = 53;
inline constexpr int TooManyFiles = 67;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int NavigateRefused = 440;
}

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Failure f) : failure_(std::move(f)) {}
    static Status fail(int code, QString message) { return Failure{code, std::move(message)}; }
    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure f) : failure_(std::move(f)) {}
    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return value_; }
    T& value() { return value_; }
    const Failure& failure() const { return *failure_; }
    Status status() const { return failure_ ? Status(*failure_) : Status(); }

private:
    T value_{};
    std::optional<Failure> failure_;
};
