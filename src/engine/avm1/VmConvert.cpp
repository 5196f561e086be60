// Type conversions with Flash Player's version-dependent rules.
#include "engine/avm1/Convert.h"
#include "engine/avm1/Vm.h"

#include <cmath>
#include <limits>

namespace yx::avm1 {

namespace {
bool isCallableValue(const Value& v) {
    Object* o = v.asObject();
    return o && o->kind() == ObjectKind::Function;
}
} // namespace

Object* Vm::toObject(const Value& v) {
    switch (v.type()) {
    case Type::Undefined:
    case Type::Null:
        return nullptr;
    case Type::Object:
        return v.asObject();
    case Type::Bool: {
        auto* o = make<Object>(booleanProto, ObjectKind::Boolean);
        o->primitive = v;
        return o;
    }
    case Type::Number: {
        auto* o = make<Object>(numberProto, ObjectKind::Number);
        o->primitive = v;
        return o;
    }
    case Type::String: {
        auto* o = make<Object>(stringProto, ObjectKind::String);
        o->primitive = v;
        o->defineOwn("length", static_cast<double>(utf16Length(v.asString())), Attr::Hidden);
        return o;
    }
    }
    return nullptr;
}

Value Vm::toPrimitive(const Value& v, bool preferString) {
    Object* o = v.asObject();
    if (!o) return v;
    // The player asks valueOf only; an object result stays an object.
    if (preferString) return Value(toString(v));
    Value fn = get(o, "valueOf");
    if (!isCallableValue(fn)) return Value(); // an object without valueOf reads as undefined
    return call(fn, v, Args());
}

double Vm::toNumber(const Value& v) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    switch (v.type()) {
    case Type::Undefined:
        return version() >= 7 ? nan : 0.0;
    case Type::Null:
        return version() >= 7 ? nan : 0.0;
    case Type::Bool:
        return v.asBool() ? 1.0 : 0.0;
    case Type::Number:
        return v.asNumber();
    case Type::String:
        return stringToNumber(v.asString(), version());
    case Type::Object: {
        Value p = toPrimitive(v, false);
        if (p.isObject()) return nan;
        return toNumber(p);
    }
    }
    return nan;
}

std::string Vm::toString(const Value& v) {
    switch (v.type()) {
    case Type::Undefined:
        return version() >= 7 ? "undefined" : "";
    case Type::Null:
        return "null";
    case Type::Bool:
        return v.asBool() ? "true" : "false";
    case Type::Number:
        return numberToString(v.asNumber());
    case Type::String:
        return v.asString();
    case Type::Object: {
        // Display objects print as their target path.
        Object* o = liveClip(v.asObject());
        if (displayOf(o)) return targetPath(o, false);
        if (isDeadClip(o)) return ""; // a removed clip with nothing in its place
        // Only a string result counts; anything else shows the object's type.
        Value fn = get(o, "toString");
        if (isCallableValue(fn)) {
            Value r = call(fn, v, Args());
            if (r.isString()) return r.asString();
        }
        return o->kind() == ObjectKind::Function ? "[type Function]" : "[type Object]";
    }
    }
    return {};
}

bool Vm::toBool(const Value& v) {
    switch (v.type()) {
    case Type::Undefined:
    case Type::Null:
        return false;
    case Type::Bool:
        return v.asBool();
    case Type::Number:
        return !std::isnan(v.asNumber()) && v.asNumber() != 0;
    case Type::String:
        if (version() >= 7) return !v.asString().empty();
        {
            double d = stringToNumber(v.asString(), version());
            return !std::isnan(d) && d != 0;
        }
    case Type::Object:
        return true;
    }
    return false;
}

int32_t Vm::toInt32(const Value& v) { return doubleToInt32(toNumber(v)); }

int Vm::toInteger(const Value& v) { return clampToInt(toNumber(v)); }

std::string Vm::typeOf(const Value& v) {
    switch (v.type()) {
    case Type::Undefined:
        return "undefined";
    case Type::Null:
        return "null";
    case Type::Bool:
        return "boolean";
    case Type::Number:
        return "number";
    case Type::String:
        return "string";
    case Type::Object:
        switch (v.asObject()->kind()) {
        case ObjectKind::Function:
            return "function";
        case ObjectKind::Clip:
            return "movieclip";
        default:
            return "object";
        }
    }
    return "undefined";
}

} // namespace yx::avm1
