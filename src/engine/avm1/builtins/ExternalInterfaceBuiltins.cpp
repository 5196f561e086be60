// flash.external.ExternalInterface. The player has no page around it, so it is never
// available and calls answer null; the helpers that turn script values into the XML the
// player exchanges with its container (and back) work as the player's own.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

namespace yx::avm1 {

namespace {

// Fixed answers: available is false, call gives null, and addCallback gives false.
Value eiAvailable(NativeCall&) { return false; }
Value eiCall(NativeCall&) { return Value::null(); }
Value eiAddCallback(NativeCall&) { return false; }

// Empty text quotes to null, which the callers print as "null".
Value escapeXml(Vm& vm, const Value& v) {
    std::string s = vm.toString(v);
    if (s.empty()) return Value::null();
    // Each character is replaced on its own, so "a<b" gives "a&lt;b".
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string toXml(Vm& vm, const Value& v, int depth);

std::string arrayToXml(Vm& vm, const Value& v, int depth) {
    std::string out = "<array>";
    Object* o = vm.toObject(v);
    // A missing or non-positive length writes an empty <array></array>. Each index i becomes
    // <property id="i">.
    int32_t n = o ? vm.toInt32(vm.get(o, "length")) : 0;
    for (int32_t i = 0; i < n; ++i)
        out += "<property id=\"" + std::to_string(i) + "\">" +
               toXml(vm, vm.get(o, std::to_string(i)), depth + 1) + "</property>";
    return out + "</array>";
}

std::string objectToXml(Vm& vm, const Value& v, int depth) {
    std::string out = "<object>";
    if (Object* o = vm.toObject(v))
        for (const std::string& name : vm.enumerate(o))
            out += "<property id=\"" + name + "\">" + toXml(vm, vm.get(o, name), depth + 1) +
                   "</property>";
    return out + "</object>";
}

// The arguments of a call: the first entry is the function's name, not an argument.
std::string argumentsToXml(Vm& vm, const Value& v, int depth) {
    std::string out = "<arguments>";
    Object* o = vm.toObject(v);
    int32_t n = o ? vm.toInt32(vm.get(o, "length")) : 0;
    // Arguments are written bare, without property wrappers.
    for (int32_t i = 1; i < n; ++i) out += toXml(vm, vm.get(o, std::to_string(i)), depth + 1);
    return out + "</arguments>";
}

std::string toXml(Vm& vm, const Value& v, int depth) {
    // Past 64 levels a value becomes <null/>, which ends the recursion on self-referencing
    // structures.
    if (depth > 64) return "<null/>"; // cycles
    if (v.isUndefined()) return "<undefined/>";
    if (v.isNull()) return "<null/>";
    if (v.isBool()) return v.asBool() ? "<true/>" : "<false/>";
    if (v.isNumber()) return "<number>" + vm.toString(v) + "</number>";
    // An empty string goes through escapeXml's null and so prints as <string>null</string>.
    if (v.isString()) return "<string>" + vm.toString(escapeXml(vm, v)) + "</string>";
    // Every primitive kind has returned by here, so v holds an object.
    Object* o = v.asObject();
    // A Date object is tested before the function and array checks and is written as its stored
    // primitive.
    if (o->kind() == ObjectKind::Date) return "<date>" + vm.toString(o->primitive) + "</date>";
    if (o->isFunction()) return "<null/>";
    // Any object whose length is defined is written as an array; for example, {length: 2} gives
    // two properties, 0 and 1.
    if (!vm.get(o, "length").isUndefined()) return arrayToXml(vm, v, depth);
    return objectToXml(vm, v, depth);
}

// Each wrapper starts the depth count at 0.
Value eiToXml(NativeCall& c) { return toXml(c.vm, c.args[0], 0); }
Value eiArrayToXml(NativeCall& c) { return arrayToXml(c.vm, c.args[0], 0); }
Value eiObjectToXml(NativeCall& c) { return objectToXml(c.vm, c.args[0], 0); }
Value eiArgumentsToXml(NativeCall& c) { return argumentsToXml(c.vm, c.args[0], 0); }
Value eiEscapeXml(NativeCall& c) { return escapeXml(c.vm, c.args[0]); }

Value eiUnescapeXml(NativeCall& c) {
    std::string s = c.vm.toString(c.args[0]);
    static const struct {
        const char* entity;
        char ch;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // The text is scanned once, left to right, and entities are not re-expanded. So "&amp;lt;"
    // gives "&lt;", not "<". An unknown entity such as "&nbsp;" is copied unchanged.
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        for (auto& e : entities) {
            size_t n = std::char_traits<char>::length(e.entity);
            if (s.compare(i, n, e.entity) == 0) {
                out += e.ch;
                i += n;
                done = true;
                break;
            }
        }
        if (!done) out += s[i++];
    }
    return out;
}

// Only the quotes need a backslash for the page's script; empty text is null.
Value eiJsQuote(NativeCall& c) {
    if (c.args.empty()) return Value::null();
    std::string s = c.vm.toString(c.args[0]);
    if (s.empty()) return Value::null();
    std::string out;
    for (char ch : s) {
        // Only double quotes get a backslash, and existing backslashes pass through: say "hi"
        // becomes say \"hi\".
        if (ch == '"') out += '\\';
        out += ch;
    }
    return out;
}

// ---- XML back to values ----
Value toAs(Vm& vm, const Value& node, int depth);

std::vector<Object*> childNodes(Vm& vm, const Value& node) {
    std::vector<Object*> out;
    Object* n = node.asObject();
    if (!n) return out;
    // A node with no childNodes object gives an empty list, and non-object children are skipped.
    Object* list = vm.get(n, "childNodes").asObject();
    if (!list) return out;
    for (const Value& child : arrayItems(vm, list))
        if (Object* o = child.asObject()) out.push_back(o);
    return out;
}

Value firstChildText(Vm& vm, Object* node) {
    // The first child is converted with toString; a missing child gives the text "undefined".
    return vm.toString(vm.get(node, "firstChild"));
}

Value arrayToAs(Vm& vm, const Value& node, int depth) {
    Object* arr = vm.newArray();
    // Each child's id attribute is the key, and its value comes from the child's first child. A
    // child with no attributes object is stored under "undefined".
    for (Object* prop : childNodes(vm, node)) {
        Object* attrs = vm.get(prop, "attributes").asObject();
        std::string id = attrs ? vm.toString(vm.get(attrs, "id")) : std::string("undefined");
        vm.put(arr, id, toAs(vm, vm.get(prop, "firstChild"), depth + 1));
    }
    return arr;
}

Value objectToAs(Vm& vm, const Value& node, int depth) {
    Object* obj = vm.newObject();
    for (Object* prop : childNodes(vm, node)) {
        Object* attrs = vm.get(prop, "attributes").asObject();
        std::string id = attrs ? vm.toString(vm.get(attrs, "id")) : std::string("undefined");
        vm.put(obj, id, toAs(vm, vm.get(prop, "firstChild"), depth + 1));
    }
    return obj;
}

Value argumentsToAs(Vm& vm, const Value& node, int depth) {
    std::vector<Value> items;
    // Here each child node itself is converted, not its first child. The values go into an array
    // in node order.
    for (Object* child : childNodes(vm, node)) items.push_back(toAs(vm, child, depth + 1));
    return vm.newArray(items);
}

Value toAs(Vm& vm, const Value& node, int depth) {
    Object* n = node.asObject();
    // Non-objects and nesting deeper than 64 give undefined.
    if (!n || depth > 64) return Value();
    // The type is compared as == would: a String object counts by its value.
    Value name = vm.get(n, "nodeName");
    if (Object* o = name.asObject(); o && o->kind() == ObjectKind::String) name = o->primitive;
    if (!name.isString()) return Value();
    const std::string& type = name.asString();
    // Number and date text is read with toNumber, so bad text gives NaN.
    if (type == "number") return vm.toNumber(firstChildText(vm, n));
    if (type == "string") return firstChildText(vm, n);
    if (type == "false") return false;
    if (type == "true") return true;
    if (type == "null") return Value::null();
    if (type == "undefined") return Value();
    if (type == "date") {
        Value t = vm.toNumber(firstChildText(vm, n));
        // The Date is built by calling the global Date constructor with the time number as its
        // only argument.
        return vm.construct(vm.get(vm.global, "Date"), Args(&t, 1));
    }
    if (type == "array") return arrayToAs(vm, node, depth);
    if (type == "object") return objectToAs(vm, node, depth);
    // An unknown node name gives undefined.
    return Value();
}

Value eiToAs(NativeCall& c) { return toAs(c.vm, c.args[0], 0); }
Value eiArrayToAs(NativeCall& c) { return arrayToAs(c.vm, c.args[0], 0); }
Value eiObjectToAs(NativeCall& c) { return objectToAs(c.vm, c.args[0], 0); }
Value eiArgumentsToAs(NativeCall& c) { return argumentsToAs(c.vm, c.args[0], 0); }

} // namespace

void installExternalInterface(Vm& vm) {
    Object* ext = packageObject(vm, "flash.external", Attr::DontEnum);
    // The constructor does nothing, and every member is put on the constructor itself as hidden.
    Function* ctor = vm.defineClass(ext, "ExternalInterface", [](NativeCall&) { return Value(); },
                                    nullptr, Attr::Hidden);
    const uint32_t h = Attr::Hidden;
    // available is getter-only, with a null setter.
    defineAccessor(vm, ctor, "available", eiAvailable, nullptr, h);
    const struct {
        const char* name;
        NativeFn fn;
    } methods[] = {{"call", eiCall},
                   {"addCallback", eiAddCallback},
                   {"_toXML", eiToXml},
                   {"_arrayToXML", eiArrayToXml},
                   {"_objectToXML", eiObjectToXml},
                   {"_argumentsToXML", eiArgumentsToXml},
                   {"_escapeXML", eiEscapeXml},
                   {"_unescapeXML", eiUnescapeXml},
                   {"_jsQuoteString", eiJsQuote},
                   {"_toAS", eiToAs},
                   {"_arrayToAS", eiArrayToAs},
                   {"_objectToAS", eiObjectToAs},
                   {"_argumentsToAS", eiArgumentsToAs}};
    for (auto& m : methods) vm.defineMethod(ctor, m.name, m.fn, 0, h);
}

} // namespace yx::avm1
