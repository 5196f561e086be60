// Conversions, coercions and type tests.
#include "engine/avm2/Interpreter.h"
#include "engine/avm2/Opcodes.h"
#include "engine/avm2/xml/XmlObject.h"

namespace yx::avm2 {

namespace {

void convertS(Frame& f, const Instr&) { f.top() = Value::string(f.vm.toString(f.top())); }
void coerceS(Frame& f, const Instr&) {
    Value& v = f.top();
    v = v.isNullish() ? Value::null() : Value::string(f.vm.toString(v));
}
void convertI(Frame& f, const Instr&) { f.top() = Value::integer(f.vm.toInt32(f.top())); }
void convertU(Frame& f, const Instr&) {
    uint32_t u = f.vm.toUint32(f.top());
    f.top() = u <= 0x7FFFFFFF ? Value::integer(int32_t(u)) : Value::uinteger(u);
}
void convertD(Frame& f, const Instr&) { f.top() = Value::number(f.vm.toNumber(f.top())); }
void convertB(Frame& f, const Instr&) { f.top() = Value::boolean(f.vm.toBoolean(f.top())); }
void convertO(Frame& f, const Instr&) {
    if (f.top().isNullish()) f.vm.throwTypeError(f.top().isNull() ? 1009 : 1010);
}
void coerceA(Frame&, const Instr&) {}
void coerceO(Frame& f, const Instr&) {
    if (f.top().isUndefined()) f.top() = Value::null();
}

void coerce(Frame& f, const Instr& in) {
    ClassObject* c = f.vm.resolveClass(f.unit, in.a);
    if (c) f.top() = f.vm.coerce(f.top(), c);
}

void asType(Frame& f, const Instr& in) {
    ClassObject* c = f.vm.resolveClass(f.unit, in.a);
    if (c && !f.vm.isType(f.top(), c)) f.top() = Value::null();
}

ClassObject* typeOperand(Frame& f, const Value& t) {
    ClassObject* c = t.isObject() ? dynamic_cast<ClassObject*>(t.asObject()) : nullptr;
    if (!c) f.vm.throwTypeError(1041);
    return c;
}

void asTypeLate(Frame& f, const Instr&) {
    Value t = f.pop();
    ClassObject* c = typeOperand(f, t);
    if (!f.vm.isType(f.top(), c)) f.top() = Value::null();
}

void isType(Frame& f, const Instr& in) {
    ClassObject* c = f.vm.resolveClass(f.unit, in.a);
    f.top() = Value::boolean(!c || f.vm.isType(f.top(), c));
}

void isTypeLate(Frame& f, const Instr&) {
    Value t = f.pop();
    ClassObject* c = typeOperand(f, t);
    f.top() = Value::boolean(f.vm.isType(f.top(), c));
}

void instanceOf(Frame& f, const Instr&) {
    Value t = f.pop();
    Value v = f.pop();
    Object* proto = nullptr;
    if (t.isObject()) {
        if (auto* c = dynamic_cast<ClassObject*>(t.asObject())) proto = c->prototype;
        else if (auto* fn = dynamic_cast<FunctionObject*>(t.asObject())) proto = f.vm.prototypeFor(fn);
    }
    if (!proto) f.vm.throwTypeError(1040);
    if (v.isNullish()) {
        f.push(Value::boolean(false));
        return;
    }
    Object* o = v.isObject() ? v.asObject()->proto : f.vm.prototypeOf(v);
    for (; o; o = o->proto)
        if (o == proto) {
            f.push(Value::boolean(true));
            return;
        }
    f.push(Value::boolean(false));
}

void typeOf(Frame& f, const Instr&) { f.top() = Value::string(f.vm.typeOf(f.top())); }

std::u16string escapeXml(const std::u16string& s, bool attribute) {
    std::u16string out;
    for (char16_t c : s) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': if (!attribute) out += u"&gt;"; else out += c; break;
        case u'"': if (attribute) out += u"&quot;"; else out += c; break;
        case u'\n': if (attribute) out += u"&#xA;"; else out += c; break;
        case u'\r': if (attribute) out += u"&#xD;"; else out += c; break;
        case u'\t': if (attribute) out += u"&#x9;"; else out += c; break;
        default: out += c;
        }
    }
    return out;
}

// XML values in an XML literal's braces go in as markup; everything else as escaped text.
void escXElem(Frame& f, const Instr&) {
    Value& v = f.top();
    if (e4x::isXmlValue(v)) v = Value::string(f.vm.str(e4x::toXmlString(f.vm, v)));
    else v = Value::string(f.vm.str(escapeXml(f.vm.toU16(v), false)));
}
void escXAttr(Frame& f, const Instr&) {
    Value& v = f.top();
    std::u16string s = e4x::isXmlValue(v) ? e4x::toStringValue(f.vm, v) : f.vm.toU16(v);
    v = Value::string(f.vm.str(escapeXml(s, true)));
}

// Domain memory needs a ByteArray set as the domain's memory; none is set, so every
// access is out of range, as in Flash Player before ApplicationDomain.domainMemory is set.
void memoryAccess(Frame& f, const Instr&) { f.vm.throwRangeError(1506); }

} // namespace

void registerTypeOps(OpHandler* t) {
    t[op::convert_s] = &convertS;
    t[op::coerce_s] = &coerceS;
    t[op::convert_i] = &convertI;
    t[op::coerce_i] = &convertI;
    t[op::convert_u] = &convertU;
    t[op::coerce_u] = &convertU;
    t[op::convert_d] = &convertD;
    t[op::coerce_d] = &convertD;
    t[op::convert_b] = &convertB;
    t[op::coerce_b] = &convertB;
    t[op::convert_o] = &convertO;
    t[op::coerce_a] = &coerceA;
    t[op::coerce_o] = &coerceO;
    t[op::coerce] = &coerce;
    t[op::astype] = &asType;
    t[op::astypelate] = &asTypeLate;
    t[op::istype] = &isType;
    t[op::istypelate] = &isTypeLate;
    t[op::instanceof] = &instanceOf;
    t[op::typeof_] = &typeOf;
    t[op::esc_xelem] = &escXElem;
    t[op::esc_xattr] = &escXAttr;
    for (uint8_t o = op::li8; o <= op::sf64; ++o) t[o] = &memoryAccess;
}

} // namespace yx::avm2
