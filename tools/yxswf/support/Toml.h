#pragma once
// A small TOML reader, enough for conformance case files: key/value pairs, [table] and
// [[array-of-tables]] headers, basic and literal strings, numbers, booleans, arrays and
// inline tables, comments. Dotted keys and dates are not supported.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yxswf {

struct TomlValue {
    enum class Type { None, String, Number, Bool, Array, Table } type = Type::None;
    std::string string;
    double number = 0;
    bool boolean = false;
    std::vector<TomlValue> array;
    std::vector<std::pair<std::string, TomlValue>> table;

    // Defined in Toml.cpp: implicit ones would instantiate the pair above while TomlValue is
    // still incomplete, which clang rejects.
    TomlValue();
    TomlValue(const TomlValue&);
    TomlValue(TomlValue&&) noexcept;
    TomlValue& operator=(const TomlValue&);
    TomlValue& operator=(TomlValue&&) noexcept;
    ~TomlValue();

    const TomlValue* get(std::string_view key) const; // tables only
    TomlValue* getMutable(std::string_view key);
    bool isString() const { return type == Type::String; }
    bool isNumber() const { return type == Type::Number; }

    // Conveniences that fall back when the key is missing or has another type.
    std::string str(std::string_view key, std::string fallback = {}) const;
    double num(std::string_view key, double fallback) const;
    bool flag(std::string_view key, bool fallback) const;
};

struct TomlResult {
    TomlValue root; // a table
    std::string error; // empty on success: "line N: what went wrong"
    bool ok() const { return error.empty(); }
};

TomlResult parseToml(std::string_view text);

} // namespace yxswf
