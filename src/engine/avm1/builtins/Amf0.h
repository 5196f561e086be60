#pragma once
// AMF0, the value encoding Flash Player used for SharedObject stores and FLV metadata.

#include "engine/avm1/Vm.h"

#include <cstdint>
#include <string>

namespace yx::avm1 {

void amf0PutU16(std::string& out, size_t v);
void amf0PutU32(std::string& out, size_t v);
// A member name: 16-bit length, then the bytes (cut at 65535).
void amf0PutName(std::string& out, const std::string& s);
// One value; functions are not written (callers skip them), deep nesting ends in null.
void amf0Write(Vm& vm, std::string& out, const Value& v, int depth = 0);

// Reads from `s`, never past its end: a short or unknown input sets `bad`.
struct Amf0Reader {
    const std::string& s;
    size_t i = 0;
    bool bad = false;
    uint32_t u(int bytes);
    double dbl();
    std::string str(size_t n);
};
Value amf0Read(Vm& vm, Amf0Reader& r, int depth = 0);

} // namespace yx::avm1
