/*
 * Declares the fixture assembler. Op names single-byte action codes, PushItem wraps the values
 * push() accepts, and Asm chains emitter calls that each return the builder itself. Asm keeps the
 * code buffer, a label map and pending jump fixups. Only bytes() and finish() resolve the fixups,
 * which is why labels may come after the jumps that use them.
 */
#pragma once
// A small assembler for readable bytecode fixtures:
//   Asm a;
//   a.push({"x", 1}).push(2).op(Op::Add2).op(Op::SetVariable);
//   a.push("x").op(Op::GetVariable).op(Op::Trace);
// Jumps take labels; function bodies and try/with blocks are built by callbacks.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace yx::avm1::testing {

// These values are the code bytes record() writes. All are below 0x80, so op() emits a single byte
// with no length field.
enum class Op : uint8_t {
    End = 0x00, NextFrame = 0x04, PrevFrame = 0x05, Play = 0x06, Stop = 0x07,
    Add = 0x0A, Subtract = 0x0B, Multiply = 0x0C, Divide = 0x0D, Equals = 0x0E, Less = 0x0F,
    And = 0x10, Or = 0x11, Not = 0x12, StringEquals = 0x13, StringLength = 0x14,
    StringExtract = 0x15, Pop = 0x17, ToInteger = 0x18, GetVariable = 0x1C, SetVariable = 0x1D,
    SetTarget2 = 0x20, StringAdd = 0x21, GetProperty = 0x22, SetProperty = 0x23,
    CloneSprite = 0x24, RemoveSprite = 0x25, Trace = 0x26, StringLess = 0x29, Throw = 0x2A,
    CastOp = 0x2B, ImplementsOp = 0x2C, RandomNumber = 0x30, CharToAscii = 0x32,
    AsciiToChar = 0x33, GetTime = 0x34, Delete = 0x3A, Delete2 = 0x3B, DefineLocal = 0x3C,
    CallFunction = 0x3D, Return = 0x3E, Modulo = 0x3F, NewObject = 0x40, DefineLocal2 = 0x41,
    InitArray = 0x42, InitObject = 0x43, TypeOf = 0x44, TargetPath = 0x45, Enumerate = 0x46,
    Add2 = 0x47, Less2 = 0x48, Equals2 = 0x49, ToNumber = 0x4A, ToString = 0x4B,
    PushDuplicate = 0x4C, StackSwap = 0x4D, GetMember = 0x4E, SetMember = 0x4F,
    Increment = 0x50, Decrement = 0x51, CallMethod = 0x52, NewMethod = 0x53, InstanceOf = 0x54,
    Enumerate2 = 0x55, BitAnd = 0x60, BitOr = 0x61, BitXor = 0x62, BitLShift = 0x63,
    BitRShift = 0x64, BitURShift = 0x65, StrictEquals = 0x66, Greater = 0x67,
    StringGreater = 0x68, Extends = 0x69,
};

// Undef and Null carry no data; their type alone picks the push type byte.
struct Undef {};
struct Null {};
// n is the register number, written after push type byte 4.
struct Reg {
    uint8_t n;
};
using Item = std::variant<std::string, double, int, bool, Undef, Null, Reg>;

// The implicit constructors let brace lists mix types, as in push({"x", 1}). Literal 1 selects int
// and 1.0 selects double.
struct PushItem {
    Item v;
    // Without this overload a string literal would pick the bool constructor, because
    // pointer-to-bool is a standard conversion and beats the user-defined conversion to
    // std::string.
    PushItem(const char* s) : v(std::string(s)) {}
    PushItem(std::string s) : v(std::move(s)) {}
    PushItem(double d) : v(d) {}
    PushItem(int i) : v(i) {}
    PushItem(bool b) : v(b) {}
    PushItem(Undef u) : v(u) {}
    PushItem(Null n) : v(n) {}
    PushItem(Reg r) : v(r) {}
};

class Asm {
public:
    Asm& op(Op o);
    Asm& push(std::initializer_list<PushItem> items);
    // Wraps a single item in a one-element list, so it still produces one push record.
    Asm& push(PushItem item) { return push({item}); }
    // Pushes a string from the constant pool by index.
    Asm& pushConst(uint16_t index);
    Asm& constantPool(const std::vector<std::string>& strings);
    Asm& storeRegister(uint8_t r);
    Asm& label(const std::string& name);
    Asm& jump(const std::string& label);
    Asm& ifTrue(const std::string& label);
    Asm& gotoFrame(uint16_t frame);
    Asm& gotoLabel(const std::string& label);
    Asm& setTarget(const std::string& target);
    Asm& getUrl(const std::string& url, const std::string& target);
    Asm& gotoFrame2(bool play);
    // Emits the text as a string push and then Trace.
    Asm& trace(const std::string& text) { return push(text).op(Op::Trace); }
    // function name(params) { body }
    Asm& defineFunction(const std::string& name, const std::vector<std::string>& params,
                        const std::function<void(Asm&)>& body);
    // Parameters are written in vector order, each as its register byte and then its name.
    struct Param2 {
        uint8_t reg;
        std::string name;
    };
    Asm& defineFunction2(const std::string& name, uint8_t registers, uint16_t flags,
                         const std::vector<Param2>& params, const std::function<void(Asm&)>& body);
    // try { body } catch (name) { handler } finally { fin }; empty callbacks omit a block.
    Asm& tryBlock(const std::function<void(Asm&)>& body, const std::string& catchVar,
                  const std::function<void(Asm&)>& handler, const std::function<void(Asm&)>& fin,
                  int catchRegister = -1);
    Asm& with(const std::function<void(Asm&)>& body);
    // Raw action record (for malformed fixtures).
    Asm& raw(std::initializer_list<uint8_t> bytes);

    std::vector<uint8_t> finish() const; // resolves labels, appends End
    std::vector<uint8_t> bytes() const;  // resolves labels, no End

private:
    // Every emitter goes through this, which keeps the length rule in one place.
    Asm& record(uint8_t code, const std::vector<uint8_t>& payload);
    std::vector<uint8_t> code_;
    // Maps a label name to its offset in code_.
    std::map<std::string, size_t> labels_;
    struct Fixup {
        size_t at;   // where the 16-bit offset goes
        size_t base; // offset the jump counts from
        std::string label;
    };
    // code_ keeps zero placeholders until output; each read patches a copy.
    std::vector<Fixup> fixups_;
};

} // namespace yx::avm1::testing
