// Action Message Format, versions 0 and 3, for ByteArray.readObject/writeObject: the plain
// types, arrays, anonymous and typed objects (their public variables), dates, byte arrays
// and vectors. XML is written as its text.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/builtins/ByteArrayObject.h"
#include "engine/avm2/builtins/VectorObject.h"

namespace yx::avm2 {

namespace {

Name publicName(Vm& vm, std::u16string_view local) { return Name::qname(vm.publicNs, vm.str(local)); }

bool isDate(Vm& vm, const Value& v) { return v.isObject() && v.asObject()->cls == vm.classes.date; }
bool isXml(Vm& vm, const Value& v) {
    return v.isObject() && v.asObject()->cls && (v.asObject()->cls == vm.classes.xml || v.asObject()->cls == vm.classes.xmlList);
}
double dateTime(Vm& vm, const Value& v) {
    return vm.toNumber(vm.callProperty(v, publicName(vm, u"getTime"), {}));
}
Value makeDate(Vm& vm, double ms) {
    Value a[1] = {Value::number(ms)};
    return vm.construct(Value::object(vm.classes.date), a);
}

// The public variables of a typed object, in declaration order of its traits.
std::vector<std::u16string> sealedNames(Vm& vm, Object* o) {
    std::vector<std::pair<uint32_t, std::u16string>> slots;
    if (o->cls && o->cls != vm.classes.object && o->traits)
        for (auto& [local, list] : o->traits->names)
            for (const Binding& b : list)
                if (b.ns == vm.publicNs && b.kind == BindingKind::Slot) slots.emplace_back(b.slot, local);
    std::sort(slots.begin(), slots.end());
    std::vector<std::u16string> out;
    for (auto& s : slots) out.push_back(s.second);
    return out;
}

// ---- AMF3 ------------------------------------------------------------------------------------

class Amf3Writer {
public:
    Amf3Writer(Vm& vm, ByteArrayObject* ba) : vm(vm), ba(ba) {}

    void value(const Value& v) {
        switch (v.kind()) {
        case Kind::Undefined: return byte(0x00);
        case Kind::Null: return byte(0x01);
        case Kind::Boolean: return byte(v.asBool() ? 0x03 : 0x02);
        case Kind::Int:
            if (v.asInt() >= -(1 << 28) && v.asInt() < (1 << 28)) {
                byte(0x04);
                return u29(uint32_t(v.asInt()) & 0x1FFFFFFF);
            }
            return number(v.asInt());
        case Kind::UInt:
            if (v.asUInt() < (1u << 28)) {
                byte(0x04);
                return u29(v.asUInt());
            }
            return number(v.asUInt());
        case Kind::Number: return number(v.asDouble());
        case Kind::String:
            byte(0x06);
            return string(v.asString()->text);
        case Kind::Object: return object(v.asObject());
        }
    }

private:
    Vm& vm;
    ByteArrayObject* ba;
    std::unordered_map<std::u16string, uint32_t> strings_;
    std::unordered_map<Object*, uint32_t> objects_;

    void byte(uint8_t b) { ba->put(&b, 1); }
    void bigEndian(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) byte(uint8_t(v >> (8 * i)));
    }
    void number(double d) {
        byte(0x05);
        uint64_t u;
        std::memcpy(&u, &d, 8);
        bigEndian(u, 8);
    }
    void u29(uint32_t v) {
        v &= 0x1FFFFFFF;
        if (v < 0x80) return byte(uint8_t(v));
        if (v < 0x4000) {
            byte(uint8_t(v >> 7 | 0x80));
            return byte(uint8_t(v & 0x7F));
        }
        if (v < 0x200000) {
            byte(uint8_t(v >> 14 | 0x80));
            byte(uint8_t((v >> 7 & 0x7F) | 0x80));
            return byte(uint8_t(v & 0x7F));
        }
        byte(uint8_t(v >> 22 | 0x80));
        byte(uint8_t((v >> 15 & 0x7F) | 0x80));
        byte(uint8_t((v >> 8 & 0x7F) | 0x80));
        byte(uint8_t(v & 0xFF));
    }
    void string(const std::u16string& s) {
        if (s.empty()) return byte(0x01);
        if (auto it = strings_.find(s); it != strings_.end()) return u29(it->second << 1);
        strings_.emplace(s, uint32_t(strings_.size()));
        std::string u = toUtf8(s);
        u29(uint32_t(u.size()) << 1 | 1);
        ba->put(u.data(), u.size());
    }
    // Writes a reference and returns true when `o` was written before.
    bool reference(Object* o) {
        if (auto it = objects_.find(o); it != objects_.end()) {
            u29(it->second << 1);
            return true;
        }
        objects_.emplace(o, uint32_t(objects_.size()));
        return false;
    }
    // Copies of the entries and items are walked: writing a value may run script (a getter)
    // that changes the object being written.
    void dynamicMembers(Object* o) {
        std::vector<DynMap::Entry> entries = o->dyn.entries();
        for (auto& e : entries) {
            if (e.deleted || e.dontEnum || !e.key.isString() || e.key.asString()->text.empty()) continue;
            string(e.key.asString()->text);
            value(e.value);
        }
        byte(0x01);
    }
    void object(Object* o) {
        Value v = Value::object(o);
        if (isXml(vm, v)) {
            byte(0x0B);
            if (reference(o)) return;
            std::string t = vm.toUtf8(vm.callProperty(v, publicName(vm, u"toXMLString"), {}));
            u29(uint32_t(t.size()) << 1 | 1);
            return ba->put(t.data(), t.size());
        }
        if (isDate(vm, v)) {
            byte(0x08);
            if (reference(o)) return;
            byte(0x01);
            double d = dateTime(vm, v);
            uint64_t u;
            std::memcpy(&u, &d, 8);
            return bigEndian(u, 8);
        }
        if (ArrayObject* a = asArray(v)) {
            byte(0x09);
            if (reference(o)) return;
            std::vector<Value> items = arrayItems(a);
            u29(uint32_t(items.size()) << 1 | 1);
            dynamicMembers(o);
            for (const Value& item : items) value(item);
            return;
        }
        if (ByteArrayObject* b = asByteArray(v)) {
            byte(0x0C);
            if (reference(o)) return;
            u29(uint32_t(b->bytes.size()) << 1 | 1);
            std::vector<uint8_t> copy = b->bytes; // `b` may be the array being written
            return ba->put(copy.data(), copy.size());
        }
        if (VectorObject* vec = asVector(v)) return vector(vec);
        byte(0x0A);
        if (reference(o)) return;
        std::vector<std::u16string> sealed = sealedNames(vm, o);
        bool dynamic = !o->sealed;
        u29(uint32_t(sealed.size()) << 4 | (dynamic ? 0x08 : 0) | 0x03);
        string(o->cls && o->cls != vm.classes.object ? aliasOfClass(vm, o->cls) : u""); // "": an anonymous class
        for (auto& n : sealed) string(n);
        for (auto& n : sealed) value(vm.getProperty(v, publicName(vm, n)));
        if (dynamic) dynamicMembers(o);
    }
    void vector(VectorObject* v) {
        uint8_t marker = v->elem == vm.classes.intClass ? 0x0D : v->elem == vm.classes.uintClass ? 0x0E
                       : v->elem == vm.classes.number   ? 0x0F : 0x10;
        byte(marker);
        if (reference(v)) return;
        std::vector<Value> items = v->items;
        u29(uint32_t(items.size()) << 1 | 1);
        byte(v->fixed ? 1 : 0);
        if (marker == 0x10) string(aliasOfClass(vm, v->elem)); // only an alias names the type
        for (const Value& item : items) {
            if (marker == 0x0D) bigEndian(uint32_t(vm.toInt32(item)), 4);
            else if (marker == 0x0E) bigEndian(vm.toUint32(item), 4);
            else if (marker == 0x0F) {
                double d = vm.toNumber(item);
                uint64_t u;
                std::memcpy(&u, &d, 8);
                bigEndian(u, 8);
            } else value(item);
        }
    }
};

class Amf3Reader {
public:
    Amf3Reader(Vm& vm, ByteArrayObject* ba) : vm(vm), ba(ba) {}

    Value value() {
        uint8_t marker = byte();
        switch (marker) {
        case 0x00: return Value();
        case 0x01: return Value::null();
        case 0x02: return Value::boolean(false);
        case 0x03: return Value::boolean(true);
        case 0x04: {
            uint32_t u = u29();
            return Value::integer(u & 0x10000000 ? int32_t(u | 0xE0000000) : int32_t(u));
        }
        case 0x05: return Value::number(dbl());
        case 0x06: return Value::string(vm.str(string()));
        case 0x07:
        case 0x0B: {
            uint32_t h = u29();
            if (!(h & 1)) return objectRef(h >> 1);
            std::string t = utf8(h >> 1);
            Value s = Value::string(vm.str(fromUtf8(t)));
            ClassObject* xml = marker == 0x0B ? vm.classes.xml : vm.findClass(u"flash.xml.XMLDocument");
            Value r = s;
            if (xml) {
                Value a[1] = {s};
                r = vm.construct(Value::object(xml), a);
            }
            objects_.push_back(r);
            return r;
        }
        case 0x08: {
            uint32_t h = u29();
            if (!(h & 1)) return objectRef(h >> 1);
            Value d = makeDate(vm, dbl());
            objects_.push_back(d);
            return d;
        }
        case 0x09: return array();
        case 0x0A: return object();
        case 0x0C: {
            uint32_t h = u29();
            if (!(h & 1)) return objectRef(h >> 1);
            const uint8_t* p = ba->take(vm, h >> 1);
            std::vector<uint8_t> data(p, p + (h >> 1));
            ByteArrayObject* b = newByteArray(vm);
            b->bytes = std::move(data);
            objects_.push_back(Value::object(b));
            return Value::object(b);
        }
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10: return vector(marker);
        case 0x11: return dictionary();
        default: vm.throwRangeError(2006);
        }
    }

private:
    struct TraitsInfo {
        std::u16string className;
        std::vector<std::u16string> sealed;
        bool dynamic = false, externalizable = false;
    };
    Vm& vm;
    ByteArrayObject* ba;
    std::vector<std::u16string> strings_;
    std::vector<Value> objects_;
    std::vector<TraitsInfo> traits_;

    uint8_t byte() { return *ba->take(vm, 1); }
    uint64_t bigEndian(int n) {
        const uint8_t* p = ba->take(vm, size_t(n));
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | p[i];
        return v;
    }
    double dbl() {
        uint64_t u = bigEndian(8);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    uint32_t u29() {
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i) {
            uint8_t b = byte();
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        return v << 8 | byte();
    }
    std::string utf8(uint32_t n) {
        const uint8_t* p = ba->take(vm, n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    std::u16string string() {
        uint32_t h = u29();
        if (!(h & 1)) {
            if ((h >> 1) >= strings_.size()) vm.throwRangeError(2006);
            return strings_[h >> 1];
        }
        std::u16string s = fromUtf8(utf8(h >> 1));
        if (!s.empty()) strings_.push_back(s);
        return s;
    }
    Value objectRef(uint32_t i) {
        if (i >= objects_.size()) vm.throwRangeError(2006);
        return objects_[i];
    }
    Value array() {
        uint32_t h = u29();
        if (!(h & 1)) return objectRef(h >> 1);
        Value a = Value::object(vm.newArray());
        objects_.push_back(a);
        // The named part comes first in the data but lands after the dense part.
        std::vector<std::pair<std::u16string, Value>> named;
        for (std::u16string key = string(); !key.empty(); key = string()) {
            Value v = value();
            named.emplace_back(key, v);
        }
        uint32_t n = h >> 1;
        if (n > ba->bytes.size()) vm.throwRangeError(2006); // every element takes a byte at least
        for (uint32_t i = 0; i < n; ++i) {
            Value v = value();
            arrayItems(asArray(a)).push_back(v);
        }
        for (auto& [key, v] : named) vm.setProperty(a, publicName(vm, key), v);
        return a;
    }
    Value object() {
        uint32_t h = u29();
        if (!(h & 1)) return objectRef(h >> 1);
        TraitsInfo t;
        if (!(h & 2)) {
            if ((h >> 2) >= traits_.size()) vm.throwRangeError(2006);
            t = traits_[h >> 2];
        } else {
            t.externalizable = h & 4;
            t.dynamic = h & 8;
            t.className = string();
            for (uint32_t i = 0, n = h >> 4; i < n; ++i) t.sealed.push_back(string());
            traits_.push_back(t);
        }
        if (t.externalizable) vm.throwTypeError(2173, {toUtf8(t.className)});
        ClassObject* aliased = t.className.empty() ? nullptr : classOfAlias(vm, t.className);
        Value o = aliased ? vm.construct(Value::object(aliased), {}) : Value::object(vm.newObject());
        objects_.push_back(o);
        for (auto& n : t.sealed) vm.setProperty(o, publicName(vm, n), value());
        if (t.dynamic)
            for (std::u16string key = string(); !key.empty(); key = string()) vm.setProperty(o, publicName(vm, key), value());
        return o;
    }
    Value vector(uint8_t marker) {
        uint32_t h = u29();
        if (!(h & 1)) return objectRef(h >> 1);
        uint32_t n = h >> 1;
        bool fixed = byte() != 0;
        ClassObject* cls = marker == 0x0D ? vm.classes.vectorInt : marker == 0x0E ? vm.classes.vectorUint
                         : marker == 0x0F ? vm.classes.vectorNumber : nullptr;
        if (!cls) {
            std::u16string type = string();
            ClassObject* elem = type.empty() ? nullptr : classOfAlias(vm, type);
            cls = vm.vectorOf(elem ? elem : vm.classes.object);
        }
        if (n > ba->bytes.size()) vm.throwRangeError(2006);
        VectorObject* v = newVectorOf(vm, cls);
        objects_.push_back(Value::object(v));
        for (uint32_t i = 0; i < n; ++i) {
            Value item = marker == 0x0D ? Value::integer(int32_t(bigEndian(4)))
                       : marker == 0x0E ? Value::uinteger(uint32_t(bigEndian(4)))
                       : marker == 0x0F ? Value::number(std::bit_cast<double>(bigEndian(8)))
                                        : value();
            v->items.push_back(v->store(vm, item));
        }
        v->fixed = fixed;
        return Value::object(v);
    }
    Value dictionary() {
        uint32_t h = u29();
        if (!(h & 1)) return objectRef(h >> 1);
        byte(); // weak keys
        ClassObject* dc = vm.findClass(u"flash.utils.Dictionary");
        Value d = dc ? vm.construct(Value::object(dc), {}) : Value::object(vm.newObject());
        objects_.push_back(d);
        for (uint32_t i = 0, n = h >> 1; i < n; ++i) {
            Value k = value();
            Value v = value();
            vm.setProperty(d, publicName(vm, vm.toU16(k)), v);
        }
        return d;
    }
};

// ---- AMF0 ------------------------------------------------------------------------------------

class Amf0Writer {
public:
    Amf0Writer(Vm& vm, ByteArrayObject* ba) : vm(vm), ba(ba) {}

    void value(const Value& v) {
        if (v.isUndefined()) return byte(0x06);
        if (v.isNull()) return byte(0x05);
        if (v.isBoolean()) {
            byte(0x01);
            return byte(v.asBool() ? 1 : 0);
        }
        if (v.isNumeric()) {
            byte(0x00);
            return dbl(v.numeric());
        }
        if (v.isString()) return string(v.asString()->text, true);
        Object* o = v.asObject();
        if (auto it = objects_.find(o); it != objects_.end()) {
            byte(0x07);
            return bigEndian(it->second, 2);
        }
        if (isDate(vm, v)) {
            byte(0x0B);
            dbl(dateTime(vm, v));
            return bigEndian(0, 2);
        }
        if (isXml(vm, v)) {
            std::string t = vm.toUtf8(vm.callProperty(v, publicName(vm, u"toXMLString"), {}));
            byte(0x0F);
            bigEndian(t.size(), 4);
            return ba->put(t.data(), t.size());
        }
        objects_.emplace(o, uint32_t(objects_.size()));
        if (ArrayObject* a = asArray(v)) {
            std::vector<Value> items = arrayItems(a);
            byte(0x08);
            bigEndian(items.size(), 4);
            for (size_t i = 0; i < items.size(); ++i) {
                if (items[i].isUndefined()) continue;
                key(fromUtf8(std::to_string(i)));
                value(items[i]);
            }
            members(o);
            return;
        }
        byte(0x03);
        for (auto& n : sealedNames(vm, o)) {
            key(n);
            value(vm.getProperty(v, publicName(vm, n)));
        }
        members(o);
    }

private:
    Vm& vm;
    ByteArrayObject* ba;
    std::unordered_map<Object*, uint32_t> objects_;

    void byte(uint8_t b) { ba->put(&b, 1); }
    void bigEndian(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) byte(uint8_t(v >> (8 * i)));
    }
    void dbl(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        bigEndian(u, 8);
    }
    void key(const std::u16string& s) {
        std::string u = toUtf8(s);
        bigEndian(u.size() & 0xFFFF, 2);
        ba->put(u.data(), u.size() & 0xFFFF);
    }
    void string(const std::u16string& s, bool marker) {
        std::string u = toUtf8(s);
        if (u.size() > 0xFFFF) {
            byte(0x0C);
            bigEndian(u.size(), 4);
        } else {
            byte(0x02);
            bigEndian(u.size(), 2);
        }
        ba->put(u.data(), u.size());
    }
    void members(Object* o) {
        std::vector<DynMap::Entry> entries = o->dyn.entries();
        if (!o->sealed)
            for (auto& e : entries) {
                if (e.deleted || e.dontEnum || !e.key.isString()) continue;
                key(e.key.asString()->text);
                value(e.value);
            }
        bigEndian(0, 2);
        byte(0x09);
    }
};

class Amf0Reader {
public:
    Amf0Reader(Vm& vm, ByteArrayObject* ba) : vm(vm), ba(ba) {}

    Value value() {
        uint8_t marker = *ba->take(vm, 1);
        switch (marker) {
        case 0x00: return Value::number(dbl());
        case 0x01: return Value::boolean(*ba->take(vm, 1) != 0);
        case 0x02: return Value::string(vm.str(fromUtf8(utf8(size_t(bigEndian(2))))));
        case 0x0C: return Value::string(vm.str(fromUtf8(utf8(size_t(bigEndian(4))))));
        case 0x03: {
            Value o = Value::object(vm.newObject());
            objects_.push_back(o);
            members(o);
            return o;
        }
        case 0x10: {
            utf8(size_t(bigEndian(2))); // class name: no alias registry, read as a plain object
            Value o = Value::object(vm.newObject());
            objects_.push_back(o);
            members(o);
            return o;
        }
        case 0x05: return Value::null();
        case 0x06: return Value();
        case 0x07: {
            size_t i = size_t(bigEndian(2));
            if (i >= objects_.size()) vm.throwRangeError(2006);
            return objects_[i];
        }
        case 0x08: {
            bigEndian(4); // the count is a hint only
            Value a = Value::object(vm.newArray());
            objects_.push_back(a);
            members(a);
            return a;
        }
        case 0x0A: {
            uint32_t n = uint32_t(bigEndian(4));
            if (n > ba->bytes.size()) vm.throwRangeError(2006);
            Value a = Value::object(vm.newArray());
            objects_.push_back(a);
            auto& items = arrayItems(asArray(a));
            for (uint32_t i = 0; i < n; ++i) {
                Value v = value();
                items.push_back(v);
            }
            return a;
        }
        case 0x0B: {
            double ms = dbl();
            bigEndian(2);
            return makeDate(vm, ms);
        }
        case 0x0F: {
            Value s = Value::string(vm.str(fromUtf8(utf8(size_t(bigEndian(4))))));
            if (!vm.classes.xml) return s;
            Value a[1] = {s};
            return vm.construct(Value::object(vm.classes.xml), a);
        }
        case 0x11: return Amf3Reader(vm, ba).value();
        default: vm.throwRangeError(2006);
        }
    }

private:
    Vm& vm;
    ByteArrayObject* ba;
    std::vector<Value> objects_;

    uint64_t bigEndian(int n) {
        const uint8_t* p = ba->take(vm, size_t(n));
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | p[i];
        return v;
    }
    double dbl() { return std::bit_cast<double>(bigEndian(8)); }
    std::string utf8(size_t n) {
        const uint8_t* p = ba->take(vm, n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    void members(const Value& o) {
        for (;;) {
            std::string k = utf8(size_t(bigEndian(2)));
            if (k.empty()) {
                if (*ba->take(vm, 1) != 0x09) vm.throwRangeError(2006);
                return;
            }
            Value v = value();
            vm.setProperty(o, publicName(vm, fromUtf8(k)), v);
        }
    }
};

} // namespace

void writeAmf(Vm& vm, ByteArrayObject* ba, const Value& v) {
    if (ba->objectEncoding == 0) Amf0Writer(vm, ba).value(v);
    else Amf3Writer(vm, ba).value(v);
}

Value readAmf(Vm& vm, ByteArrayObject* ba) {
    if (ba->objectEncoding == 0) return Amf0Reader(vm, ba).value();
    return Amf3Reader(vm, ba).value();
}

} // namespace yx::avm2
