// Vector.<T>: a dense, typed list. Every store is coerced to the element type; reads and
// writes outside the list throw RangeError, and a fixed vector keeps its length.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/avm2/NumberFormat.h"
#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/builtins/VectorObject.h"

namespace yx::avm2 {

namespace {

constexpr double kMaxVectorLength = double(1u << 28); // beyond this Flash Player runs out of memory

bool isVectorClass(const Value& v) {
    auto* c = v.isObject() ? dynamic_cast<ClassObject*>(v.asObject()) : nullptr;
    return c && c->isVectorType;
}

// How a property key addresses a vector: an integral number (any sign: range-checked by the
// caller), a number that is no integer (no such property), or an ordinary name.
enum class KeyKind { Name, Index, NonInteger };

KeyKind classifyKey(const Value& key, double& index) {
    if (key.isInt() || key.isUInt() || key.isDouble()) {
        index = key.numeric();
        return index == std::trunc(index) ? KeyKind::Index : KeyKind::NonInteger;
    }
    if (!key.isString()) return KeyKind::Name;
    const std::u16string& s = key.asString()->text;
    uint32_t u;
    if (Vm::isArrayIndex(s, u)) {
        index = u;
        return KeyKind::Index;
    }
    // Strings spelling a number address the vector as that number ("-1", "2.5", "1e3").
    if (s.empty() || !(s[0] == u'-' || s[0] == u'.' || (s[0] >= u'0' && s[0] <= u'9'))) return KeyKind::Name;
    std::string ascii;
    for (char16_t c : s) {
        if (c > 0x7F) return KeyKind::Name;
        ascii += char(c);
    }
    char* end = nullptr;
    double d = std::strtod(ascii.c_str(), &end);
    if (end != ascii.c_str() + ascii.size() || ascii.find_first_of("xXnN") != std::string::npos) return KeyKind::Name;
    index = d;
    return d == std::trunc(d) ? KeyKind::Index : KeyKind::NonInteger;
}

std::string numberText(double d) { return numberToString(d); }

} // namespace

Value VectorObject::defaultValue(Vm& vm) const {
    if (elem == vm.classes.number) return Value::number(0);
    if (elem == vm.classes.intClass || elem == vm.classes.uintClass) return Value::integer(0);
    return Value::null();
}

Value VectorObject::store(Vm& vm, const Value& v) const {
    if (!elem) return v.isUndefined() ? Value::null() : v; // Vector.<*> holds no undefined
    return vm.coerce(v, elem);
}

void VectorObject::checkNotFixed(Vm& vm) const {
    if (fixed) vm.throwRangeError(1126);
}

void VectorObject::resize(Vm& vm, double n) {
    if (n > kMaxVectorLength) vm.throwError(vm.classes.error, 1000);
    items.resize(size_t(n), defaultValue(vm));
}

// Movies from SWF 11 on get a RangeError for a number that is no integer; older ones find no
// such property.
static bool nonIntegerIsRangeError(Vm& vm, KeyKind k) { return k == KeyKind::NonInteger && vm.swfVersion >= 11; }

bool VectorObject::getSpecial(Vm& vm, const Value& key, Value& out) {
    double d;
    KeyKind k = classifyKey(key, d);
    if (nonIntegerIsRangeError(vm, k)) vm.throwRangeError(1125, {numberText(d), std::to_string(items.size())});
    if (k != KeyKind::Index) return false;
    if (d < 0 || d >= double(items.size()))
        vm.throwRangeError(1125, {numberText(d), std::to_string(items.size())});
    out = items[size_t(d)];
    return true;
}

bool VectorObject::setSpecial(Vm& vm, const Value& key, const Value& v) {
    double d;
    KeyKind k = classifyKey(key, d);
    if (nonIntegerIsRangeError(vm, k)) vm.throwRangeError(1125, {numberText(d), std::to_string(items.size())});
    if (k != KeyKind::Index) return false;
    // The conversion may run script that resizes this vector: check the range after it.
    Value stored = store(vm, v);
    size_t n = items.size();
    if (d < 0 || d > double(n) || (d == double(n) && fixed))
        vm.throwRangeError(1125, {numberText(d), std::to_string(n)});
    if (d == double(n)) items.push_back(stored);
    else items[size_t(d)] = stored;
    return true;
}

bool VectorObject::hasSpecial(Vm&, const Value& key) {
    double d;
    return classifyKey(key, d) == KeyKind::Index && d >= 0 && d < double(items.size());
}

bool VectorObject::deleteSpecial(Vm&, const Value& key, bool& result) {
    double d;
    if (classifyKey(key, d) != KeyKind::Index) return false;
    // Elements of a vector cannot be removed; delete reports success and leaves them.
    result = true;
    return true;
}

void VectorObject::trace(Heap& heap) {
    Object::trace(heap);
    heap.mark(elem);
    for (auto& v : items) heap.mark(v);
}

VectorObject* asVector(const Value& v) { return v.isObject() ? dynamic_cast<VectorObject*>(v.asObject()) : nullptr; }

VectorObject* newVectorOf(Vm& vm, ClassObject* vectorClass) {
    Object* o = vm.allocInstance(vectorClass);
    return static_cast<VectorObject*>(o);
}

namespace {

Object* allocVector(Vm& vm, ClassObject* cls) {
    auto* v = vm.heap.make<VectorObject>(cls->instanceTraits, cls->prototype);
    v->cls = cls;
    v->elem = cls->vectorOf;
    v->sealed = true;
    return v;
}

Value vectorCtor(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = asVector(s);
    if (!v) return Value();
    if (!args.empty()) v->resize(vm, double(vm.toUint32(args[0])));
    v->fixed = args.size() > 1 && vm.toBoolean(args[1]);
    return Value();
}

// Vector.<T>(list): converts an Array or another vector, element by element.
Value vectorCall(Vm& vm, Value self, std::span<const Value> args) {
    auto* cls = static_cast<ClassObject*>(self.asObject());
    if (args.size() != 1) vm.throwArgumentError(1112, {std::to_string(args.size())});
    const Value& src = args[0];
    if (src.isObject() && src.asObject()->cls == cls) return src;
    if (!src.isObject()) {
        std::string from = src.isNullish() ? vm.toUtf8(src) : vm.describeForError(src);
        vm.throwTypeError(1034, {from, toUtf8(cls->ns->uri + u"." + cls->name)});
    }
    VectorObject* out = newVectorOf(vm, cls);
    std::vector<Value> items;
    if (ArrayObject* a = asArray(src)) items = arrayItems(a);
    else if (VectorObject* o = asVector(src)) items = o->items;
    else {
        // Any other object is read as a list: its length, then each index.
        uint32_t n = vm.toUint32(vm.get(src, "length"));
        if (double(n) > kMaxVectorLength) vm.throwError(vm.classes.error, 1000);
        for (uint32_t i = 0; i < n; ++i) items.push_back(vm.getProperty(src, Name::qname(vm.publicNs, vm.str(std::to_string(i)))));
    }
    out->items.reserve(items.size());
    for (const Value& item : items) out->items.push_back(out->store(vm, item));
    return Value::object(out);
}

VectorObject* self(Vm& vm, const Value& v) {
    VectorObject* a = asVector(v);
    if (!a) vm.throwTypeError(1034, {vm.describeForError(v), "__AS3__.vec.Vector"});
    return a;
}

Value lengthValue(size_t n) { return n <= 0x7FFFFFFF ? Value::integer(int32_t(n)) : Value::uinteger(uint32_t(n)); }

Value getLength(Vm& vm, Value s, std::span<const Value>) { return lengthValue(self(vm, s)->items.size()); }

Value setLength(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    v->checkNotFixed(vm);
    v->resize(vm, double(vm.toUint32(arg(args, 0))));
    return Value();
}

Value getFixed(Vm& vm, Value s, std::span<const Value>) { return Value::boolean(self(vm, s)->fixed); }

Value setFixed(Vm& vm, Value s, std::span<const Value> args) {
    self(vm, s)->fixed = vm.toBoolean(arg(args, 0));
    return Value();
}

Value push(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    v->checkNotFixed(vm);
    for (const Value& a : args) v->items.push_back(v->store(vm, a));
    return lengthValue(v->items.size());
}

// pop and shift on an empty vector: a number vector gives 0, others undefined.
Value emptyRead(Vm& vm, VectorObject* v) { return v->defaultValue(vm).isNull() ? Value() : v->defaultValue(vm); }

Value pop(Vm& vm, Value s, std::span<const Value>) {
    VectorObject* v = self(vm, s);
    v->checkNotFixed(vm);
    if (v->items.empty()) return emptyRead(vm, v);
    Value r = v->items.back();
    v->items.pop_back();
    return r;
}

Value shift(Vm& vm, Value s, std::span<const Value>) {
    VectorObject* v = self(vm, s);
    v->checkNotFixed(vm);
    if (v->items.empty()) return emptyRead(vm, v);
    Value r = v->items.front();
    v->items.erase(v->items.begin());
    return r;
}

Value unshift(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    v->checkNotFixed(vm);
    std::vector<Value> front;
    for (const Value& a : args) front.push_back(v->store(vm, a));
    v->items.insert(v->items.begin(), front.begin(), front.end());
    return lengthValue(v->items.size());
}

// A position argument as an integer (NaN: 0), `def` when absent. Arguments are converted
// before any length is read: a conversion may run script that resizes the vector.
double posArg(Vm& vm, const Value& v, double def) {
    double d = v.isUndefined() ? def : vm.toNumber(v);
    return std::isnan(d) ? 0 : std::trunc(d);
}

// A relative position: negative counts from the end; the result lies in [0, len].
size_t clampRel(double d, size_t len) {
    if (d < 0) d = std::max(0.0, d + double(len));
    return size_t(std::min(d, double(len)));
}

Value insertAt(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    v->checkNotFixed(vm);
    double pos = vm.toInt32(arg(args, 0));
    Value item = v->store(vm, arg(args, 1));
    v->items.insert(v->items.begin() + long(clampRel(pos, v->items.size())), item);
    return Value();
}

Value removeAt(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    v->checkNotFixed(vm);
    double d = vm.toInt32(arg(args, 0));
    if (d < 0) d = std::max(0.0, d + double(v->items.size()));
    if (d >= double(v->items.size())) vm.throwRangeError(1125, {numberText(d), std::to_string(v->items.size())});
    Value r = v->items[size_t(d)];
    v->items.erase(v->items.begin() + long(d));
    return r;
}

VectorObject* sameType(Vm& vm, VectorObject* v) { return newVectorOf(vm, v->cls); }

Value slice(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    double from = posArg(vm, arg(args, 0), 0), to = posArg(vm, arg(args, 1), 16777215);
    size_t len = v->items.size();
    size_t b = clampRel(from, len), e = clampRel(to, len);
    VectorObject* out = sameType(vm, v);
    if (b < e) out->items.assign(v->items.begin() + long(b), v->items.begin() + long(e));
    return Value::object(out);
}

Value splice(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    double first = posArg(vm, arg(args, 0), 0);
    double d = args.size() > 1 ? posArg(vm, args[1], 0) : INFINITY;
    std::vector<Value> added;
    for (size_t i = 2; i < args.size(); ++i) added.push_back(v->store(vm, args[i]));
    size_t len = v->items.size();
    size_t start = clampRel(first, len);
    // A negative count reads as an end position counted from the back.
    if (d < 0) d = d + double(len) - double(start);
    size_t count = size_t(std::clamp(d, 0.0, double(len - start)));
    if (added.size() != count) v->checkNotFixed(vm);
    VectorObject* removed = sameType(vm, v);
    removed->items.assign(v->items.begin() + long(start), v->items.begin() + long(start + count));
    v->items.erase(v->items.begin() + long(start), v->items.begin() + long(start + count));
    v->items.insert(v->items.begin() + long(start), added.begin(), added.end());
    return Value::object(removed);
}

Value concat(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    VectorObject* out = sameType(vm, v);
    out->items = v->items;
    bool numeric = v->elem && v->elem->vectorOf == nullptr &&
                   (v->elem == vm.classes.intClass || v->elem == vm.classes.uintClass || v->elem == vm.classes.number);
    // Movies before SWF 11 saw the arguments appended last to first.
    bool reversed = vm.swfVersion < 11;
    for (size_t k = 0; k < args.size(); ++k) {
        const Value& a = args[reversed ? args.size() - 1 - k : k];
        VectorObject* o = asVector(a);
        // Numbers of one type do not convert silently to another; objects are coerced one by one.
        if (!o || (numeric && o->cls != v->cls))
            vm.throwTypeError(1034, {vm.describeForError(a), toUtf8(v->cls->ns->uri + u"." + v->cls->name)});
        std::vector<Value> src = o->items;
        for (const Value& item : src) out->items.push_back(out->store(vm, item));
    }
    return Value::object(out);
}

std::u16string joinItems(Vm& vm, VectorObject* v, const std::u16string& sep) {
    std::u16string out;
    for (size_t i = 0; i < v->items.size(); ++i) {
        if (i) out += sep;
        out += vm.toU16(v->items[i]);
    }
    return out;
}

Value join(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    std::u16string sep = args.empty() || args[0].isUndefined() ? u"," : vm.toU16(args[0]);
    return Value::string(vm.str(joinItems(vm, v, sep)));
}

Value toString(Vm& vm, Value s, std::span<const Value>) {
    if (!asVector(s)) return Value::string(vm.emptyString());
    return Value::string(vm.str(joinItems(vm, self(vm, s), u",")));
}

Value reverse(Vm& vm, Value s, std::span<const Value>) {
    VectorObject* v = self(vm, s);
    std::reverse(v->items.begin(), v->items.end());
    return s;
}

Value indexOfM(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    Value needle = arg(args, 0);
    size_t from = clampRel(posArg(vm, arg(args, 1), 0), v->items.size());
    for (size_t i = from; i < v->items.size(); ++i)
        if (vm.strictEquals(v->items[i], needle)) return Value::integer(int32_t(i));
    return Value::integer(-1);
}

Value lastIndexOfM(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    Value needle = arg(args, 0);
    double d = args.size() > 1 ? posArg(vm, args[1], 0) : 2147483647.0;
    size_t len = v->items.size();
    if (len == 0) return Value::integer(-1);
    if (d < 0) d += double(len);
    if (d < 0) return Value::integer(-1);
    size_t from = size_t(std::min(d, double(len - 1)));
    for (size_t i = from + 1; i-- > 0;)
        if (vm.strictEquals(v->items[i], needle)) return Value::integer(int32_t(i));
    return Value::integer(-1);
}

enum class Iter { Every, Some, ForEach, Map, Filter };

constexpr const char* iterName(Iter k) {
    return k == Iter::Every ? "every" : k == Iter::Some ? "some" : k == Iter::ForEach ? "forEach" : k == Iter::Map ? "map" : "filter";
}

template <Iter K> Value iterate(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    if (args.empty())
        vm.throwArgumentError(1063, {toUtf8(v->cls->qualifiedName()) + "/" + iterName(K) + "()", "1", "0"});
    Value fn = arg(args, 0), thisArg = arg(args, 1);
    VectorObject* out = nullptr;
    if (K == Iter::Filter) out = sameType(vm, v);
    if (K == Iter::Map) {
        out = sameType(vm, v);
        out->resize(vm, double(v->items.size()));
    }
    if (!fn.isNullish() && !(fn.isObject() && dynamic_cast<FunctionObject*>(fn.asObject())))
        vm.throwTypeError(1034, {vm.describeForError(fn), "Function"});
    if (fn.isObject()) {
        if (auto* f = dynamic_cast<FunctionObject*>(fn.asObject()); f && f->isMethodClosure && !thisArg.isNullish())
            vm.throwTypeError(1510);
        // The callback may change the vector: each step reads the current length.
        for (size_t i = 0; i < v->items.size(); ++i) {
            Value item = v->items[i];
            Value cb[3] = {item, Value::integer(int32_t(i)), s};
            Value r = vm.call(fn, thisArg, cb);
            if (K == Iter::Every && !vm.toBoolean(r)) return Value::boolean(false);
            if (K == Iter::Some && vm.toBoolean(r)) return Value::boolean(true);
            if (K == Iter::Map && i < out->items.size()) out->items[i] = out->store(vm, r);
            if (K == Iter::Filter && vm.toBoolean(r)) out->items.push_back(item);
        }
    }
    if (K == Iter::Every) return Value::boolean(true);
    if (K == Iter::Some) return Value::boolean(false);
    if (out) return Value::object(out);
    return Value();
}

Value sort(Vm& vm, Value s, std::span<const Value> args) {
    VectorObject* v = self(vm, s);
    Value fn;
    int flags = 0;
    Value how = arg(args, 0);
    if (how.isObject() && dynamic_cast<FunctionObject*>(how.asObject())) fn = how;
    else if (!how.isUndefined()) flags = vm.toInt32(how);
    constexpr int Descending = 2, UniqueSort = 4, ReturnIndexedArray = 8;
    // A vector has no indexed form to return: it is returned as it is.
    if (flags & ReturnIndexedArray) return s;
    std::vector<Value> items = v->items;
    std::vector<size_t> order(items.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    bool equalFound = false;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        int c = compareForSort(vm, items[x], items[y], flags, fn);
        if (c == 0) equalFound = true;
        if (flags & Descending) c = -c;
        return c < 0;
    });
    // Equal elements under UNIQUESORT leave the vector unsorted.
    if ((flags & UniqueSort) && equalFound) return s;
    for (size_t k = 0; k < order.size() && k < v->items.size(); ++k) v->items[k] = items[order[k]];
    return s;
}

void installMethods(Vm& vm, ClassObject* c) {
    vm.instanceAccessor(c, "length", &getLength, &setLength);
    vm.instanceAccessor(c, "fixed", &getFixed, &setFixed);
    vm.prototypeMethod(c, "push", &push, 1);
    vm.prototypeMethod(c, "pop", &pop, 0);
    vm.prototypeMethod(c, "shift", &shift, 0);
    vm.prototypeMethod(c, "unshift", &unshift, 1);
    vm.prototypeMethod(c, "insertAt", &insertAt, 2);
    vm.prototypeMethod(c, "removeAt", &removeAt, 1);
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
    vm.prototypeMethod(c, "sort", &sort, 1);
}

// A specialisation: `globalName` is how movies may name it in the __AS3__.vec package.
ClassObject* makeSpecialisation(Vm& vm, std::string_view globalName, std::u16string display, ClassObject* elem,
                                ClassObject* base) {
    ClassObject* c = vm.defineClass("__AS3__.vec", globalName, base, &vectorCtor, &allocVector);
    c->name = std::move(display);
    c->vectorOf = elem;
    c->isVectorType = true;
    c->isFinal = c->isSealed = true;
    c->call = &vectorCall;
    if (!base || !base->isVectorType) installMethods(vm, c);
    return c;
}

} // namespace

ClassObject* Vm::applyType(const Value& base, std::span<const Value> params) {
    auto* c = base.isObject() ? dynamic_cast<ClassObject*>(base.asObject()) : nullptr;
    if (!c || c != classes.vector) throwTypeError(1127);
    if (params.size() != 1) throwTypeError(1128, {toUtf8(c->qualifiedName()), "1", std::to_string(params.size())});
    const Value& p = params[0];
    if (p.isNullish()) return vectorOf(nullptr);
    auto* elem = p.isObject() ? dynamic_cast<ClassObject*>(p.asObject()) : nullptr;
    if (!elem) throwTypeError(1127);
    return vectorOf(elem);
}

ClassObject* Vm::vectorOf(ClassObject* element) {
    if (!element) return classes.vectorObject;
    if (element == classes.intClass) return classes.vectorInt;
    if (element == classes.uintClass) return classes.vectorUint;
    if (element == classes.number) return classes.vectorNumber;
    auto key = std::make_pair(classes.vector, element);
    if (auto it = vectorTypes_.find(key); it != vectorTypes_.end()) return it->second;
    std::u16string display = u"Vector.<" + element->qualifiedName() + u">";
    ClassObject* c = makeSpecialisation(*this, toUtf8(display), display, element, classes.vectorObject);
    vectorTypes_[key] = c;
    return c;
}

void installVectorClass(Vm& vm) {
    // The generic Vector only names the family; movies apply a type to it.
    ClassObject* generic = vm.defineClass("__AS3__.vec", "Vector", nullptr, nullptr);
    generic->isFinal = true;
    vm.classes.vector = generic;
    vm.classes.vectorObject = makeSpecialisation(vm, "Vector$object", u"Vector.<*>", nullptr, nullptr);
    vm.classes.vectorInt = makeSpecialisation(vm, "Vector$int", u"Vector.<int>", vm.classes.intClass, nullptr);
    vm.classes.vectorUint = makeSpecialisation(vm, "Vector$uint", u"Vector.<uint>", vm.classes.uintClass, nullptr);
    vm.classes.vectorNumber = makeSpecialisation(vm, "Vector$double", u"Vector.<Number>", vm.classes.number, nullptr);
    vm.defineGlobal("__AS3__.vec", "Vector.<*>", Value::object(vm.classes.vectorObject));
    vm.defineGlobal("__AS3__.vec", "Vector.<int>", Value::object(vm.classes.vectorInt));
    vm.defineGlobal("__AS3__.vec", "Vector.<uint>", Value::object(vm.classes.vectorUint));
    vm.defineGlobal("__AS3__.vec", "Vector.<Number>", Value::object(vm.classes.vectorNumber));
}

} // namespace yx::avm2
