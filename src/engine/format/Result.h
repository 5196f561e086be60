#pragma once
// Errors as values: the format layer never throws. A Result<T> holds either the parsed value or
// an Error naming what went wrong, the tag code involved (-1 for the container) and the byte
// offset in the uncompressed movie where it was noticed.

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace yx::format {

struct Error {
    std::string message;
    int tagCode = -1;   // -1: not inside a tag (container, header)
    size_t offset = 0;  // byte offset in the uncompressed movie

    std::string describe() const; // "message (tag NAME/code at offset N)"
};

template <class T> class Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

// Success-or-error for operations that produce nothing.
template <> class Result<void> {
public:
    Result() = default;
    Result(Error error) : err_(std::move(error)), ok_(false) {}
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const { return err_; }

private:
    Error err_;
    bool ok_ = true;
};

using Status = Result<void>;

} // namespace yx::format
