// Conversions and comparisons between values, as the ActionScript 3 language defines them.
#include <cmath>
#include <limits>

#include "engine/avm2/NumberFormat.h"
#include "engine/avm2/Vm.h"
#include "engine/avm2/xml/XmlObject.h"

namespace yx::avm2 {

double Vm::toNumber(const Value& v) {
    switch (v.kind()) {
    case Kind::Undefined: return std::numeric_limits<double>::quiet_NaN();
    case Kind::Null: return 0;
    case Kind::Boolean: return v.asBool() ? 1 : 0;
    case Kind::Int: return v.asInt();
    case Kind::UInt: return v.asUInt();
    case Kind::Number: return v.asDouble();
    case Kind::String: return stringToNumber(v.asString()->text);
    case Kind::Object: return toNumber(toPrimitive(v, false));
    }
    return 0;
}

static uint32_t doubleToUint32(double d) {
    if (!std::isfinite(d)) return 0;
    d = std::trunc(d);
    d = std::fmod(d, 4294967296.0);
    if (d < 0) d += 4294967296.0;
    return uint32_t(d);
}

int32_t Vm::toInt32(const Value& v) {
    if (v.isInt()) return v.asInt();
    if (v.isUInt()) return int32_t(v.asUInt());
    return int32_t(doubleToUint32(toNumber(v)));
}

uint32_t Vm::toUint32(const Value& v) {
    if (v.isUInt()) return v.asUInt();
    if (v.isInt()) return uint32_t(v.asInt());
    return doubleToUint32(toNumber(v));
}

bool Vm::toBoolean(const Value& v) {
    switch (v.kind()) {
    case Kind::Undefined:
    case Kind::Null: return false;
    case Kind::Boolean: return v.asBool();
    case Kind::Int: return v.asInt() != 0;
    case Kind::UInt: return v.asUInt() != 0;
    case Kind::Number: return !(v.asDouble() == 0 || std::isnan(v.asDouble()));
    case Kind::String: return !v.asString()->text.empty();
    case Kind::Object: return true;
    }
    return false;
}

String* Vm::toString(const Value& v) {
    switch (v.kind()) {
    case Kind::Undefined: return str("undefined");
    case Kind::Null: return str("null");
    case Kind::Boolean: return str(v.asBool() ? "true" : "false");
    case Kind::Int: return str(std::to_string(v.asInt()));
    case Kind::UInt: return str(std::to_string(v.asUInt()));
    case Kind::Number: return str(numberToString(v.asDouble()));
    case Kind::String: return v.asString();
    case Kind::Object: return toString(toPrimitive(v, true));
    }
    return empty_;
}

std::string Vm::toUtf8(const Value& v) { return yx::avm2::toUtf8(toString(v)->text); }

Value Vm::toPrimitive(const Value& v, bool hintString) {
    if (!v.isObject()) return v;
    // XML's valueOf is itself: its primitive is its string value, whatever the hint.
    if (v.asObject()->xmlLike) return Value::string(str(e4x::toStringValue(*this, v)));
    // Date objects prefer strings even without a hint, as in ECMAScript.
    if (classes.date && v.asObject()->cls && v.asObject()->cls->isSubclassOf(classes.date)) hintString = true;
    const char* order[2] = {hintString ? "toString" : "valueOf", hintString ? "valueOf" : "toString"};
    for (const char* m : order) {
        Value fn = get(v, m);
        if (fn.isObject() && dynamic_cast<FunctionObject*>(fn.asObject())) {
            Value r = call(fn, v, {});
            if (r.isPrimitive()) return r;
        }
    }
    throwTypeError(1050, {describeForError(v)});
}

Object* Vm::toObject(const Value& v) {
    if (v.isObject()) return v.asObject();
    if (v.isUndefined()) throwTypeError(1010);
    if (v.isNull()) throwTypeError(1009);
    // Primitives are not boxed: lookups go to their class's prototype.
    return prototypeOf(v);
}

String* Vm::typeOf(const Value& v) {
    switch (v.kind()) {
    case Kind::Undefined: return str("undefined");
    case Kind::Null: return str("object");
    case Kind::Boolean: return str("boolean");
    case Kind::Int:
    case Kind::UInt:
    case Kind::Number: return str("number");
    case Kind::String: return str("string");
    case Kind::Object: {
        Object* o = v.asObject();
        if (dynamic_cast<FunctionObject*>(o)) return str("function");
        if (o->cls && (o->cls == classes.xml || o->cls == classes.xmlList)) return str("xml");
        return str("object");
    }
    }
    return str("object");
}

std::string Vm::describeForError(const Value& v) {
    if (v.isObject()) {
        Object* o = v.asObject();
        if (auto* c = dynamic_cast<ClassObject*>(o)) return yx::avm2::toUtf8(c->qualifiedName()) + "$";
        if (dynamic_cast<FunctionObject*>(o)) return "Function";
        if (o->cls) {
            std::u16string q = o->cls->qualifiedName();
            return "[object " + yx::avm2::toUtf8(o->cls->name) + "]";
        }
        return "[object Object]";
    }
    return toUtf8(v);
}

bool Vm::strictEquals(const Value& a, const Value& b) {
    if (a.isNumeric() && b.isNumeric()) return a.numeric() == b.numeric();
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Kind::Undefined:
    case Kind::Null: return true;
    case Kind::Boolean: return a.asBool() == b.asBool();
    case Kind::String: return a.asString() == b.asString() || a.asString()->text == b.asString()->text;
    case Kind::Object: return a.asObject() == b.asObject();
    default: return false;
    }
}

bool Vm::looseEquals(const Value& a, const Value& b) {
    if (a.isNumeric() && b.isNumeric()) return a.numeric() == b.numeric();
    if (bool r; a.isObject() && b.isObject() && e4x::looseEquals(*this, a, b, r)) return r;
    if (a.kind() == b.kind()) return strictEquals(a, b);
    if (a.isNullish() && b.isNullish()) return true;
    if (bool r; (a.isObject() || b.isObject()) && e4x::looseEquals(*this, a, b, r)) return r;
    if (a.isNullish() || b.isNullish()) return false;
    if (a.isNumeric() && b.isString()) return a.numeric() == toNumber(b);
    if (a.isString() && b.isNumeric()) return toNumber(a) == b.numeric();
    if (a.isBoolean()) return looseEquals(Value::number(a.asBool() ? 1 : 0), b);
    if (b.isBoolean()) return looseEquals(a, Value::number(b.asBool() ? 1 : 0));
    if (a.isObject() && !b.isObject()) return looseEquals(toPrimitive(a, false), b);
    if (!a.isObject() && b.isObject()) return looseEquals(a, toPrimitive(b, false));
    return false;
}

int Vm::lessThan(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return a.asInt() < b.asInt();
    Value pa = toPrimitive(a, false), pb = toPrimitive(b, false);
    if (pa.isString() && pb.isString()) return pa.asString()->text < pb.asString()->text;
    double x = toNumber(pa), y = toNumber(pb);
    if (std::isnan(x) || std::isnan(y)) return -1;
    return x < y;
}

Value Vm::concat(String* a, String* b) {
    if (a->text.empty()) return Value::string(b);
    if (b->text.empty()) return Value::string(a);
    checkStringLength(uint64_t(a->text.size()) + b->text.size());
    return Value::string(newString(a->text + b->text));
}

Value Vm::add(const Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) return Value::numberOrInt(double(a.asInt()) + double(b.asInt()));
    if (a.isNumeric() && b.isNumeric()) return Value::numberOrInt(a.numeric() + b.numeric());
    if (a.isString() && b.isString()) return concat(a.asString(), b.asString());
    // Two XML values add up to a list of both.
    if (e4x::isXmlValue(a) && e4x::isXmlValue(b)) {
        XmlListObject* l = e4x::newList(*this);
        e4x::append(l, a);
        e4x::append(l, b);
        return Value::object(l);
    }
    Value pa = toPrimitive(a, false), pb = toPrimitive(b, false);
    if (pa.isString() || pb.isString()) return concat(toString(pa), toString(pb));
    return Value::numberOrInt(toNumber(pa) + toNumber(pb));
}

} // namespace yx::avm2
