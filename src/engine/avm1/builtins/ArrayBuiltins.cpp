// Array: constructor, mutators, slicing, joining and sorting with the sort flags.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <algorithm>
#include <cmath>

namespace yx::avm1 {

namespace {

constexpr int kCaseInsensitive = 1;
constexpr int kDescending = 2;
constexpr int kUniqueSort = 4;
constexpr int kReturnIndexedArray = 8;
constexpr int kNumeric = 16;

// Rewrites the element properties of an array-like object.
void setItems(Vm& vm, Object* a, const std::vector<Value>& items) {
    std::vector<std::string> doomed;
    for (auto& p : a->properties()) {
        uint32_t i;
        if (isArrayIndex(p.name, i)) doomed.push_back(p.name);
    }
    for (auto& n : doomed) a->removeOwn(n, true);
    for (size_t i = 0; i < items.size(); ++i) a->defineOwn(indexToString(static_cast<uint32_t>(i)), items[i]);
    if (a->kind() == ObjectKind::Array)
        a->arrayLength = static_cast<uint32_t>(items.size());
    else
        vm.put(a, "length", static_cast<double>(items.size()));
}

void setLength(Vm& vm, Object* a, uint32_t n) { vm.put(a, "length", static_cast<double>(n)); }

// Resolves a relative start/end argument against a length.
int64_t relIndex(Vm& vm, const Value& v, int64_t len, int64_t dflt) {
    if (v.isUndefined()) return dflt;
    double d = vm.toNumber(v);
    if (std::isnan(d)) d = 0;
    d = std::trunc(d);
    if (d < 0) d = std::max<double>(0, len + d);
    return static_cast<int64_t>(std::min<double>(d, static_cast<double>(len)));
}

Value arrayConstruct(NativeCall& c) {
    Vm& vm = c.vm;
    Object* a;
    Object* self = c.thisObject();
    if (c.construct && self) {
        // super() from a subclass: the object becomes an array.
        a = self;
        a->setKind(ObjectKind::Array);
    } else {
        Object* proto = vm.get(c.callee, "prototype").asObject();
        a = vm.make<Object>(proto ? proto : vm.arrayProto, ObjectKind::Array);
    }
    if (c.args.size() == 1 && c.args[0].isNumber()) {
        double n = c.args[0].asNumber();
        if (n >= 0 && n < 4294967296.0 && n == std::trunc(n)) {
            a->arrayLength = static_cast<uint32_t>(n);
        } else {
            a->arrayLength = 0;
        }
        return c.construct && self ? Value() : Value(a);
    }
    for (size_t i = 0; i < c.args.size(); ++i)
        a->defineOwn(indexToString(static_cast<uint32_t>(i)), c.args[i]);
    a->arrayLength = static_cast<uint32_t>(c.args.size());
    return c.construct && self ? Value() : Value(a);
}

Value arrayPush(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    uint32_t n = lengthOf(c.vm, a);
    for (const Value& v : c.args) c.vm.put(a, indexToString(n++), v);
    setLength(c.vm, a, n);
    return static_cast<double>(n);
}

Value arrayPop(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    uint32_t n = lengthOf(c.vm, a);
    if (n == 0) return Value();
    std::string key = indexToString(n - 1);
    Value v = c.vm.get(a, key);
    a->removeOwn(key, true);
    setLength(c.vm, a, n - 1);
    return v;
}

Value arrayShift(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    auto items = arrayItems(c.vm, a);
    if (items.empty()) return Value();
    Value first = items.front();
    items.erase(items.begin());
    setItems(c.vm, a, items);
    return first;
}

Value arrayUnshift(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    auto items = arrayItems(c.vm, a);
    items.insert(items.begin(), c.args.begin(), c.args.end());
    setItems(c.vm, a, items);
    return static_cast<double>(items.size());
}

std::string joinItems(Vm& vm, Object* a, const std::string& sep) {
    std::string out;
    uint32_t n = lengthOf(vm, a);
    for (uint32_t i = 0; i < n; ++i) {
        if (i) out += sep;
        Value v = vm.get(a, indexToString(i));
        out += v.isUndefined() ? (vm.version() >= 7 ? "undefined" : "") : vm.toString(v);
    }
    return out;
}

Value arrayJoin(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    std::string sep = c.args[0].isUndefined() ? std::string(",") : c.vm.toString(c.args[0]);
    return joinItems(c.vm, a, sep);
}

Value arrayToString(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    return joinItems(c.vm, a, ",");
}

Value arrayReverse(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    auto items = arrayItems(c.vm, a);
    std::reverse(items.begin(), items.end());
    setItems(c.vm, a, items);
    return a;
}

Value arraySlice(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    auto items = arrayItems(c.vm, a);
    int64_t len = static_cast<int64_t>(items.size());
    int64_t s = relIndex(c.vm, c.args[0], len, 0);
    int64_t e = relIndex(c.vm, c.args[1], len, len);
    std::vector<Value> out;
    for (int64_t i = s; i < e; ++i) out.push_back(items[static_cast<size_t>(i)]);
    return c.vm.newArray(out);
}

Value arraySplice(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a || c.args.empty()) return Value();
    auto items = arrayItems(c.vm, a);
    int64_t len = static_cast<int64_t>(items.size());
    int64_t s = relIndex(c.vm, c.args[0], len, 0);
    int64_t count = len - s;
    if (c.args.size() > 1) {
        double d = c.vm.toNumber(c.args[1]);
        if (std::isnan(d) || d < 0) d = 0;
        count = static_cast<int64_t>(std::min<double>(std::trunc(d), static_cast<double>(len - s)));
    }
    std::vector<Value> removed(items.begin() + s, items.begin() + s + count);
    items.erase(items.begin() + s, items.begin() + s + count);
    std::vector<Value> inserted;
    for (size_t i = 2; i < c.args.size(); ++i) inserted.push_back(c.args[i]);
    items.insert(items.begin() + s, inserted.begin(), inserted.end());
    setItems(c.vm, a, items);
    return c.vm.newArray(removed);
}

Value arrayConcat(NativeCall& c) {
    Object* a = c.thisObject();
    std::vector<Value> out;
    if (a) out = arrayItems(c.vm, a);
    for (const Value& v : c.args) {
        Object* o = v.asObject();
        if (o && o->kind() == ObjectKind::Array) {
            auto more = arrayItems(c.vm, o);
            out.insert(out.end(), more.begin(), more.end());
        } else {
            out.push_back(v);
        }
    }
    return c.vm.newArray(out);
}

// ---- sorting ----

int compareStrings(const std::string& a, const std::string& b, bool caseInsensitive) {
    std::u16string x = toUtf16(a), y = toUtf16(b);
    if (caseInsensitive) {
        for (auto& ch : x)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char16_t>(ch - 'A' + 'a');
        for (auto& ch : y)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char16_t>(ch - 'A' + 'a');
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareValues(Vm& vm, const Value& a, const Value& b, int flags) {
    if (flags & kNumeric) {
        if (a.isNumber() && b.isNumber()) {
            double x = a.asNumber(), y = b.asNumber();
            if (std::isnan(x) && std::isnan(y)) return 0;
            if (std::isnan(x)) return 1;
            if (std::isnan(y)) return -1;
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // Mixed or non-number values compare as numbers when both convert.
        double x = vm.toNumber(a), y = vm.toNumber(b);
        if (!std::isnan(x) && !std::isnan(y)) return x < y ? -1 : (x > y ? 1 : 0);
    }
    return compareStrings(vm.toString(a), vm.toString(b), flags & kCaseInsensitive);
}

// Sorts items with cmp; returns the permutation, or empty when UNIQUESORT found equals.
std::vector<size_t> sortIndices(Vm& vm, const std::vector<Value>& items, int flags,
                                const std::function<int(const Value&, const Value&)>& cmp,
                                bool& duplicate) {
    std::vector<size_t> idx(items.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    duplicate = false;
    const bool desc = flags & kDescending;
    std::stable_sort(idx.begin(), idx.end(), [&](size_t x, size_t y) {
        int r = cmp(items[x], items[y]);
        if (r == 0 && x != y) duplicate = true;
        return desc ? r > 0 : r < 0;
    });
    return idx;
}

Value finishSort(Vm& vm, Object* a, const std::vector<Value>& items,
                 const std::vector<size_t>& idx, int flags, bool duplicate) {
    if ((flags & kUniqueSort) && duplicate) return 0.0;
    if (flags & kReturnIndexedArray) {
        std::vector<Value> out;
        for (size_t i : idx) out.push_back(static_cast<double>(i));
        return vm.newArray(out);
    }
    std::vector<Value> sorted;
    for (size_t i : idx) sorted.push_back(items[i]);
    // Holes keep their place at the end.
    uint32_t len = lengthOf(vm, a);
    setItems(vm, a, sorted);
    if (a->kind() == ObjectKind::Array) a->arrayLength = std::max(a->arrayLength, len);
    return a;
}

Value arraySort(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    Vm& vm = c.vm;
    Value fn;
    int flags = 0;
    if (argIsFunction(c.args[0])) {
        fn = c.args[0];
        if (c.args.size() > 1) flags = vm.toInt32(c.args[1]);
    } else if (!c.args.empty()) {
        flags = vm.toInt32(c.args[0]);
    }
    auto items = arrayItems(vm, a);
    std::function<int(const Value&, const Value&)> cmp;
    if (!fn.isUndefined()) {
        cmp = [&](const Value& x, const Value& y) {
            Value argv[2] = {x, y};
            double r = vm.toNumber(vm.call(fn, Value(), Args(argv, 2)));
            return r > 0 ? 1 : (r < 0 ? -1 : 0);
        };
    } else {
        cmp = [&](const Value& x, const Value& y) { return compareValues(vm, x, y, flags); };
    }
    bool dup = false;
    auto idx = sortIndices(vm, items, flags, cmp, dup);
    return finishSort(vm, a, items, idx, flags, dup);
}

Value arraySortOn(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    Vm& vm = c.vm;
    std::vector<std::string> fields;
    if (Object* list = c.args[0].asObject(); list && list->kind() == ObjectKind::Array) {
        for (auto& v : arrayItems(vm, list)) fields.push_back(vm.toString(v));
    } else if (!c.args[0].isUndefined()) {
        fields.push_back(vm.toString(c.args[0]));
    }
    std::vector<int> fieldFlags(fields.size(), 0);
    int flags = 0;
    if (Object* fl = c.args[1].asObject(); fl && fl->kind() == ObjectKind::Array) {
        auto fv = arrayItems(vm, fl);
        if (fv.size() == fields.size())
            for (size_t i = 0; i < fv.size(); ++i) fieldFlags[i] = vm.toInt32(fv[i]);
    } else if (!c.args[1].isUndefined()) {
        flags = vm.toInt32(c.args[1]);
        for (auto& f : fieldFlags) f = flags;
    }
    auto items = arrayItems(vm, a);
    auto cmp = [&](const Value& x, const Value& y) {
        for (size_t i = 0; i < fields.size(); ++i) {
            Value fx = vm.getMember(x, fields[i]);
            Value fy = vm.getMember(y, fields[i]);
            int r = compareValues(vm, fx, fy, fieldFlags[i]);
            if (fieldFlags[i] & kDescending) r = -r;
            if (r != 0) return r;
        }
        return 0;
    };
    bool dup = false;
    // Per-field descending is applied in cmp; the overall flag only when uniform.
    auto idx = sortIndices(vm, items, 0, cmp, dup);
    return finishSort(vm, a, items, idx, flags & ~kDescending, dup);
}

} // namespace

void installArray(Vm& vm) {
    vm.arrayProto = vm.make<Object>(vm.objectProto);
    Function* ctor = vm.defineClass(vm.global, "Array", arrayConstruct, vm.arrayProto,
                                    Attr::DontEnum);
    ctor->nativeConstruct = arrayConstruct;
    ctor->native = arrayConstruct;
    vm.arrayCtor = ctor;
    Object* p = vm.arrayProto;
    const uint32_t h = Attr::DontEnum;
    vm.defineMethod(p, "push", arrayPush, 0, h);
    vm.defineMethod(p, "pop", arrayPop, 0, h);
    vm.defineMethod(p, "shift", arrayShift, 0, h);
    vm.defineMethod(p, "unshift", arrayUnshift, 0, h);
    vm.defineMethod(p, "join", arrayJoin, 0, h);
    vm.defineMethod(p, "toString", arrayToString, 0, h);
    vm.defineMethod(p, "reverse", arrayReverse, 0, h);
    vm.defineMethod(p, "slice", arraySlice, 0, h);
    vm.defineMethod(p, "splice", arraySplice, 0, h);
    vm.defineMethod(p, "concat", arrayConcat, 0, h);
    vm.defineMethod(p, "sort", arraySort, 0, h);
    vm.defineMethod(p, "sortOn", arraySortOn, 0, h);
    const uint32_t k = Attr::DontEnum | Attr::DontDelete | Attr::ReadOnly;
    ctor->defineOwn("CASEINSENSITIVE", 1.0, k);
    ctor->defineOwn("DESCENDING", 2.0, k);
    ctor->defineOwn("UNIQUESORT", 4.0, k);
    ctor->defineOwn("RETURNINDEXEDARRAY", 8.0, k);
    ctor->defineOwn("NUMERIC", 16.0, k);
}

Object* Vm::newArray(std::span<const Value> items) {
    auto* a = make<Object>(arrayProto, ObjectKind::Array);
    for (size_t i = 0; i < items.size(); ++i)
        a->defineOwn(indexToString(static_cast<uint32_t>(i)), items[i]);
    a->arrayLength = static_cast<uint32_t>(items.size());
    return a;
}

} // namespace yx::avm1
