// ASnative(family, index) and ASSetNative / ASSetNativeAccessor: the player's native
// functions by number, as its own class definitions reach them. The table is taken from the
// built-ins as installed, so scripts replacing a global do not change what a number means.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <string>

namespace yx::avm1 {

namespace {

// trace as a function: the action has no global of its own.
Value traceFn(NativeCall& c) {
    c.vm.trace(c.vm.toString(c.args[0]));
    return Value();
}

std::string key(int32_t family, int32_t index) {
    return std::to_string(family) + ":" + std::to_string(index);
}

// Families the table does not hold are asked of the ASnative installed before this one.
Value lookup(Vm& vm, Object* callee, int32_t family, int32_t index) {
    Property* t = callee->findOwn("__table", true);
    Object* table = t ? t->value.asObject() : nullptr;
    if (table)
        if (Property* p = table->findOwn(key(family, index), true)) return p->value;
    Property* prev = callee->findOwn("__previous", true);
    if (prev && argIsFunction(prev->value)) {
        Value argv[2] = {Value(static_cast<double>(family)), Value(static_cast<double>(index))};
        return vm.call(prev->value, Value(), Args(argv, 2));
    }
    return Value();
}

Value asNative(NativeCall& c) {
    if (c.args.size() != 2) return Value();
    const int32_t family = c.vm.toInt32(c.args[0]);
    const int32_t index = c.vm.toInt32(c.args[1]);
    return lookup(c.vm, c.callee, family, index);
}

// ASSetNative(obj, family, "a,b,c", first): obj.a = ASnative(family, first), then first+1 ...
// An empty entry still takes its number. A leading 6 to 9 (or 10) makes a new member visible
// only to movies of that version and later; a leading 1 alone is dropped.
void setNatives(NativeCall& c, bool accessors) {
    Vm& vm = c.vm;
    Object* obj = c.args[0].asObject();
    if (!obj || c.args.size() < 3) return;
    const int32_t family = vm.toInt32(c.args[1]);
    std::string names = vm.toString(c.args[2]);
    int32_t index = c.args.size() > 3 ? vm.toInt32(c.args[3]) : 0;
    Property* src = c.callee->findOwn("__source", true);
    Object* source = src ? src->value.asObject() : nullptr;
    if (!source) return;
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        if (comma == std::string::npos) comma = names.size();
        std::string name = names.substr(start, comma - start);
        uint32_t attrs = 0;
        if (name.size() > 2 && name[0] == '1' && name[1] == '0') {
            attrs = Attr::OnlySwf10;
            name.erase(0, 2);
        } else if (name.size() > 1 && name[0] >= '6' && name[0] <= '9') {
            static const uint32_t versions[] = {Attr::OnlySwf6, Attr::OnlySwf7, Attr::OnlySwf8,
                                                Attr::OnlySwf9};
            attrs = versions[name[0] - '6'];
            name.erase(0, 1);
        } else if (name.size() > 1 && name[0] == '1') {
            name.erase(0, 1); // a mark with no version limit
        }
        if (!name.empty()) {
            if (accessors) {
                Value getter = lookup(vm, source, family, index);
                Value setter = lookup(vm, source, family, index + 1);
                defineValue(obj, name, Value(), attrs);
                Property& p = *obj->findOwn(name, true);
                p.getter = getter.asObject();
                p.setter = setter.asObject();
                if (!p.getter) p.getter = vm.newNative([](NativeCall&) { return Value(); });
            } else if (Property* existing = obj->findOwn(name, true)) {
                // A member the object has keeps its attributes.
                existing->value = lookup(vm, source, family, index);
                existing->getter = existing->setter = nullptr;
            } else {
                obj->defineOwn(name, lookup(vm, source, family, index), attrs);
            }
        }
        index += accessors ? 2 : 1;
        if (comma == names.size()) break;
        start = comma + 1;
    }
}

Value asSetNative(NativeCall& c) {
    setNatives(c, false);
    return Value();
}

Value asSetNativeAccessor(NativeCall& c) {
    setNatives(c, true);
    return Value();
}

} // namespace

void installAsNative(Vm& vm) {
    Object* g = vm.global;
    Object* table = vm.newObject();
    auto put = [&](int32_t family, int32_t index, const Value& fn) {
        if (argIsFunction(fn)) table->defineOwn(key(family, index), fn);
    };
    auto member = [&](Object* o, const char* name) { return o ? vm.get(o, name) : Value(); };

    // Family 100: global functions.
    const char* globals[] = {"escape", "unescape", "parseInt", "parseFloat", nullptr,
                             "updateAfterEvent", "isNaN", "isFinite"};
    for (int i = 0; i < 8; ++i)
        if (globals[i]) put(100, i, member(g, globals[i]));
    put(100, 4, vm.newNative(traceFn));

    // Family 103: Date methods, local time first, the UTC forms from 128.
    Object* date = vm.dateProto;
    const char* dateLocal[] = {"getFullYear", "getYear",         "getMonth",   "getDate",
                               "getDay",      "getHours",        "getMinutes", "getSeconds",
                               "getMilliseconds", "setFullYear", "setMonth",   "setDate",
                               "setHours",    "setMinutes",      "setSeconds", "setMilliseconds",
                               "getTime",     "setTime",         "getTimezoneOffset", "toString",
                               "setYear"};
    for (int i = 0; i < 21; ++i) put(103, i, member(date, dateLocal[i]));
    const char* dateUtc[] = {"getUTCFullYear", "getUTCYear",    "getUTCMonth",   "getUTCDate",
                             "getUTCDay",      "getUTCHours",   "getUTCMinutes", "getUTCSeconds",
                             "getUTCMilliseconds", "setUTCFullYear", "setUTCMonth", "setUTCDate",
                             "setUTCHours",    "setUTCMinutes", "setUTCSeconds", "setUTCMilliseconds"};
    for (int i = 0; i < 16; ++i) put(103, 128 + i, member(date, dateUtc[i]));

    Value previous = member(g, "ASnative");
    Function* fn = vm.defineMethod(g, "ASnative", asNative, 0, Attr::DontEnum);
    fn->defineOwn("__table", table, Attr::Hidden);
    if (argIsFunction(previous)) fn->defineOwn("__previous", previous, Attr::Hidden);
    // The setters keep reaching this table whatever scripts do to the global.
    vm.defineMethod(g, "ASSetNative", asSetNative, 0, Attr::DontEnum)
        ->defineOwn("__source", Value(fn), Attr::Hidden);
    vm.defineMethod(g, "ASSetNativeAccessor", asSetNativeAccessor, 0, Attr::DontEnum)
        ->defineOwn("__source", Value(fn), Attr::Hidden);
}

} // namespace yx::avm1
