// String: UTF-16 text with the ECMAScript 3 methods ActionScript 3 keeps.
#include <algorithm>
#include <cmath>

#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/builtins/RegExpObject.h"

namespace yx::avm2 {

namespace {

std::u16string thisText(Vm& vm, const Value& self) {
    if (self.isString()) return self.asString()->text;
    if (self.isObject() && self.asObject() == vm.classes.string->prototype) return u"";
    return vm.toU16(self);
}

Value strV(Vm& vm, std::u16string s) { return Value::string(vm.newString(std::move(s))); }

// An integer position argument (ToInteger), with `def` when absent.
double intArg(Vm& vm, std::span<const Value> a, size_t i, double def) {
    if (i >= a.size() || a[i].isUndefined()) return def;
    double d = vm.toNumber(a[i]);
    if (std::isnan(d)) return 0;
    return std::trunc(d);
}

size_t clampPos(double d, size_t len) {
    if (d < 0) return 0;
    if (d > double(len)) return len;
    return size_t(d);
}

Value stringCall(Vm& vm, Value, std::span<const Value> a) {
    return a.empty() ? Value::string(vm.emptyString()) : Value::string(vm.toString(a[0]));
}

Value length(Vm& vm, Value self, std::span<const Value>) {
    return Value::integer(int32_t(thisText(vm, self).size()));
}

Value fromCharCode(Vm& vm, Value, std::span<const Value> a) {
    std::u16string s;
    for (const Value& v : a) s += char16_t(vm.toUint32(v) & 0xFFFF);
    return strV(vm, s);
}

Value charAt(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    double i = intArg(vm, a, 0, 0);
    if (i < 0 || i >= double(s.size())) return Value::string(vm.emptyString());
    return strV(vm, s.substr(size_t(i), 1));
}

Value charCodeAt(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    double i = intArg(vm, a, 0, 0);
    if (i < 0 || i >= double(s.size())) return Value::number(NAN);
    return Value::integer(s[size_t(i)]);
}

Value concat(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    for (const Value& v : a) s += vm.toU16(v);
    return strV(vm, s);
}

Value indexOf(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    std::u16string needle = vm.toU16(arg(a, 0));
    size_t from = clampPos(intArg(vm, a, 1, 0), s.size());
    size_t r = s.find(needle, from);
    return Value::integer(r == std::u16string::npos ? -1 : int32_t(r));
}

Value lastIndexOf(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    std::u16string needle = vm.toU16(arg(a, 0));
    double pos = a.size() > 1 ? vm.toNumber(a[1]) : INFINITY;
    size_t from = std::isnan(pos) ? s.size() : clampPos(std::trunc(pos), s.size());
    size_t r = s.rfind(needle, from);
    return Value::integer(r == std::u16string::npos ? -1 : int32_t(r));
}

Value slice(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    double len = double(s.size());
    double b = intArg(vm, a, 0, 0), e = intArg(vm, a, 1, len);
    if (b < 0) b += len;
    if (e < 0) e += len;
    size_t from = clampPos(b, s.size()), to = clampPos(e, s.size());
    return strV(vm, from < to ? s.substr(from, to - from) : u"");
}

Value substring(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    size_t from = clampPos(intArg(vm, a, 0, 0), s.size());
    size_t to = clampPos(intArg(vm, a, 1, double(s.size())), s.size());
    if (from > to) std::swap(from, to);
    return strV(vm, s.substr(from, to - from));
}

Value substr(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    double len = double(s.size());
    double b = intArg(vm, a, 0, 0);
    if (b < 0) b = std::max(0.0, b + len);
    double n = intArg(vm, a, 1, len);
    size_t from = clampPos(b, s.size());
    double count = std::min(std::max(n, 0.0), len - double(from));
    return strV(vm, s.substr(from, size_t(count)));
}

Value toLower(Vm& vm, Value self, std::span<const Value>) {
    std::u16string s = thisText(vm, self);
    for (auto& c : s)
        if (c < 0x80) c = char16_t(std::tolower(c));
        else if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) || (c >= 0x410 && c <= 0x42F)) c += 0x20;
        else if (c >= 0x400 && c <= 0x40F) c += 0x50;
    return strV(vm, s);
}

Value toUpper(Vm& vm, Value self, std::span<const Value>) {
    std::u16string s = thisText(vm, self);
    for (auto& c : s)
        if (c < 0x80) c = char16_t(std::toupper(c));
        else if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F)) c -= 0x20;
        else if (c >= 0x450 && c <= 0x45F) c -= 0x50;
    return strV(vm, s);
}

Value split(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    uint32_t limit = a.size() > 1 && !a[1].isUndefined() ? vm.toUint32(a[1]) : 0xFFFFFFFFu;
    if (RegExpObject* re = asRegExp(arg(a, 0))) return stringSplit(vm, vm.str(s), re, limit);
    std::vector<Value> parts;
    if (a.empty()) {
        parts.push_back(strV(vm, s));
    } else {
        // Flash Player splits by the text of any value, undefined included.
        std::u16string sep = vm.toU16(a[0]);
        if (sep.empty() && s.empty()) {
            parts.push_back(strV(vm, s)); // "".split("") is [""] in Flash Player
        } else if (sep.empty()) {
            for (size_t i = 0; i < s.size() && parts.size() < limit; ++i) parts.push_back(strV(vm, s.substr(i, 1)));
        } else {
            size_t pos = 0;
            while (parts.size() < limit) {
                size_t f = s.find(sep, pos);
                if (f == std::u16string::npos) {
                    parts.push_back(strV(vm, s.substr(pos)));
                    break;
                }
                parts.push_back(strV(vm, s.substr(pos, f - pos)));
                pos = f + sep.size();
            }
        }
    }
    return Value::object(vm.newArray(std::move(parts)));
}

Value replace(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self);
    if (RegExpObject* re = asRegExp(arg(a, 0))) return stringReplace(vm, vm.str(s), re, arg(a, 1));
    std::u16string pat = vm.toU16(arg(a, 0));
    size_t f = s.find(pat);
    if (f == std::u16string::npos) return strV(vm, s);
    Value rep = arg(a, 1);
    std::u16string with;
    if (rep.isObject() && dynamic_cast<FunctionObject*>(rep.asObject())) {
        Value args[3] = {strV(vm, pat), Value::integer(int32_t(f)), strV(vm, s)};
        with = vm.toU16(vm.call(rep, Value::null(), args));
    } else {
        std::u16string r = vm.toU16(rep);
        for (size_t i = 0; i < r.size(); ++i) {
            if (r[i] == u'$' && i + 1 < r.size()) {
                char16_t n = r[i + 1];
                if (n == u'$') { with += u'$'; ++i; continue; }
                if (n == u'&') { with += pat; ++i; continue; }
                if (n == u'`') { with += s.substr(0, f); ++i; continue; }
                if (n == u'\'') { with += s.substr(f + pat.size()); ++i; continue; }
            }
            with += r[i];
        }
    }
    return strV(vm, s.substr(0, f) + with + s.substr(f + pat.size()));
}

// A pattern that is not a RegExp is read as the source of one; like Flash Player, undefined
// and null become their text.
RegExpObject* patternArg(Vm& vm, const Value& v) {
    if (RegExpObject* re = asRegExp(v)) return re;
    return newRegExp(vm, vm.toU16(v), u"");
}

Value search(Vm& vm, Value self, std::span<const Value> a) {
    return Value::integer(stringSearch(vm, vm.str(thisText(vm, self)), patternArg(vm, arg(a, 0))));
}

Value match(Vm& vm, Value self, std::span<const Value> a) {
    return stringMatch(vm, vm.str(thisText(vm, self)), patternArg(vm, arg(a, 0)));
}

Value localeCompare(Vm& vm, Value self, std::span<const Value> a) {
    std::u16string s = thisText(vm, self), o = vm.toU16(arg(a, 0));
    return Value::integer(s < o ? -1 : s > o ? 1 : 0);
}

Value stringToString(Vm& vm, Value self, std::span<const Value>) {
    if (self.isString()) return self;
    if (self.isObject() && self.asObject() == vm.classes.string->prototype) return Value::string(vm.emptyString());
    vm.throwTypeError(1004, {"String.prototype.toString"});
}

} // namespace

void installStringClass(Vm& vm) {
    ClassObject* c = vm.defineClass("", "String", nullptr, nullptr);
    vm.classes.string = c;
    c->call = c->construct = &stringCall;
    c->isFinal = c->isSealed = true;
    vm.instanceAccessor(c, "length", &length, nullptr);
    vm.staticMethod(c, "fromCharCode", &fromCharCode, 1);
    vm.staticConst(c, "length", Value::integer(1));
    vm.prototypeMethod(c, "charAt", &charAt, 1);
    vm.prototypeMethod(c, "charCodeAt", &charCodeAt, 1);
    vm.prototypeMethod(c, "concat", &concat, 1);
    vm.prototypeMethod(c, "indexOf", &indexOf, 1);
    vm.prototypeMethod(c, "lastIndexOf", &lastIndexOf, 1);
    vm.prototypeMethod(c, "slice", &slice, 2);
    vm.prototypeMethod(c, "substring", &substring, 2);
    vm.prototypeMethod(c, "substr", &substr, 2);
    vm.prototypeMethod(c, "toLowerCase", &toLower, 0);
    vm.prototypeMethod(c, "toUpperCase", &toUpper, 0);
    vm.prototypeMethod(c, "toLocaleLowerCase", &toLower, 0);
    vm.prototypeMethod(c, "toLocaleUpperCase", &toUpper, 0);
    vm.prototypeMethod(c, "split", &split, 2);
    vm.prototypeMethod(c, "replace", &replace, 2);
    vm.prototypeMethod(c, "localeCompare", &localeCompare, 1);
    vm.prototypeMethod(c, "search", &search, 1);
    vm.prototypeMethod(c, "match", &match, 1);
    vm.prototypeMethod(c, "toString", &stringToString, 0);
    vm.prototypeMethod(c, "valueOf", &stringToString, 0);
}

} // namespace yx::avm2
