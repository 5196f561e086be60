#pragma once
// flash.utils.ByteArray instances: bytes with a read/write position and a byte order.

#include <cstdint>
#include <vector>

#include "engine/avm2/Vm.h"

namespace yx::avm2 {

class ByteArrayObject final : public Object {
public:
    using Object::Object;
    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool littleEndian = false;
    uint32_t objectEncoding = 3; // AMF3

    // The next `n` bytes (advancing the position), or EOFError #2030 when fewer are left.
    const uint8_t* take(Vm& vm, size_t n);
    // Writes at the position, growing the array as needed.
    void put(const void* data, size_t n);
    uint64_t readUnsigned(Vm& vm, size_t n);
    void writeUnsigned(uint64_t v, size_t n);

    bool getSpecial(Vm& vm, const Value& key, Value& out) override;
    bool setSpecial(Vm& vm, const Value& key, const Value& v) override;
    bool hasSpecial(Vm& vm, const Value& key) override;
    bool deleteSpecial(Vm& vm, const Value& key, bool& result) override;
    uint32_t specialCount() const override { return uint32_t(bytes.size()); }
    Value specialKey(Vm&, uint32_t i) override { return Value::integer(int32_t(i - 1)); }
    Value specialValue(Vm&, uint32_t i) override { return i - 1 < bytes.size() ? Value::integer(bytes[i - 1]) : Value(); }
    const char* nativeKind() const override { return "ByteArray"; }
};

ByteArrayObject* asByteArray(const Value& v);
ByteArrayObject* newByteArray(Vm& vm);

// Class aliases (flash.net.registerClassAlias): the class of an alias, the alias of a class;
// null / empty when none.
ClassObject* classOfAlias(Vm& vm, const std::u16string& alias);
std::u16string aliasOfClass(Vm& vm, ClassObject* cls);

// AMF serialisation of a value at the array's position (ByteArrayAmf.cpp).
void writeAmf(Vm& vm, ByteArrayObject* ba, const Value& v);
Value readAmf(Vm& vm, ByteArrayObject* ba);

} // namespace yx::avm2
