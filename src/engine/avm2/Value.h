#pragma once
// The machine's values and the garbage-collected cells they point to. Every heap thing
// (strings, objects, scopes) is a Cell owned by the Heap; a Value is a small tagged union.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yx::avm2 {

class Heap;
class Object;

// A garbage-collected thing. trace() marks what the cell refers to.
class Cell {
public:
    virtual ~Cell() = default;
    virtual void trace(Heap& heap) {}
    // Bytes of text the cell holds (strings), which the heap keeps a count of.
    virtual size_t textBytes() const { return 0; }
    bool marked = false;
};

// Strings are immutable UTF-16 text, as ActionScript indexes them.
class String final : public Cell {
public:
    explicit String(std::u16string s) : text(std::move(s)) {}
    size_t textBytes() const override { return text.size() * sizeof(char16_t); }
    const std::u16string text;
};

enum class Kind : uint8_t { Undefined, Null, Boolean, Int, UInt, Number, String, Object };

class Value {
public:
    Value() : kind_(Kind::Undefined), i_(0) {}
    static Value undefined() { return Value(); }
    static Value null() { Value v; v.kind_ = Kind::Null; return v; }
    static Value boolean(bool b) { Value v; v.kind_ = Kind::Boolean; v.b_ = b; return v; }
    static Value integer(int32_t i) { Value v; v.kind_ = Kind::Int; v.i_ = i; return v; }
    static Value uinteger(uint32_t u) { Value v; v.kind_ = Kind::UInt; v.u_ = u; return v; }
    static Value number(double d) { Value v; v.kind_ = Kind::Number; v.d_ = d; return v; }
    // Integral doubles that fit an int are kept as int (the machine's own representation).
    static Value numberOrInt(double d);
    static Value string(String* s) { Value v; v.kind_ = Kind::String; v.s_ = s; return v; }
    static Value object(Object* o);

    Kind kind() const { return kind_; }
    bool isUndefined() const { return kind_ == Kind::Undefined; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNullish() const { return kind_ <= Kind::Null; }
    bool isBoolean() const { return kind_ == Kind::Boolean; }
    bool isInt() const { return kind_ == Kind::Int; }
    bool isUInt() const { return kind_ == Kind::UInt; }
    bool isDouble() const { return kind_ == Kind::Number; }
    bool isNumeric() const { return kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Number; }
    bool isString() const { return kind_ == Kind::String; }
    bool isObject() const { return kind_ == Kind::Object; }
    bool isPrimitive() const { return kind_ != Kind::Object; }

    bool asBool() const { return b_; }
    int32_t asInt() const { return i_; }
    uint32_t asUInt() const { return u_; }
    double asDouble() const { return d_; }
    String* asString() const { return s_; }
    Object* asObject() const { return o_; }
    // The numeric value of an Int, UInt or Number.
    double numeric() const { return kind_ == Kind::Int ? i_ : kind_ == Kind::UInt ? double(u_) : d_; }

    Cell* cell() const;

private:
    Kind kind_;
    union {
        bool b_;
        int32_t i_;
        uint32_t u_;
        double d_;
        String* s_;
        Object* o_;
    };
};

// UTF-8 <-> UTF-16 (invalid UTF-8 bytes become U+FFFD; lone surrogates become U+FFFD in UTF-8).
std::u16string fromUtf8(std::string_view s);
std::string toUtf8(std::u16string_view s);

} // namespace yx::avm2
