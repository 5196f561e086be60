// String: wrapper construction and the prototype methods. Indices count UTF-16 units.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <cmath>

namespace yx::avm1 {

namespace {

// Called as a function, this answers the argument as a string, or "" when there is none. Called
// with new, it also turns the new object into a String wrapper that holds that text as its
// primitive. The wrapper gets a hidden length counted in UTF-16 units, so "é" has length 1 though
// it takes two UTF-8 bytes.
Value stringConstruct(NativeCall& c) {
    std::string s = c.args.empty() ? std::string() : c.vm.toString(c.args[0]);
    if (!c.construct) return s;
    Object* o = c.thisObject();
    if (!o) return s;
    o->setKind(ObjectKind::String);
    o->primitive = s;
    defineValue(o, "length", static_cast<double>(utf16Length(s)), Attr::Hidden);
    return s;
}

// Serves both toString and valueOf. A String wrapper answers its stored primitive, a string this
// comes back unchanged, and any other this goes through the VM's usual string conversion.
Value stringToString(NativeCall& c) {
    Object* o = c.thisObject();
    if (o && o->kind() == ObjectKind::String) return o->primitive;
    if (c.thisv.isString()) return c.thisv;
    return c.vm.toString(c.thisv);
}

// Positions and counts wrap as 32-bit integers (2^32 + 1 is 1).
int toInt(Vm& vm, const Value& v) { return vm.toInt32(v); }

// Works on the UTF-16 form, so the index counts code units. An index outside 0..length-1 answers
// "" rather than failing.
Value charAt(NativeCall& c) {
    std::u16string s = toUtf16(thisString(c));
    int i = toInt(c.vm, c.args[0]);
    if (i < 0 || static_cast<size_t>(i) >= s.size()) return "";
    return toUtf8(s.substr(i, 1));
}

// Uses the same bounds as charAt, but an out-of-range index answers NaN. The code unit itself
// comes back as a number, so a surrogate half is reported on its own.
Value charCodeAt(NativeCall& c) {
    std::u16string s = toUtf16(thisString(c));
    int i = toInt(c.vm, c.args[0]);
    if (i < 0 || static_cast<size_t>(i) >= s.size()) return NAN;
    return static_cast<double>(s[i]);
}

Value concat(NativeCall& c) {
    std::string s = thisString(c);
    for (const Value& v : c.args) {
        std::string part = c.vm.toString(v);
        // The size check runs on a 64-bit sum before each append, so the limit is tested against
        // the grown length and the addition cannot wrap.
        c.vm.checkStringSize(uint64_t(s.size()) + part.size());
        s += part;
    }
    return s;
}

// indexOf, lastIndexOf, slice and substr called with no argument at all answer undefined.
Value indexOf(NativeCall& c) {
    // A start below 0 counts as 0, and a start past the end answers -1. A start equal to the
    // length is still searched, so "abc".indexOf("", 3) answers 3.
    if (c.args.empty()) return Value();
    std::u16string s = toUtf16(thisString(c));
    std::u16string needle = toUtf16(c.vm.toString(c.args[0]));
    int start = c.args.size() > 1 ? toInt(c.vm, c.args[1]) : 0;
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) > s.size()) return -1.0;
    size_t r = s.find(needle, start);
    return r == std::u16string::npos ? -1.0 : static_cast<double>(r);
}

Value lastIndexOf(NativeCall& c) {
    if (c.args.empty()) return Value();
    std::u16string s = toUtf16(thisString(c));
    std::u16string needle = toUtf16(c.vm.toString(c.args[0]));
    // npos as the start makes rfind search the whole string. An explicit start past the end is
    // allowed because rfind treats it as the last position; a negative one answers -1 at once.
    size_t start = std::u16string::npos;
    if (c.args.size() > 1 && !c.args[1].isUndefined()) {
        int st = toInt(c.vm, c.args[1]);
        if (st < 0) return -1.0;
        start = static_cast<size_t>(st);
    }
    size_t r = s.rfind(needle, start);
    return r == std::u16string::npos ? -1.0 : static_cast<double>(r);
}

Value slice(NativeCall& c) {
    if (c.args.empty()) return Value();
    std::u16string s = toUtf16(thisString(c));
    int64_t len = static_cast<int64_t>(s.size());
    // Resolves one argument to a position in 0..len: undefined takes the default, and a negative
    // value counts back from the end. For "hello", slice(-3) gives a = 5-3 = 2 and b = 5 and
    // answers "llo"; slice(-9) gives a = 0.
    auto rel = [&](const Value& v, int64_t dflt) {
        if (v.isUndefined()) return dflt;
        int64_t i = toInt(c.vm, v);
        if (i < 0) i = std::max<int64_t>(0, len + i);
        return std::min(i, len);
    };
    int64_t a = rel(c.args[0], 0), b = rel(c.args[1], len);
    // Unlike substring, reversed ends are not swapped, so slice(3, 1) answers "".
    if (a >= b) return "";
    return toUtf8(s.substr(a, b - a));
}

Value substring(NativeCall& c) {
    if (c.args.empty()) return Value();
    std::u16string s = toUtf16(thisString(c));
    int64_t len = static_cast<int64_t>(s.size());
    // Each end is clamped into 0..len, so negatives become 0, and reversed ends are swapped below.
    // "hello".substring(4, 1) therefore answers "ell".
    auto clamp = [&](const Value& v, int64_t dflt) {
        if (v.isUndefined()) return dflt;
        int64_t i = toInt(c.vm, v);
        return std::max<int64_t>(0, std::min(i, len));
    };
    int64_t a = clamp(c.args[0], 0), b = clamp(c.args[1], len);
    if (a > b) std::swap(a, b);
    return toUtf8(s.substr(a, b - a));
}

Value substr(NativeCall& c) {
    if (c.args.empty()) return Value();
    std::u16string s = toUtf16(thisString(c));
    int64_t len = static_cast<int64_t>(s.size());
    // The start resolves as in slice: a negative start counts from the end, and one past the end
    // becomes the length.
    int64_t a = toInt(c.vm, c.args[0]);
    if (a < 0) a = std::max<int64_t>(0, len + a);
    if (a > len) a = len;
    int64_t n = len - a;
    // Without a count, the rest of the string is taken. A worked negative count on "hello":
    // substr(1, -2) makes n = 3, a + n = 4 < 5, and answers "ell"; substr(1, -1) makes n = 4, a +
    // n reaches 5, and answers "".
    if (!c.args[1].isUndefined()) {
        n = toInt(c.vm, c.args[1]);
        // A negative count is taken from the whole length; reaching the end gives "".
        if (n < 0) {
            n += len;
            if (n <= 0 || a + n >= len) return "";
        }
    }
    // A count that runs past the end is cut to what remains, and a count of 0 answers "".
    n = std::min(n, len - a);
    if (n <= 0) return "";
    return toUtf8(s.substr(a, n));
}

Value split(NativeCall& c) {
    Vm& vm = c.vm;
    std::string str = thisString(c);
    std::vector<Value> parts;
    // No separator: the whole string, whatever the limit.
    if (c.args[0].isUndefined()) {
        parts.push_back(str);
        return vm.newArray(parts);
    }
    // A negative limit (as a 32-bit integer) keeps nothing.
    int64_t limit = -1;
    // Without a limit, -1 means unlimited. The add lambda refuses once parts reaches the limit, so
    // split(",", 0) answers an empty array and "a,b,c".split(",", 2) answers ["a","b"].
    if (!c.args[1].isUndefined()) limit = std::max(0, vm.toInt32(c.args[1]));
    auto add = [&](std::string p) {
        if (limit >= 0 && static_cast<int64_t>(parts.size()) >= limit) return false;
        parts.push_back(std::move(p));
        return true;
    };
    std::string delim = vm.toString(c.args[0]);
    // From version 6 on, each UTF-16 code unit becomes its own element, cut short by the limit.
    if (delim.empty()) {
        std::u16string s = toUtf16(str);
        // Older movies get the whole string back for an empty delimiter.
        if (vm.version() < 6) {
            add(str);
        } else {
            for (char16_t ch : s)
                if (!add(toUtf8(std::u16string(1, ch)))) break;
        }
        return vm.newArray(parts);
    }
    // An empty string split by a non-empty delimiter gives one empty element, or none if the limit
    // is 0.
    if (str.empty()) {
        add(std::string());
        return vm.newArray(parts);
    }
    // The search runs on the UTF-8 bytes. Each match ends one piece, and a trailing delimiter
    // leaves an empty last piece, so "a,".split(",") answers ["a", ""].
    size_t start = 0;
    while (true) {
        size_t e = str.find(delim, start);
        if (e == std::string::npos) {
            add(str.substr(start));
            break;
        }
        if (!add(str.substr(start, e - start))) break;
        start = e + delim.size();
    }
    return vm.newArray(parts);
}

// Maps one UTF-16 code unit through fixed offsets over a few ranges; 'a'..'z' move down by 32.
// From 0x100 to 0x17F, an odd unit moves to the even one below unless it is excluded. A unit
// outside every range comes back unchanged.
char16_t upper(char16_t ch) {
    if (ch >= 'a' && ch <= 'z') return ch - 32;
    if ((ch >= 0xE0 && ch <= 0xFE && ch != 0xF7)) return ch - 32;
    if (ch == 0xFF) return 0x178;
    if (ch >= 0x3B1 && ch <= 0x3C9 && ch != 0x3C2) return ch - 32;
    if (ch >= 0x430 && ch <= 0x44F) return ch - 32;
    if (ch >= 0x450 && ch <= 0x45F) return ch - 80;
    if (ch >= 0x100 && ch <= 0x17F && (ch & 1) && ch != 0x131 && ch != 0x138 && ch != 0x149 &&
        !(ch >= 0x139 && ch <= 0x148) && !(ch >= 0x179 && ch <= 0x17E))
        return ch - 1;
    return ch;
}

// The reverse of upper over its own ranges. From 0x100 to 0x17F, an even unit moves to the odd one
// above unless it is excluded.
char16_t lower(char16_t ch) {
    if (ch >= 'A' && ch <= 'Z') return ch + 32;
    if ((ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)) return ch + 32;
    if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) return ch + 32;
    if (ch >= 0x410 && ch <= 0x42F) return ch + 32;
    if (ch >= 0x400 && ch <= 0x40F) return ch + 80;
    if (ch >= 0x100 && ch <= 0x17F && !(ch & 1) && ch != 0x130 && ch != 0x138 &&
        !(ch >= 0x139 && ch <= 0x148) && !(ch >= 0x179 && ch <= 0x17E))
        return ch + 1;
    return ch;
}

// Case changes work one code unit at a time, and surrogate units fall outside every range, so a
// surrogate pair is never altered.
Value toUpperCase(NativeCall& c) {
    std::u16string s = toUtf16(thisString(c));
    for (auto& ch : s) ch = upper(ch);
    return toUtf8(s);
}

Value toLowerCase(NativeCall& c) {
    std::u16string s = toUtf16(thisString(c));
    for (auto& ch : s) ch = lower(ch);
    return toUtf8(s);
}

// Each argument becomes a 32-bit integer and keeps only its low 16 bits, so 65601 gives 65 ("A")
// and -1 gives 0xFFFF. Arguments after a zero code are ignored.
Value fromCharCode(NativeCall& c) {
    std::u16string s;
    for (const Value& v : c.args) {
        uint32_t code = static_cast<uint32_t>(c.vm.toInt32(v)) & 0xFFFF;
        if (code == 0) break; // the player ends the string at a NUL
        s.push_back(static_cast<char16_t>(code));
    }
    return toUtf8(s);
}

} // namespace

void installString(Vm& vm) {
    // The prototype is made before the class so that defineClass can attach it. It inherits from
    // Object's prototype.
    vm.stringProto = vm.make<Object>(vm.objectProto);
    Function* ctor = vm.defineClass(vm.global, "String", stringConstruct, vm.stringProto,
                                    Attr::DontEnum);
    Object* p = vm.stringProto;
    const uint32_t h = Attr::DontEnum;
    vm.defineMethod(p, "toString", stringToString, 0, h);
    vm.defineMethod(p, "valueOf", stringToString, 0, h);
    vm.defineMethod(p, "charAt", charAt, 0, h);
    vm.defineMethod(p, "charCodeAt", charCodeAt, 0, h);
    vm.defineMethod(p, "concat", concat, 0, h);
    vm.defineMethod(p, "indexOf", indexOf, 0, h);
    vm.defineMethod(p, "lastIndexOf", lastIndexOf, 0, h);
    vm.defineMethod(p, "slice", slice, 0, h);
    vm.defineMethod(p, "substring", substring, 0, h);
    vm.defineMethod(p, "substr", substr, 0, h);
    vm.defineMethod(p, "split", split, 0, h);
    vm.defineMethod(p, "toUpperCase", toUpperCase, 0, h);
    vm.defineMethod(p, "toLowerCase", toLowerCase, 0, h);
    // fromCharCode goes on the constructor, not the prototype, so scripts call it as
    // String.fromCharCode.
    vm.defineMethod(ctor, "fromCharCode", fromCharCode, 0, h);
}

} // namespace yx::avm1
