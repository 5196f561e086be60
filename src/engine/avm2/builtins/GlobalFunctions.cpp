// Top-level functions and constants, and the flash.utils functions on classes.
#include <cmath>

#include "engine/avm2/NumberFormat.h"
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

// Arguments are converted with toUtf8 and joined by single spaces, so trace("a", 1) emits "a 1"
// and trace() emits an empty line.
Value traceFn(Vm& vm, Value, std::span<const Value> args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        line += vm.toUtf8(args[i]);
    }
    vm.trace(line);
    return Value();
}

// Both go through toNumber first, so a string argument such as "12" counts as finite.
Value isNaNFn(Vm& vm, Value, std::span<const Value> a) { return Value::boolean(std::isnan(vm.toNumber(arg(a, 0)))); }
Value isFiniteFn(Vm& vm, Value, std::span<const Value> a) { return Value::boolean(std::isfinite(vm.toNumber(arg(a, 0)))); }

Value parseIntFn(Vm& vm, Value, std::span<const Value> a) {
    std::u16string s = vm.toU16(arg(a, 0));
    // A radix of 0, or no second argument, means detect it: base 10 unless the text starts with
    // 0x.
    int radix = a.size() > 1 ? vm.toInt32(a[1]) : 0;
    size_t i = 0;
    while (i < s.size() && isJsWhite(s[i])) ++i;
    bool neg = false;
    // The sign is read before the 0x prefix, so "  -0x1F" detects radix 16 and yields -31.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
    if (radix == 0) {
        radix = 10;
        if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
            radix = 16;
            i += 2;
        }
    } else if (radix == 16 && i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        i += 2;
    }
    // This check comes after detection, so 1, 37 or a negative radix gives NaN. An explicit 0 does
    // not.
    if (radix < 2 || radix > 36) return Value::number(NAN);
    double v = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        char16_t c = s[i];
        // A character that is not a letter or digit maps to 99. That is above any allowed radix,
        // so it always ends the scan. "12px" therefore gives 12.
        int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'z' ? c - u'a' + 10 : c >= u'A' && c <= u'Z' ? c - u'A' + 10 : 99;
        if (d >= radix) break;
        v = v * radix + d;
        any = true;
    }
    // NaN when no digit was read, as with "", "-" or "0x".
    if (!any) return Value::number(NAN);
    return Value::numberOrInt(neg ? -v : v);
}

Value parseFloatFn(Vm& vm, Value, std::span<const Value> a) {
    std::u16string s = vm.toU16(arg(a, 0));
    size_t i = 0;
    while (i < s.size() && isJsWhite(s[i])) ++i;
    // The longest prefix that reads as a decimal number.
    size_t best = 0;
    double bestValue = NAN;
    // The longest candidate is tried first, shrinking one unit at a time. Only ends in a digit,
    // '.' or "Infinity" are parsed.
    for (size_t e = s.size(); e > i; --e) {
        std::u16string_view part(s.data() + i, e - i);
        char16_t last = part.back();
        if (!(last >= u'0' && last <= u'9') && part.substr(part.size() >= 8 ? part.size() - 8 : 0) != u"Infinity" && last != u'.')
            continue;
        double d = stringToNumber(part);
        // A second character of x is rejected. For "0x1A" this skips "0x1A" and "0x1", and the
        // result is 0 from "0".
        if (!std::isnan(d) && !(part.size() > 1 && (part[1] == u'x' || part[1] == u'X'))) {
            best = e;
            bestValue = d;
            break;
        }
    }
    (void)best;
    return Value::numberOrInt(bestValue);
}

// Uppercase digits shared by escape and the URI encoders, so output reads like "%E9".
const char* kHex = "0123456789ABCDEF";

// Each UTF-16 unit is handled on its own. Letters, digits and @-_.*+/ stay. Other units below 256
// become %XX, such as 'é' to "%E9". The rest become %uXXXX, so a surrogate pair becomes two %u
// escapes.
Value escapeFn(Vm& vm, Value, std::span<const Value> a) {
    std::u16string s = vm.toU16(arg(a, 0)), out;
    for (char16_t c : s) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
            std::u16string_view(u"@-_.*+/").find(c) != std::u16string_view::npos) {
            out += c;
        } else if (c < 256) {
            out += u'%';
            out += char16_t(kHex[c >> 4]);
            out += char16_t(kHex[c & 15]);
        } else {
            out += u"%u";
            for (int k = 12; k >= 0; k -= 4) out += char16_t(kHex[(c >> k) & 15]);
        }
    }
    return Value::string(vm.str(out));
}

// Returns -1 for a non-hex unit. Callers test for it before using the value.
int hexVal(char16_t c) {
    return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
}

// %uXXXX is tried first, then %XX. A '%' that matches neither is copied literally, so
// "%u00e9%41%zz" gives "éA%zz".
Value unescapeFn(Vm& vm, Value, std::span<const Value> a) {
    std::u16string s = vm.toU16(arg(a, 0)), out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'%') {
            if (i + 5 < s.size() && s[i + 1] == u'u') {
                int v = 0;
                bool ok = true;
                for (int k = 2; k < 6; ++k) {
                    int h = hexVal(s[i + k]);
                    ok &= h >= 0;
                    v = v * 16 + h;
                }
                if (ok) {
                    out += char16_t(v);
                    i += 5;
                    continue;
                }
            }
            if (i + 2 < s.size()) {
                int h1 = hexVal(s[i + 1]), h2 = hexVal(s[i + 2]);
                if (h1 >= 0 && h2 >= 0) {
                    out += char16_t(h1 * 16 + h2);
                    i += 2;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return Value::string(vm.str(out));
}

// The keep set differs per caller: encodeURI also keeps separators like / ? & #, while
// encodeURIComponent escapes them. A lone low surrogate, or a high one with no low after it,
// throws URIError 1052 naming fn.
std::u16string encodeUri(Vm& vm, const std::u16string& s, std::u16string_view keep, const char* fn) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
            keep.find(c) != std::u16string_view::npos) {
            out += c;
            continue;
        }
        uint32_t cp = c;
        if (c >= 0xDC00 && c <= 0xDFFF) vm.throwError(vm.classes.uriError, 1052, {fn});
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) vm.throwError(vm.classes.uriError, 1052, {fn});
            // The second unit of the pair is consumed here, so the pair is encoded as one
            // four-byte UTF-8 sequence. For example, "€" (U+20AC) gives "%E2%82%AC".
            cp = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        char16_t pair[2];
        std::u16string one;
        if (cp >= 0x10000) {
            pair[0] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            pair[1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            one.assign(pair, 2);
        } else {
            one.assign(1, char16_t(cp));
        }
        for (unsigned char b : toUtf8(one)) {
            out += u'%';
            out += char16_t(kHex[b >> 4]);
            out += char16_t(kHex[b & 15]);
        }
    }
    return out;
}

Value encodeURIFn(Vm& vm, Value, std::span<const Value> a) {
    return Value::string(vm.str(encodeUri(vm, vm.toU16(arg(a, 0)), u"-_.!~*'();/?:@&=+$,#", "encodeURI")));
}
Value encodeURIComponentFn(Vm& vm, Value, std::span<const Value> a) {
    return Value::string(vm.str(encodeUri(vm, vm.toU16(arg(a, 0)), u"-_.!~*'()", "encodeURIComponent")));
}

// An ASCII escape whose character is in the reserved set keeps its three original units. So
// decodeURI("%2F%41") gives "%2FA", while decodeURIComponent gives "/A".
std::u16string decodeUri(Vm& vm, const std::u16string& s, std::u16string_view reserved, const char* fn) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'%') {
            out += s[i];
            continue;
        }
        auto byteAt = [&](size_t p) {
            if (p + 2 >= s.size()) vm.throwError(vm.classes.uriError, 1052, {fn});
            int h1 = hexVal(s[p + 1]), h2 = hexVal(s[p + 2]);
            if (h1 < 0 || h2 < 0) vm.throwError(vm.classes.uriError, 1052, {fn});
            return uint8_t(h1 * 16 + h2);
        };
        if (i + 2 >= s.size()) vm.throwError(vm.classes.uriError, 1052, {fn});
        uint8_t b = byteAt(i);
        if (b < 0x80) {
            char16_t c = b;
            if (reserved.find(c) != std::u16string_view::npos) out += s.substr(i, 3);
            else out += c;
            i += 2;
            continue;
        }
        // The lead byte gives the sequence length: 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4.
        // Any other byte of 0x80 or above throws.
        int n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (!n) vm.throwError(vm.classes.uriError, 1052, {fn});
        std::string bytes(1, char(b));
        size_t p = i + 3;
        for (int k = 1; k < n; ++k) {
            if (p >= s.size() || s[p] != u'%') vm.throwError(vm.classes.uriError, 1052, {fn});
            uint8_t c = byteAt(p);
            if ((c & 0xC0) != 0x80) vm.throwError(vm.classes.uriError, 1052, {fn});
            bytes += char(c);
            p += 3;
        }
        out += fromUtf8(bytes);
        // The index is set to p - 1 because the loop's ++i then lands on the first unit after the
        // last escape.
        i = p - 1;
    }
    return out;
}

Value decodeURIFn(Vm& vm, Value, std::span<const Value> a) {
    return Value::string(vm.str(decodeUri(vm, vm.toU16(arg(a, 0)), u";/?:@&=+$,#", "decodeURI")));
}
Value decodeURIComponentFn(Vm& vm, Value, std::span<const Value> a) {
    return Value::string(vm.str(decodeUri(vm, vm.toU16(arg(a, 0)), u"", "decodeURIComponent")));
}

// null gives "null" and undefined gives "void". A class object gives its own name rather than its
// class's, and a value with no class gives "Object".
Value getQualifiedClassName(Vm& vm, Value, std::span<const Value> a) {
    Value v = arg(a, 0);
    if (v.isNull()) return vm.strValue("null");
    if (v.isUndefined()) return vm.strValue("void");
    ClassObject* c = v.isObject() ? dynamic_cast<ClassObject*>(v.asObject()) : nullptr;
    if (!c) c = vm.classOf(v);
    return Value::string(vm.str(c ? c->qualifiedName() : u"Object"));
}

Value getQualifiedSuperclassName(Vm& vm, Value, std::span<const Value> a) {
    Value v = arg(a, 0);
    ClassObject* c = v.isObject() ? dynamic_cast<ClassObject*>(v.asObject()) : nullptr;
    if (!c) c = vm.classOf(v);
    // Returns null when no class is found or the class has no base.
    if (!c || !c->base) return Value::null();
    return Value::string(vm.str(c->base->qualifiedName()));
}

// "::" is split first, then the last '.'. So "flash.display::Sprite" and "flash.display.Sprite"
// both look up Sprite in package flash.display, and a bare name uses the empty package.
Value getDefinitionByName(Vm& vm, Value, std::span<const Value> a) {
    std::u16string name = vm.toU16(arg(a, 0));
    std::u16string pkg, local = name;
    size_t p = name.rfind(u"::");
    if (p != std::u16string::npos) {
        pkg = name.substr(0, p);
        local = name.substr(p + 2);
    } else if ((p = name.rfind(u'.')) != std::u16string::npos) {
        pkg = name.substr(0, p);
        local = name.substr(p + 1);
    }
    Name n = Name::qname(vm.ns(NsKind::Public, pkg), vm.str(local));
    Object* g = vm.findDefinition(n);
    // An unknown name throws ReferenceError 1065 with the text as given. The result is read from
    // the global object that holds the definition.
    if (!g) vm.throwReferenceError(1065, {toUtf8(name)});
    return vm.getProperty(Value::object(g), n);
}

} // namespace

void installGlobalFunctions(Vm& vm) {
    vm.defineGlobalFunction("", "trace", &traceFn, 1);
    vm.defineGlobalFunction("", "isNaN", &isNaNFn, 1);
    vm.defineGlobalFunction("", "isFinite", &isFiniteFn, 1);
    vm.defineGlobalFunction("", "parseInt", &parseIntFn, 2);
    vm.defineGlobalFunction("", "parseFloat", &parseFloatFn, 1);
    vm.defineGlobalFunction("", "escape", &escapeFn, 1);
    vm.defineGlobalFunction("", "unescape", &unescapeFn, 1);
    vm.defineGlobalFunction("", "encodeURI", &encodeURIFn, 1);
    vm.defineGlobalFunction("", "encodeURIComponent", &encodeURIComponentFn, 1);
    vm.defineGlobalFunction("", "decodeURI", &decodeURIFn, 1);
    vm.defineGlobalFunction("", "decodeURIComponent", &decodeURIComponentFn, 1);
    vm.defineGlobal("", "NaN", Value::number(NAN));
    vm.defineGlobal("", "Infinity", Value::number(INFINITY));
    vm.defineGlobal("", "undefined", Value());
    vm.defineGlobalFunction("flash.utils", "getQualifiedClassName", &getQualifiedClassName, 1);
    vm.defineGlobalFunction("flash.utils", "getQualifiedSuperclassName", &getQualifiedSuperclassName, 1);
    vm.defineGlobalFunction("flash.utils", "getDefinitionByName", &getDefinitionByName, 1);
    // The runtime's own package offers the same functions.
    vm.defineGlobalFunction("avmplus", "getQualifiedClassName", &getQualifiedClassName, 1);
    vm.defineGlobalFunction("avmplus", "getQualifiedSuperclassName", &getQualifiedSuperclassName, 1);
}

} // namespace yx::avm2
