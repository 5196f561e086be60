#pragma once
// A script value: undefined, null, boolean, number, string or object reference.
// Object references are raw pointers into the garbage-collected heap; values held
// only by C++ locals are safe because collection runs only between top-level scripts.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace yx::avm1 {

class Object;

enum class Type : uint8_t { Undefined, Null, Bool, Number, String, Object };

class Value {
public:
    Value() = default;
    Value(bool b) : type_(Type::Bool), b_(b) {}
    Value(double n) : type_(Type::Number), n_(n) {}
    Value(int n) : type_(Type::Number), n_(n) {}
    Value(unsigned n) : type_(Type::Number), n_(n) {}
    Value(std::string s) : type_(Type::String), s_(std::move(s)) {}
    Value(std::string_view s) : type_(Type::String), s_(s) {}
    Value(const char* s) : type_(Type::String), s_(s) {}
    Value(Object* o);

    static Value null() {
        Value v;
        v.type_ = Type::Null;
        return v;
    }

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNullish() const { return type_ == Type::Undefined || type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isObject() const { return type_ == Type::Object; }
    bool isPrimitive() const { return type_ != Type::Object; }

    bool asBool() const { return b_; }
    double asNumber() const { return n_; }
    const std::string& asString() const { return s_; }
    Object* asObject() const { return type_ == Type::Object ? o_ : nullptr; }

private:
    Type type_ = Type::Undefined;
    union {
        bool b_;
        double n_ = 0;
        Object* o_;
    };
    std::string s_;
};

inline Value::Value(Object* o) : type_(o ? Type::Object : Type::Null), o_(o) {}

} // namespace yx::avm1
