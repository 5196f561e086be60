#pragma once
// Action dispatch: a 256-entry table of handlers, filled by one file per family of
// actions. A handler sees the running frame and the action's payload; jumps move
// `next`, nested blocks (try, with) run through Interpreter::run on a sub-range.

#include "engine/avm1/Vm.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace yx::avm1 {

struct Exec {
    Vm& vm;
    Frame& f;
    size_t pc;   // offset of the running action
    size_t next; // offset of the action that runs next

    Value pop() {
        auto& s = vm.stack();
        if (s.size() <= f.stackBase) return Value();
        Value v = std::move(s.back());
        s.pop_back();
        return v;
    }
    void push(Value v) { vm.stack().push_back(std::move(v)); }
    Value& top() {
        auto& s = vm.stack();
        if (s.size() <= f.stackBase) s.emplace_back();
        return s.back();
    }
    std::string popString() { return vm.toString(pop()); }
    double popNumber() { return vm.toNumber(pop()); }
    const std::vector<uint8_t>& bytes() const { return f.code->bytes; }
    // SWF 4 comparisons push 1/0, later versions booleans.
    void pushBool(bool b) {
        if (f.version < 5)
            push(b ? 1.0 : 0.0);
        else
            push(b);
    }
};

// Reads the payload of an action safely.
class Payload {
public:
    Payload(const uint8_t* data, size_t len) : d_(data), n_(len) {}
    bool atEnd() const { return p_ >= n_; }
    size_t pos() const { return p_; }
    bool ok() const { return ok_; }
    uint8_t u8() {
        if (p_ + 1 > n_) return fail();
        return d_[p_++];
    }
    uint16_t u16() {
        if (p_ + 2 > n_) return fail();
        uint16_t v = static_cast<uint16_t>(d_[p_] | (d_[p_ + 1] << 8));
        p_ += 2;
        return v;
    }
    uint32_t u32() {
        if (p_ + 4 > n_) return fail();
        uint32_t v = static_cast<uint32_t>(d_[p_]) | (static_cast<uint32_t>(d_[p_ + 1]) << 8) |
                     (static_cast<uint32_t>(d_[p_ + 2]) << 16) |
                     (static_cast<uint32_t>(d_[p_ + 3]) << 24);
        p_ += 4;
        return v;
    }
    std::string str() {
        size_t e = p_;
        while (e < n_ && d_[e] != 0) ++e;
        std::string s(reinterpret_cast<const char*>(d_ + p_), e - p_);
        if (e >= n_) {
            ok_ = false;
            p_ = n_;
        } else {
            p_ = e + 1;
        }
        return s;
    }

private:
    uint8_t fail() {
        ok_ = false;
        p_ = n_;
        return 0;
    }
    const uint8_t* d_;
    size_t n_;
    size_t p_ = 0;
    bool ok_ = true;
};

using OpHandler = void (*)(Exec&, const uint8_t* data, size_t len);

struct OpTable {
    OpHandler ops[256] = {};
    void set(uint8_t code, OpHandler h) { ops[code] = h; }
};

void registerStackOps(OpTable&);
void registerArithmeticOps(OpTable&);
void registerStringOps(OpTable&);
void registerControlOps(OpTable&);
void registerVariableOps(OpTable&);
void registerObjectOps(OpTable&);
void registerFunctionOps(OpTable&);
void registerTimelineOps(OpTable&);

class Interpreter {
public:
    // Runs actions from start while they stay inside [start, end). Returns the offset
    // at which control left the range (end when it ran off the end).
    static size_t run(Vm& vm, Frame& f, size_t start, size_t end);
};

// Helpers shared by the op families.
bool isCallable(const Value& v);
bool abstractEquals(Vm& vm, const Value& a, const Value& b);
bool strictEquals(const Value& a, const Value& b);
// The + of ActionScript 2 (Add2): concatenates when either side is a string.
Value addValues(Vm& vm, const Value& a, const Value& b);
// a < b: true, false, or undefined (NaN involved) as the Less2 action defines it.
Value abstractLess(Vm& vm, const Value& a, const Value& b);
Function* makeFunction(Exec& x, std::string name, std::vector<Param> params, size_t bodyStart,
                       size_t bodySize, bool v2, uint16_t flags, uint8_t regCount);

} // namespace yx::avm1
