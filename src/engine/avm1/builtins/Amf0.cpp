/*
 * Encodes script values as AMF0 bytes and decodes them back, with every multi-byte number written
 * high byte first. amf0Write emits a one-byte type marker and its payload, recursing through
 * writeMembers for objects and arrays. amf0Read reads a marker and dispatches the same way through
 * readMembers. Amf0Reader keeps the read position and a sticky bad flag: once bad is set, every
 * later read returns zero or empty, so a decode can run to the end and be checked once.
 */
#include "engine/avm1/builtins/Amf0.h"

#include "engine/avm1/Builtins.h"

#include <cstring>

namespace yx::avm1 {

// Writes the low 16 bits, high byte first. Larger values are truncated, which is why amf0PutName
// caps lengths before calling this.
void amf0PutU16(std::string& out, size_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

// The same for 32 bits: 0x01020304 becomes the bytes 01 02 03 04.
void amf0PutU32(std::string& out, size_t v) {
    for (int s : {24, 16, 8, 0}) out += static_cast<char>((v >> s) & 0xFF);
}

namespace {

// Copies the IEEE 754 bits of the double and writes them high byte first, as AMF0 stores numbers.
void putDouble(std::string& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int s = 56; s >= 0; s -= 8) out += static_cast<char>((bits >> s) & 0xFF);
}

} // namespace

void amf0PutName(std::string& out, const std::string& s) {
    // Strings longer than 65535 bytes are cut, so the stored length always matches the bytes that
    // follow.
    const size_t n = std::min<size_t>(s.size(), 0xFFFF);
    amf0PutU16(out, n);
    out.append(s, 0, n);
}

namespace {

// Writes each enumerated member as a name and a value. A function member is skipped together with
// its name.
void writeMembers(Vm& vm, std::string& out, Object* o, int depth) {
    for (const std::string& name : vm.enumerate(o)) {
        Value v = vm.get(o, name);
        if (argIsFunction(v)) continue; // functions are not stored
        amf0PutName(out, name);
        amf0Write(vm, out, v, depth + 1);
    }
}

} // namespace

void amf0Write(Vm& vm, std::string& out, const Value& v, int depth) {
    if (v.isNumber()) {
        out += '\x00';
        putDouble(out, v.asNumber());
    } else if (v.isBool()) {
        out += '\x01';
        out += v.asBool() ? '\x01' : '\x00';
    } else if (v.isString()) {
        const std::string& s = v.asString();
        // Strings over 65535 bytes use the long-string marker with a 32-bit length instead of the
        // 16-bit one.
        if (s.size() > 0xFFFF) {
            out += '\x0C';
            amf0PutU32(out, s.size());
            out += s;
        } else {
            out += '\x02';
            amf0PutName(out, s);
        }
    } else if (v.isNull() || (v.isObject() && depth > 32)) {
        out += '\x05';
    } else if (v.isUndefined()) {
        out += '\x06';
    } else {
        Object* o = v.asObject();
        // A Date is written as its time value from the primitive, followed by a 16-bit zero time
        // zone field.
        if (o->kind() == ObjectKind::Date) {
            out += '\x0B';
            putDouble(out, vm.toNumber(o->primitive));
            amf0PutU16(out, 0);
        } else if (o->kind() == ObjectKind::Array) {
            out += '\x08';
            // The ECMA array count is arrayLength, clamped at 0. Members then follow by
            // enumeration, so non-index names are written too.
            amf0PutU32(out, static_cast<size_t>(std::max(0, o->arrayLength)));
            writeMembers(vm, out, o, depth);
            // Every object and array closes with an empty name and the end marker 9.
            out += std::string("\x00\x00\x09", 3);
        } else {
            out += '\x03';
            writeMembers(vm, out, o, depth);
            out += std::string("\x00\x00\x09", 3);
        }
    }
}

uint32_t Amf0Reader::u(int bytes) {
    // i never passes the end, so the subtraction can't wrap. A short read marks the reader bad
    // without moving i: with two bytes left, u(4) returns 0.
    if (s.size() - i < static_cast<size_t>(bytes)) bad = true;
    if (bad) return 0;
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | static_cast<uint8_t>(s[i++]);
    return v;
}

double Amf0Reader::dbl() {
    if (s.size() - i < 8) bad = true;
    if (bad) return 0;
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | static_cast<uint8_t>(s[i++]);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

std::string Amf0Reader::str(size_t n) {
    if (s.size() - i < n) bad = true;
    if (bad) return {};
    std::string r = s.substr(i, n);
    i += n;
    return r;
}

namespace {

// name/value pairs up to the 00 00 09 end marker.
void readMembers(Vm& vm, Amf0Reader& r, Object* into, int depth) {
    while (!r.bad) {
        std::string name = r.str(r.u(2));
        // An empty name ends the member list and must be followed by the byte 9; any other byte
        // marks the input bad.
        if (name.empty()) {
            if (r.u(1) != 9) r.bad = true;
            return;
        }
        Value v = amf0Read(vm, r, depth + 1);
        // A value read after the input went bad is dropped rather than stored.
        if (!r.bad) vm.put(into, name, v);
    }
}

} // namespace

Value amf0Read(Vm& vm, Amf0Reader& r, int depth) {
    // Past 64 levels of nesting the input is rejected, which bounds the recursion on deeply nested
    // data.
    if (depth > 64) {
        r.bad = true;
        return Value();
    }
    switch (r.u(1)) {
    case 0x00: return r.dbl();
    case 0x01: return r.u(1) != 0;
    case 0x02: return r.str(r.u(2));
    case 0x0C: return r.str(r.u(4));
    case 0x05: return Value::null();
    case 0x06: return Value();
    case 0x03: {
        Object* o = vm.newObject();
        readMembers(vm, r, o, depth);
        return o;
    }
    case 0x08: {
        // The declared count is read and ignored.
        r.u(4); // count: the members say it again
        Object* a = vm.newArray();
        readMembers(vm, r, a, depth);
        return a;
    }
    case 0x0A: {
        uint32_t n = r.u(4);
        std::vector<Value> items;
        // Each element either consumes bytes or marks the input bad, and the loop stops on bad.
        // The number of iterations is therefore bounded by the input size, not by n.
        for (uint32_t k = 0; k < n && !r.bad; ++k) items.push_back(amf0Read(vm, r, depth + 1));
        return vm.newArray(items);
    }
    case 0x0B: {
        // The time value is passed to the global Date constructor. The 16-bit time zone field is
        // read and discarded.
        Value t = r.dbl();
        r.u(2);
        return vm.construct(vm.get(vm.global, "Date"), Args(&t, 1));
    }
    default:
        // Any marker not handled above, including an out-of-place end marker 9, marks the input
        // bad.
        r.bad = true;
        return Value();
    }
}

} // namespace yx::avm1
