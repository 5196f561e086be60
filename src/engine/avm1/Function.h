#pragma once
// Callable objects: natives written in C++ and functions defined by bytecode.

#include "engine/avm1/Object.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace yx::avm1 {

class Scope;

// Immutable bytes of one action block, shared by the functions defined in it.
struct Code {
    std::vector<uint8_t> bytes;
    int swfVersion = 10;
};
using ConstantPool = std::vector<std::string>;

class Args {
public:
    Args() = default;
    Args(const Value* data, size_t n) : data_(data), n_(n) {}
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const Value& operator[](size_t i) const { return i < n_ ? data_[i] : undefinedValue(); }
    const Value* begin() const { return data_; }
    const Value* end() const { return data_ + n_; }

private:
    static const Value& undefinedValue();
    const Value* data_ = nullptr;
    size_t n_ = 0;
};

struct NativeCall {
    Vm& vm;
    Value thisv;
    Args args;
    Object* callee;
    bool construct; // called by new
    Object* thisObject() const { return thisv.asObject(); }
};
using NativeFn = Value (*)(NativeCall&);

// DefineFunction2 flag bits.
namespace Fn2 {
constexpr uint16_t PreloadThis = 0x0001;
constexpr uint16_t SuppressThis = 0x0002;
constexpr uint16_t PreloadArguments = 0x0004;
constexpr uint16_t SuppressArguments = 0x0008;
constexpr uint16_t PreloadSuper = 0x0010;
constexpr uint16_t SuppressSuper = 0x0020;
constexpr uint16_t PreloadRoot = 0x0040;
constexpr uint16_t PreloadParent = 0x0080;
constexpr uint16_t PreloadGlobal = 0x0100;
} // namespace Fn2

struct Param {
    std::string name;
    uint8_t reg = 0; // 0: passed as a local variable
};

class Function : public Object {
public:
    Function(Object* proto) : Object(proto, ObjectKind::Function) {}

    // Native part.
    NativeFn native = nullptr;
    // A constructor that makes its own object instead of using the one new made.
    NativeFn nativeConstruct = nullptr;
    int magic = 0;

    // Bytecode part.
    std::shared_ptr<const Code> code;
    size_t start = 0, end = 0;
    std::vector<Param> params;
    std::shared_ptr<const ConstantPool> pool;
    Scope* scope = nullptr;          // captured chain (SWF 6 and later)
    Object* definedIn = nullptr;     // timeline object of the defining script
    bool isV2 = false;
    uint16_t flags = 0;
    uint8_t registerCount = 0;
    std::string name;

    bool isNative() const { return native != nullptr || nativeConstruct != nullptr; }
    void trace(Tracer& t) override;
};

} // namespace yx::avm1
