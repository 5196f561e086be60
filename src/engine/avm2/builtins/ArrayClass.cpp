// Array: a dense list of values with the ECMAScript 3 and ActionScript 3 methods. Holes
// read as undefined.
#include <algorithm>
#include <cmath>

#include "engine/avm2/NumberFormat.h"
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

class ArrayObject final : public Object {
public:
    using Object::Object;
    std::vector<Value> items;

    // An index key: non-negative integral numbers, or strings spelling one.
    static bool indexOf(const Value& key, uint32_t& i) {
        if (key.isInt()) {
            if (key.asInt() < 0) return false;
            i = uint32_t(key.asInt());
            return true;
        }
        if (key.isUInt()) {
            i = key.asUInt();
            return i != 0xFFFFFFFFu;
        }
        if (key.isDouble()) {
            double d = key.asDouble();
            if (d >= 0 && d < 4294967295.0 && d == std::trunc(d)) {
                i = uint32_t(d);
                return true;
            }
            return false;
        }
        if (key.isString()) return Vm::isArrayIndex(key.asString()->text, i);
        return false;
    }
    bool getSpecial(Vm&, const Value& key, Value& out) override {
        uint32_t i;
        if (!indexOf(key, i) || i >= items.size()) return false;
        out = items[i];
        return true;
    }
    bool setSpecial(Vm&, const Value& key, const Value& v) override {
        uint32_t i;
        if (!indexOf(key, i)) return false;
        // Far-off indices stay ordinary properties instead of allocating the gap.
        if (i >= items.size() + (1u << 24)) return false;
        if (i >= items.size()) items.resize(size_t(i) + 1);
        items[i] = v;
        return true;
    }
    bool hasSpecial(Vm&, const Value& key) override {
        uint32_t i;
        return indexOf(key, i) && i < items.size();
    }
    bool deleteSpecial(Vm&, const Value& key, bool& result) override {
        uint32_t i;
        if (!indexOf(key, i)) return false;
        if (i < items.size()) items[i] = Value();
        result = true;
        return true;
    }
    uint32_t specialCount() const override { return uint32_t(items.size()); }
    Value specialKey(Vm& vm, uint32_t i) override { return Value::string(vm.str(std::to_string(i - 1))); }
    Value specialValue(Vm&, uint32_t i) override { return i - 1 < items.size() ? items[i - 1] : Value(); }
    const char* nativeKind() const override { return "Array"; }
    void trace(Heap& heap) override {
        Object::trace(heap);
        for (auto& v : items) heap.mark(v);
    }
};

ArrayObject* asArray(const Value& v) { return v.isObject() ? dynamic_cast<ArrayObject*>(v.asObject()) : nullptr; }
std::vector<Value>& arrayItems(ArrayObject* a) { return a->items; }

Object* Vm::newArray(std::vector<Value> items) {
    auto* a = heap.make<ArrayObject>(classes.array->instanceTraits, classes.array->prototype);
    a->cls = classes.array;
    a->items = std::move(items);
    return a;
}

namespace {

ArrayObject* self(Vm& vm, const Value& v) {
    ArrayObject* a = asArray(v);
    if (!a) vm.throwTypeError(1034, {vm.describeForError(v), "Array"});
    return a;
}

Object* allocArray(Vm& vm, ClassObject* cls) {
    auto* a = vm.heap.make<ArrayObject>(cls->instanceTraits, cls->prototype);
    return a;
}

void fill(Vm& vm, ArrayObject* a, std::span<const Value> args) {
    if (args.size() == 1 && args[0].isNumeric()) {
        double n = args[0].numeric();
        if (n < 0 || n != std::trunc(n) || n > 4294967295.0) vm.throwRangeError(1005, {vm.toUtf8(args[0])});
        if (n > double(1u << 24)) vm.throwRangeError(1000);
        a->items.assign(size_t(n), Value());
    } else {
        a->items.assign(args.begin(), args.end());
    }
}

Value arrayCtor(Vm& vm, Value s, std::span<const Value> args) {
    if (ArrayObject* a = asArray(s)) fill(vm, a, args);
    return Value();
}

Value arrayCall(Vm& vm, Value, std::span<const Value> args) {
    auto* a = asArray(Value::object(vm.newArray()));
    fill(vm, a, args);
    return Value::object(a);
}

Value getLength(Vm& vm, Value s, std::span<const Value>) {
    size_t n = self(vm, s)->items.size();
    return n <= 0x7FFFFFFF ? Value::integer(int32_t(n)) : Value::uinteger(uint32_t(n));
}

Value setLength(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    double n = vm.toNumber(arg(args, 0));
    if (n < 0 || n != std::trunc(n) || n > 4294967295.0) vm.throwRangeError(1005, {vm.toUtf8(arg(args, 0))});
    if (n > double(1u << 24)) vm.throwRangeError(1000);
    a->items.resize(size_t(n));
    return Value();
}

Value push(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    a->items.insert(a->items.end(), args.begin(), args.end());
    return Value::numberOrInt(double(a->items.size()));
}

Value pop(Vm& vm, Value s, std::span<const Value>) {
    ArrayObject* a = self(vm, s);
    if (a->items.empty()) return Value();
    Value v = a->items.back();
    a->items.pop_back();
    return v;
}

Value shift(Vm& vm, Value s, std::span<const Value>) {
    ArrayObject* a = self(vm, s);
    if (a->items.empty()) return Value();
    Value v = a->items.front();
    a->items.erase(a->items.begin());
    return v;
}

Value unshift(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    a->items.insert(a->items.begin(), args.begin(), args.end());
    return Value::numberOrInt(double(a->items.size()));
}

size_t relIndex(Vm& vm, const Value& v, size_t len, size_t def) {
    if (v.isUndefined()) return def;
    double d = vm.toNumber(v);
    if (std::isnan(d)) d = 0;
    d = std::trunc(d);
    if (d < 0) d = std::max(0.0, d + double(len));
    return size_t(std::min(d, double(len)));
}

Value slice(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    size_t len = a->items.size();
    size_t b = relIndex(vm, arg(args, 0), len, 0), e = relIndex(vm, arg(args, 1), len, len);
    std::vector<Value> out;
    if (b < e) out.assign(a->items.begin() + long(b), a->items.begin() + long(e));
    return Value::object(vm.newArray(std::move(out)));
}

Value splice(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    if (args.empty()) return Value::undefined();
    size_t len = a->items.size();
    size_t start = relIndex(vm, args[0], len, 0);
    size_t count = len - start;
    if (args.size() > 1) {
        double d = vm.toNumber(args[1]);
        d = std::isnan(d) ? 0 : std::trunc(d);
        count = size_t(std::clamp(d, 0.0, double(len - start)));
    }
    std::vector<Value> removed(a->items.begin() + long(start), a->items.begin() + long(start + count));
    a->items.erase(a->items.begin() + long(start), a->items.begin() + long(start + count));
    if (args.size() > 2) a->items.insert(a->items.begin() + long(start), args.begin() + 2, args.end());
    return Value::object(vm.newArray(std::move(removed)));
}

Value concat(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    std::vector<Value> out = a->items;
    for (const Value& v : args) {
        if (ArrayObject* o = asArray(v)) out.insert(out.end(), o->items.begin(), o->items.end());
        else out.push_back(v);
    }
    return Value::object(vm.newArray(std::move(out)));
}

std::u16string joinItems(Vm& vm, ArrayObject* a, const std::u16string& sep) {
    std::u16string out;
    for (size_t i = 0; i < a->items.size(); ++i) {
        // Checked before each part is added, so an over-long result is never built.
        if (i) {
            vm.checkStringLength(uint64_t(out.size()) + sep.size());
            out += sep;
        }
        if (a->items[i].isNullish()) continue;
        const String* item = vm.toString(a->items[i]);
        vm.checkStringLength(uint64_t(out.size()) + item->text.size());
        out += item->text;
    }
    return out;
}

Value join(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    std::u16string sep = args.empty() || args[0].isUndefined() ? u"," : vm.toU16(args[0]);
    return Value::string(vm.newString(joinItems(vm, a, sep)));
}

Value toString(Vm& vm, Value s, std::span<const Value>) {
    if (s.isObject() && s.asObject() == vm.classes.array->prototype) return Value::string(vm.emptyString());
    return Value::string(vm.newString(joinItems(vm, self(vm, s), u",")));
}

Value reverse(Vm& vm, Value s, std::span<const Value>) {
    ArrayObject* a = self(vm, s);
    std::reverse(a->items.begin(), a->items.end());
    return s;
}

Value indexOfM(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    Value needle = arg(args, 0);
    size_t from = relIndex(vm, arg(args, 1), a->items.size(), 0);
    for (size_t i = from; i < a->items.size(); ++i)
        if (vm.strictEquals(a->items[i], needle)) return Value::integer(int32_t(i));
    return Value::integer(-1);
}

Value lastIndexOfM(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    Value needle = arg(args, 0);
    if (a->items.empty()) return Value::integer(-1);
    size_t from = args.size() > 1 ? relIndex(vm, args[1], a->items.size(), 0) : a->items.size() - 1;
    if (from >= a->items.size()) from = a->items.size() - 1;
    for (size_t i = from + 1; i-- > 0;)
        if (vm.strictEquals(a->items[i], needle)) return Value::integer(int32_t(i));
    return Value::integer(-1);
}

enum class Iter { Every, Some, ForEach, Map, Filter };

template <Iter K> Value iterate(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    Value fn = arg(args, 0), thisArg = arg(args, 1);
    std::vector<Value> out;
    if (!fn.isObject()) {
        if (K == Iter::Map || K == Iter::Filter) return Value::object(vm.newArray());
        return K == Iter::Every ? Value::boolean(true) : K == Iter::Some ? Value::boolean(false) : Value();
    }
    for (size_t i = 0; i < a->items.size(); ++i) {
        Value item = a->items[i];
        Value cb[3] = {item, Value::integer(int32_t(i)), s};
        Value r = vm.call(fn, thisArg, cb);
        if (K == Iter::Every && !vm.toBoolean(r)) return Value::boolean(false);
        if (K == Iter::Some && vm.toBoolean(r)) return Value::boolean(true);
        if (K == Iter::Map) out.push_back(r);
        if (K == Iter::Filter && vm.toBoolean(r)) out.push_back(item);
    }
    if (K == Iter::Every) return Value::boolean(true);
    if (K == Iter::Some) return Value::boolean(false);
    if (K == Iter::Map || K == Iter::Filter) return Value::object(vm.newArray(std::move(out)));
    return Value();
}

enum SortFlag { CaseInsensitive = 1, Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8, Numeric = 16 };

int compareValues(Vm& vm, const Value& a, const Value& b, int flags, const Value& fn) {
    // undefined sorts last whatever the order.
    if (a.isUndefined() || b.isUndefined()) return a.isUndefined() == b.isUndefined() ? 0 : a.isUndefined() ? 1 : -1;
    if (fn.isObject()) {
        Value args[2] = {a, b};
        double r = vm.toNumber(vm.call(fn, Value::null(), args));
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    if (flags & Numeric) {
        // NaN sorts after every number, so the order stays a strict weak ordering.
        double x = vm.toNumber(a), y = vm.toNumber(b);
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : std::isnan(x) ? 1 : -1;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    std::u16string x = vm.toU16(a), y = vm.toU16(b);
    if (flags & CaseInsensitive) {
        for (auto& c : x) if (c < 0x80) c = char16_t(std::tolower(c));
        for (auto& c : y) if (c < 0x80) c = char16_t(std::tolower(c));
    }
    return x < y ? -1 : x > y ? 1 : 0;
}

Value sort(Vm& vm, Value s, std::span<const Value> args) {
    ArrayObject* a = self(vm, s);
    Value fn;
    int flags = 0;
    size_t i = 0;
    if (i < args.size() && args[i].isObject() && dynamic_cast<FunctionObject*>(args[i].asObject())) fn = args[i++];
    if (i < args.size()) flags = vm.toInt32(args[i]);
    std::vector<size_t> order(a->items.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::vector<Value> items = a->items;
    bool equalFound = false;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        int c = compareValues(vm, items[x], items[y], flags, fn);
        if (c == 0) equalFound = true;
        if (flags & Descending) c = -c;
        return c < 0;
    });
    if ((flags & UniqueSort) && equalFound) return Value::integer(0);
    if (flags & ReturnIndexedArray) {
        std::vector<Value> idx;
        for (size_t k : order) idx.push_back(Value::integer(int32_t(k)));
        return Value::object(vm.newArray(std::move(idx)));
    }
    for (size_t k = 0; k < order.size(); ++k) a->items[k] = items[order[k]];
    return s;
}

} // namespace

int compareForSort(Vm& vm, const Value& a, const Value& b, int flags, const Value& fn) {
    return compareValues(vm, a, b, flags, fn);
}

void installArrayClass(Vm& vm) {
    ClassObject* c = vm.defineClass("", "Array", nullptr, &arrayCtor, &allocArray);
    vm.classes.array = c;
    c->call = &arrayCall;
    vm.instanceAccessor(c, "length", &getLength, &setLength);
    vm.staticConst(c, "CASEINSENSITIVE", Value::integer(CaseInsensitive));
    vm.staticConst(c, "DESCENDING", Value::integer(Descending));
    vm.staticConst(c, "UNIQUESORT", Value::integer(UniqueSort));
    vm.staticConst(c, "RETURNINDEXEDARRAY", Value::integer(ReturnIndexedArray));
    vm.staticConst(c, "NUMERIC", Value::integer(Numeric));
    vm.staticConst(c, "length", Value::integer(1));
    vm.prototypeMethod(c, "push", &push, 1);
    vm.prototypeMethod(c, "pop", &pop, 0);
    vm.prototypeMethod(c, "shift", &shift, 0);
    vm.prototypeMethod(c, "unshift", &unshift, 1);
    vm.prototypeMethod(c, "slice", &slice, 2);
    vm.prototypeMethod(c, "splice", &splice, 2);
    vm.prototypeMethod(c, "concat", &concat, 1);
    vm.prototypeMethod(c, "join", &join, 1);
    vm.prototypeMethod(c, "toString", &toString, 0);
    vm.prototypeMethod(c, "toLocaleString", &toString, 0);
    vm.prototypeMethod(c, "reverse", &reverse, 0);
    vm.prototypeMethod(c, "indexOf", &indexOfM, 1);
    vm.prototypeMethod(c, "lastIndexOf", &lastIndexOfM, 1);
    vm.prototypeMethod(c, "every", &iterate<Iter::Every>, 1);
    vm.prototypeMethod(c, "some", &iterate<Iter::Some>, 1);
    vm.prototypeMethod(c, "forEach", &iterate<Iter::ForEach>, 1);
    vm.prototypeMethod(c, "map", &iterate<Iter::Map>, 1);
    vm.prototypeMethod(c, "filter", &iterate<Iter::Filter>, 1);
    vm.prototypeMethod(c, "sort", &sort, 0);
}

} // namespace yx::avm2
