// Array: constructor, mutators, slicing, joining and sorting with the sort flags.
// The mutators move elements the way the player does: an element written by them is
// removed and added again, so it moves to the end of the enumeration order.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <algorithm>
#include <cmath>

namespace yx::avm1 {

namespace {

// Bit values of the sort options. installArray publishes the same numbers as the Array constants,
// and callers may combine them with |.
constexpr int kCaseInsensitive = 1;
constexpr int kDescending = 2;
constexpr int kUniqueSort = 4;
constexpr int kReturnIndexedArray = 8;
constexpr int kNumeric = 16;

// Elements are plain properties keyed by decimal index strings, so index 3 is the key "3".
std::string key(int64_t i) { return std::to_string(i); }

// Reads an own stored value directly and falls back to vm.get only when there is no own property
// with that key.
Value element(Vm& vm, Object* a, int64_t i) {
    std::string k = key(i);
    if (Property* p = a->findOwn(k, true)) return p->value;
    return vm.get(a, k);
}

// A DontDelete element is updated in place, or left as it is when it is also ReadOnly. Any other
// existing element is removed before being defined again.
void setElement(Object* a, int64_t i, const Value& v) {
    std::string k = key(i);
    if (Property* p = a->findOwn(k, true)) {
        if (p->attrs & Attr::DontDelete) {
            if (!(p->attrs & Attr::ReadOnly)) p->value = v;
            return;
        }
        a->removeOwn(k, true);
    }
    a->defineOwn(k, v);
}

// Missing keys and DontDelete elements are left alone.
void deleteElement(Object* a, int64_t i) {
    std::string k = key(i);
    if (Property* p = a->findOwn(k, true); p && !(p->attrs & Attr::DontDelete)) a->removeOwn(k, true);
}

// Only real arrays have arrayLength updated. Other objects used as arrays get a "length" property
// written through vm.put.
void setLength(Vm& vm, Object* a, int64_t n) {
    if (a->kind() == ObjectKind::Array)
        setArrayLength(a, static_cast<int32_t>(n));
    else
        vm.put(a, "length", static_cast<double>(n));
}

// Resolves a relative start/end argument against a length.
int64_t relIndex(Vm& vm, const Value& v, int64_t len, int64_t dflt) {
    // Undefined uses dflt, NaN counts as 0, fractions are truncated, negatives count from the end,
    // and the result stays within 0..len. Example with len 5: -2 gives 3, -9 gives 0, 7 gives 5
    // and 2.7 gives 2.
    if (v.isUndefined()) return dflt;
    double d = vm.toNumber(v);
    if (std::isnan(d)) d = 0;
    d = std::trunc(d);
    if (d < 0) d = std::max<double>(0, static_cast<double>(len) + d);
    return static_cast<int64_t>(std::min<double>(d, static_cast<double>(len)));
}

Value arrayConstruct(NativeCall& c) {
    Vm& vm = c.vm;
    Object* a;
    Object* self = c.thisObject();
    const bool inPlace = c.construct && self; // super() from a subclass
    if (inPlace) {
        // The existing this object itself becomes the array, and undefined is returned instead of
        // a new object.
        a = self;
        a->setKind(ObjectKind::Array);
    } else {
        // The new array takes the callee's prototype property, or Array.prototype when that
        // property is not an object.
        Object* proto = vm.get(c.callee, "prototype").asObject();
        a = vm.make<Object>(proto ? proto : vm.arrayProto, ObjectKind::Array);
    }
    // A single number sets only the length and defines no elements. new Array(3) has length 3 and
    // no own keys, while new Array("3") holds one element.
    if (c.args.size() == 1 && c.args[0].isNumber()) {
        a->arrayLength = doubleToInt32(c.args[0].asNumber());
    } else {
        for (size_t i = 0; i < c.args.size(); ++i) a->defineOwn(key(static_cast<int64_t>(i)), c.args[i]);
        a->arrayLength = static_cast<int32_t>(c.args.size());
    }
    return inPlace ? Value() : Value(a);
}

Value arrayPush(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    // Appends at the current length and returns the new one. Example: length 2 with push(a, b)
    // writes keys 2 and 3 and returns 4.
    int64_t n = lengthOf(c.vm, a);
    for (const Value& v : c.args) setElement(a, n++, v);
    setLength(c.vm, a, n);
    return static_cast<double>(n);
}

Value arrayPop(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    int64_t n = lengthOf(c.vm, a);
    // An empty array returns undefined, and its length is not touched.
    if (n <= 0) return Value();
    Value v = element(c.vm, a, n - 1);
    deleteElement(a, n - 1);
    setLength(c.vm, a, n - 1);
    return v;
}

Value arrayShift(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    int64_t n = lengthOf(c.vm, a);
    if (n <= 0) return Value();
    c.vm.checkArrayItems(static_cast<uint64_t>(n)); // every element moves
    Value first = element(c.vm, a, 0);
    // Moves each element one index lower, working from the front so no element is overwritten
    // before it is read. The old last index is then deleted.
    for (int64_t i = 1; i < n; ++i) setElement(a, i - 1, element(c.vm, a, i));
    deleteElement(a, n - 1);
    setLength(c.vm, a, n - 1);
    return first;
}

Value arrayUnshift(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    int64_t n = std::max<int64_t>(0, lengthOf(c.vm, a));
    const int64_t k = static_cast<int64_t>(c.args.size());
    c.vm.checkArrayItems(static_cast<uint64_t>(n + k));
    // Copies from the end backwards so no element is overwritten before it is moved. Example: two
    // elements and one argument give a[2]=a[1], then a[1]=a[0], then a[0]=argument.
    for (int64_t i = n - 1; i >= 0; --i) setElement(a, i + k, element(c.vm, a, i));
    for (int64_t j = 0; j < k; ++j) setElement(a, j, c.args[static_cast<size_t>(j)]);
    setLength(c.vm, a, n + k);
    return static_cast<double>(n + k);
}

std::string joinItems(Vm& vm, Object* a, const std::string& sep) {
    std::string out;
    auto items = arrayItems(vm, a);
    for (size_t i = 0; i < items.size(); ++i) {
        std::string item = vm.toString(items[i]);
        // The size checked counts the separator even for the first item, where none is appended.
        vm.checkStringSize(uint64_t(out.size()) + sep.size() + item.size());
        if (i) out += sep;
        out += item;
    }
    return out;
}

Value arrayJoin(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    // An undefined separator means a comma; any other value, including null, is converted to a
    // string.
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
    int64_t n = lengthOf(c.vm, a);
    if (n > 0) c.vm.checkArrayItems(static_cast<uint64_t>(n));
    // Swaps mirrored pairs. With an odd length the middle element is not written and keeps its
    // place in enumeration order.
    for (int64_t i = 0; i < n / 2; ++i) {
        int64_t j = n - 1 - i;
        Value vi = element(c.vm, a, i), vj = element(c.vm, a, j);
        setElement(a, i, vj);
        setElement(a, j, vi);
    }
    return a;
}

Value arraySlice(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    auto items = arrayItems(c.vm, a);
    int64_t len = static_cast<int64_t>(items.size());
    // Example: five items with slice(-3) give start 2 and end 5. A start at or past the end yields
    // an empty array.
    int64_t s = relIndex(c.vm, c.args[0], len, 0);
    int64_t e = relIndex(c.vm, c.args[1], len, len);
    std::vector<Value> out;
    for (int64_t i = s; i < e; ++i) out.push_back(items[static_cast<size_t>(i)]);
    return c.vm.newArray(out);
}

Value arraySplice(NativeCall& c) {
    Object* a = c.thisObject();
    // Returns undefined without changing anything when there is no start. It does the same below
    // when the count is undefined or negative.
    if (!a || c.args.empty() || c.args[0].isUndefined()) return Value();
    Vm& vm = c.vm;
    auto items = arrayItems(vm, a);
    int64_t len = static_cast<int64_t>(items.size());
    int64_t s = relIndex(vm, c.args[0], len, 0);
    int64_t count = len - s;
    if (c.args.size() > 1) {
        if (c.args[1].isUndefined()) return Value();
        double d = vm.toNumber(c.args[1]);
        if (d < 0) return Value();
        if (std::isnan(d)) d = 0;
        // The count is truncated and capped at what remains after the start; NaN removes nothing.
        count = static_cast<int64_t>(std::min<double>(std::trunc(d), static_cast<double>(len - s)));
    }
    // Builds the whole new sequence, writes it back from the start index on, and deletes the
    // indices past its end. Example: five items with splice(1, 2, "x") remove items 1 and 2, write
    // x, 3, 4 at indices 1 to 3 and delete index 4, leaving length 4.
    std::vector<Value> removed(items.begin() + s, items.begin() + s + count);
    std::vector<Value> result(items.begin(), items.begin() + s);
    for (size_t i = 2; i < c.args.size(); ++i) result.push_back(c.args[i]);
    result.insert(result.end(), items.begin() + s + count, items.end());
    for (size_t i = static_cast<size_t>(s); i < result.size(); ++i)
        setElement(a, static_cast<int64_t>(i), result[i]);
    for (int64_t i = static_cast<int64_t>(result.size()); i < len; ++i) deleteElement(a, i);
    setLength(vm, a, static_cast<int64_t>(result.size()));
    return vm.newArray(removed);
}

Value arrayConcat(NativeCall& c) {
    Object* a = c.thisObject();
    std::vector<Value> out;
    // A call with no this starts from an empty list. Array arguments are flattened one level;
    // everything else is appended as it is.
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

char16_t foldChar(char16_t ch) {
    // Lowercases by adding 32 in four blocks: ASCII A–Z, Latin-1 capitals except the
    // multiplication sign 0xD7, Greek 0x391–0x3A9 and Cyrillic 0x410–0x42F. All other characters
    // compare unchanged.
    if (ch >= 'A' && ch <= 'Z') return ch + 32;
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 32;
    if (ch >= 0x391 && ch <= 0x3A9) return ch + 32;
    if (ch >= 0x410 && ch <= 0x42F) return ch + 32;
    return ch;
}

int compareStrings(const std::string& a, const std::string& b, bool caseInsensitive) {
    std::u16string x = toUtf16(a), y = toUtf16(b);
    if (caseInsensitive) {
        for (auto& ch : x) ch = foldChar(ch);
        for (auto& ch : y) ch = foldChar(ch);
    }
    // Compares UTF-16 code units in order, so without folding "Z" sorts before "a".
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareValues(Vm& vm, const Value& a, const Value& b, int flags) {
    // NUMERIC only applies when both are numbers; everything else compares as text.
    if ((flags & kNumeric) && a.isNumber() && b.isNumber()) {
        double x = a.asNumber(), y = b.asNumber();
        // NaN sorts after every number and equals another NaN.
        if (std::isnan(x) && std::isnan(y)) return 0;
        if (std::isnan(x)) return 1;
        if (std::isnan(y)) return -1;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Mixed types, or NUMERIC with a non-number, compare as strings, so 10 sorts before 9 without
    // the flag.
    return compareStrings(vm.toString(a), vm.toString(b), flags & kCaseInsensitive);
}

using Compare = std::function<int(const Value&, const Value&)>;

// The player's quicksort: the first element is the pivot, the scans meet, and the
// pivot then moves left past elements not greater than it. Equal elements end up in
// the order this produces, and comparators see the same sequence of calls.
std::vector<size_t> sortIndices(const std::vector<Value>& items, bool descending,
                                const Compare& cmp, bool& duplicate) {
    // Sorts a permutation of indices rather than the values, so finishSort can either return the
    // indices or reorder the items from one result.
    std::vector<size_t> a(items.size());
    for (size_t i = 0; i < a.size(); ++i) a[i] = i;
    duplicate = false;
    // Any comparison returning 0 records a duplicate. Descending order simply negates each result.
    auto compare = [&](size_t x, size_t y) {
        int r = cmp(items[x], items[y]);
        if (r == 0) duplicate = true;
        return descending ? -r : r;
    };
    // An explicit stack of ranges takes the place of recursion.
    std::vector<std::pair<int64_t, int64_t>> work;
    work.emplace_back(0, static_cast<int64_t>(a.size()) - 1);
    while (!work.empty()) {
        auto [lo, hi] = work.back();
        work.pop_back();
        if (lo >= hi) continue;
        const size_t pivot = a[lo];
        int64_t i = lo + 1, j = hi;
        while (true) {
            while (i < j && compare(pivot, a[i]) > 0) ++i;
            while (j > i && compare(pivot, a[j]) <= 0) --j;
            if (i >= j) break;
            std::swap(a[i], a[j]);
        }
        // Steps back from the meeting point to the last element less than the pivot and swaps the
        // pivot there. Example: values 3, 1, 2 stop with i at 2; since 3 > 2 the pivot swaps
        // there, giving 2, 1, 3, and the left range 2, 1 then sorts to 1, 2, 3.
        int64_t k = i;
        while (k > lo && compare(pivot, a[k]) <= 0) --k;
        std::swap(a[lo], a[k]);
        work.emplace_back(k + 1, hi); // runs after the left part, as recursion would
        work.emplace_back(lo, k - 1);
    }
    return a;
}

Value finishSort(Vm& vm, Object* a, const std::vector<Value>& items,
                 const std::vector<size_t>& idx, int flags, bool duplicate) {
    // With UNIQUESORT, any equal comparison returns 0 and leaves the array untouched.
    if ((flags & kUniqueSort) && duplicate) return 0.0;
    // RETURNINDEXEDARRAY returns a new array of the original positions in sorted order, and also
    // leaves the array as it was.
    if (flags & kReturnIndexedArray) {
        std::vector<Value> out;
        for (size_t i : idx) out.push_back(static_cast<double>(i));
        return vm.newArray(out);
    }
    // Otherwise the items are written back in sorted order and the same array is returned.
    for (size_t i = 0; i < idx.size(); ++i) setElement(a, static_cast<int64_t>(i), items[idx[i]]);
    return a;
}

Value arraySort(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a) return Value();
    Vm& vm = c.vm;
    Value fn;
    int flags = 0;
    // sort(), sort(compare[, flags]) or sort(flags); a number first with a defined
    // second argument takes its flags from the second.
    if (!c.args.empty()) {
        const Value& a0 = c.args[0];
        const bool second = c.args.size() > 1 && !c.args[1].isUndefined();
        // Any object is taken as the comparator, and flags then come from a defined second
        // argument. Example: sort(16) uses NUMERIC, while sort(16, 2) uses DESCENDING. A first
        // argument that is neither an object nor a number returns undefined without sorting.
        if (a0.isObject()) {
            fn = a0;
            if (second) flags = vm.toInt32(c.args[1]);
        } else if (a0.isNumber()) {
            flags = vm.toInt32(second ? c.args[1] : a0);
        } else {
            return Value();
        }
    }
    auto items = arrayItems(vm, a);
    Compare cmp;
    if (!fn.isUndefined()) {
        // The comparator is called with undefined as this, and its result is reduced to its sign;
        // NaN counts as equal. Flags still apply, so DESCENDING reverses even a custom order.
        cmp = [&](const Value& x, const Value& y) {
            Value argv[2] = {x, y};
            double r = vm.toNumber(vm.call(fn, Value(), Args(argv, 2)));
            return r > 0 ? 1 : (r < 0 ? -1 : 0);
        };
    } else {
        cmp = [&](const Value& x, const Value& y) { return compareValues(vm, x, y, flags); };
    }
    bool dup = false;
    auto idx = sortIndices(items, flags & kDescending, cmp, dup);
    return finishSort(vm, a, items, idx, flags, dup);
}

// The sort key of an element: its own stored field (no getters, no prototypes);
// elements that are not objects are compared themselves.
Value fieldOf(const Value& v, const std::string& field) {
    Object* o = v.asObject();
    // Example: sorting on "age" gives {age: 3} the key 3, an object without that field undefined,
    // and the number 5 the key 5.
    if (!o) return v;
    if (Property* p = o->findOwn(field, true)) return p->value;
    return Value();
}

Value arraySortOn(NativeCall& c) {
    Object* a = c.thisObject();
    if (!a || c.args.empty()) return Value();
    Vm& vm = c.vm;
    std::vector<std::string> fields;
    if (Object* list = c.args[0].asObject(); list && list->kind() == ObjectKind::Array) {
        for (auto& v : arrayItems(vm, list)) fields.push_back(vm.toString(v));
    } else if (!c.args[0].isUndefined()) {
        fields.push_back(vm.toString(c.args[0]));
    }
    // When no field names are usable, the array is returned unsorted.
    if (fields.empty()) return a;
    std::vector<int> fieldFlags(fields.size(), 0);
    if (Object* fl = c.args[1].asObject(); fl && fl->kind() == ObjectKind::Array) {
        auto fv = arrayItems(vm, fl);
        // A flag array is used only when its length matches the field count; otherwise every field
        // keeps 0.
        if (fv.size() == fields.size())
            for (size_t i = 0; i < fv.size(); ++i) fieldFlags[i] = vm.toInt32(fv[i]);
    } else if (c.args[1].isNumber()) {
        int f = vm.toInt32(c.args[1]);
        for (auto& x : fieldFlags) x = f;
    }
    // UNIQUESORT and RETURNINDEXEDARRAY come from the first field's options.
    const int flags = fieldFlags[0];
    auto items = arrayItems(vm, a);
    // Fields compare in turn and the first non-zero result decides. DESCENDING is applied per
    // field here, so sortIndices is asked for ascending order.
    Compare cmp = [&](const Value& x, const Value& y) {
        for (size_t i = 0; i < fields.size(); ++i) {
            int r = compareValues(vm, fieldOf(x, fields[i]), fieldOf(y, fields[i]), fieldFlags[i]);
            if (fieldFlags[i] & kDescending) r = -r;
            if (r != 0) return r;
        }
        return 0;
    };
    bool dup = false;
    auto idx = sortIndices(items, false, cmp, dup);
    return finishSort(vm, a, items, idx, flags, dup);
}

} // namespace

void installArray(Vm& vm) {
    vm.arrayProto = vm.make<Object>(vm.objectProto);
    Function* ctor = vm.defineClass(vm.global, "Array", arrayConstruct, vm.arrayProto,
                                    Attr::DontEnum);
    // Both entry points use arrayConstruct. Calling Array without new therefore carries no
    // construct flag and builds a new array.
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
    // The option constants are read-only, non-deletable and hidden from enumeration, and they
    // match the bit values used by the sort code.
    const uint32_t k = Attr::DontEnum | Attr::DontDelete | Attr::ReadOnly;
    ctor->defineOwn("CASEINSENSITIVE", 1.0, k);
    ctor->defineOwn("DESCENDING", 2.0, k);
    ctor->defineOwn("UNIQUESORT", 4.0, k);
    ctor->defineOwn("RETURNINDEXEDARRAY", 8.0, k);
    ctor->defineOwn("NUMERIC", 16.0, k);
}

Object* Vm::newArray(std::span<const Value> items) {
    auto* a = make<Object>(arrayProto, ObjectKind::Array);
    // Keys run from "0" to "n-1", and arrayLength is set directly to the item count.
    for (size_t i = 0; i < items.size(); ++i) a->defineOwn(std::to_string(i), items[i]);
    a->arrayLength = static_cast<int32_t>(items.size());
    return a;
}

} // namespace yx::avm1
