// Global functions: number parsing, escape/unescape, timers, and global constants.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <cmath>

namespace yx::avm1 {

namespace {

Value parseIntFn(NativeCall& c) {
    if (c.args.empty()) return Value();
    std::string s = c.vm.toString(c.args[0]);
    bool radixGiven = c.args.size() > 1;
    int radix = radixGiven ? c.vm.toInteger(c.args[1]) : 10;
    return parseIntString(s, radix, radixGiven, c.vm.version());
}

Value parseFloatFn(NativeCall& c) {
    if (c.args.empty()) return NAN;
    return parseFloatString(c.vm.toString(c.args[0]));
}

Value isNaNFn(NativeCall& c) { return c.args.empty() || std::isnan(c.vm.toNumber(c.args[0])); }

Value isFiniteFn(NativeCall& c) {
    return !c.args.empty() && std::isfinite(c.vm.toNumber(c.args[0]));
}

Value escapeFn(NativeCall& c) {
    if (c.args.empty()) return Value();
    std::string s = c.vm.toString(c.args[0]);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : s) {
        if (ch == 0) break;
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
            out.push_back(static_cast<char>(ch));
        } else {
            out.push_back('%');
            out.push_back(hex[ch >> 4]);
            out.push_back(hex[ch & 15]);
        }
    }
    return out;
}

int hexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// "+" is a space; "%" takes the next two characters when the first is a hex digit
// (dropped unless both are), otherwise just the next one, and the bad sequence goes.
Value unescapeFn(NativeCall& c) {
    if (c.args.empty()) return Value();
    std::string s = c.vm.toString(c.args[0]);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        if (ch == '+') {
            out.push_back(' ');
            continue;
        }
        if (ch != '%') {
            out.push_back(ch);
            continue;
        }
        int a = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
        if (a < 0) {
            i += 1;
            continue;
        }
        int b = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
        i += 2;
        if (b < 0) continue;
        char byte = static_cast<char>(a * 16 + b);
        if (byte == 0) break;
        out.push_back(byte);
    }
    return out;
}

// setInterval(fn, ms, args...) or setInterval(object, "method", ms, args...).
Value addTimer(NativeCall& c, bool repeat) {
    Vm& vm = c.vm;
    Vm::Timer t;
    size_t next;
    if (argIsFunction(c.args[0])) {
        t.fn = c.args[0];
        next = 1;
    } else if (c.args[0].isObject() && c.args.size() >= 2) {
        t.fn = c.args[0];
        t.method = vm.toString(c.args[1]);
        next = 2;
    } else {
        return Value();
    }
    if (next >= c.args.size() || c.args[next].isUndefined()) return Value();
    t.interval = vm.toNumber(c.args[next]);
    if (std::isnan(t.interval) || t.interval < 0) t.interval = 0;
    for (size_t i = next + 1; i < c.args.size(); ++i) t.args.push_back(c.args[i]);
    t.repeat = repeat;
    t.id = vm.nextTimerId++;
    t.due = vm.host().timerMs() + t.interval;
    vm.timers[t.id] = t;
    return static_cast<double>(t.id);
}

Value setIntervalFn(NativeCall& c) { return addTimer(c, true); }
Value setTimeoutFn(NativeCall& c) { return addTimer(c, false); }

Value clearTimerFn(NativeCall& c) {
    int id = c.vm.toInteger(c.args[0]);
    c.vm.timers.erase(id);
    return Value();
}

Value noop(NativeCall&) { return Value(); }

} // namespace

void installGlobals(Vm& vm) {
    Object* g = vm.global;
    const uint32_t h = Attr::DontEnum;
    vm.defineMethod(g, "parseInt", parseIntFn, 0, h);
    vm.defineMethod(g, "parseFloat", parseFloatFn, 0, h);
    vm.defineMethod(g, "isNaN", isNaNFn, 0, h);
    vm.defineMethod(g, "isFinite", isFiniteFn, 0, h);
    vm.defineMethod(g, "escape", escapeFn, 0, h);
    vm.defineMethod(g, "unescape", unescapeFn, 0, h);
    vm.defineMethod(g, "setInterval", setIntervalFn, 0, h);
    vm.defineMethod(g, "clearInterval", clearTimerFn, 0, h);
    vm.defineMethod(g, "setTimeout", setTimeoutFn, 0, h | Attr::OnlySwf8);
    vm.defineMethod(g, "clearTimeout", clearTimerFn, 0, h | Attr::OnlySwf8);
    vm.defineMethod(g, "updateAfterEvent", noop, 0, h);
    // The player's own start-up script leaves its scratch variable `o` behind, set to null.
    g->defineOwn("o", Value::null(), h);
    g->defineOwn("NaN", NAN, h);
    g->defineOwn("Infinity", INFINITY, h);
}

} // namespace yx::avm1
