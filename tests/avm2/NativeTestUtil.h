#pragma once
// Driving the machine's native classes straight from C++: constructing, calling methods and
// reading what a thrown error was, without assembling bytecode for each case.

#include <string>
#include <vector>

#include "engine/avm2/Vm.h"

namespace yx::avm2::test {

struct Machine {
    Vm vm;

    Name name(const std::string& local) { return Name::qname(vm.publicNs, vm.str(local)); }
    Value str(const std::string& s) { return vm.strValue(s); }
    ClassObject* cls(const std::string& qualified) { return vm.findClass(fromUtf8(qualified)); }
    Value make(ClassObject* c, std::vector<Value> args = {}) { return vm.construct(Value::object(c), args); }
    Value make(const std::string& qualified, std::vector<Value> args = {}) { return make(cls(qualified), args); }
    Value call(const Value& obj, const std::string& method, std::vector<Value> args = {}) {
        return vm.callProperty(obj, name(method), args);
    }
    Value get(const Value& obj, const std::string& prop) { return vm.getProperty(obj, name(prop)); }
    void set(const Value& obj, const std::string& prop, const Value& v) { vm.setProperty(obj, name(prop), v); }
    Value at(const Value& obj, const Value& key) {
        Name n = Name::qname(vm.publicNs, vm.toString(key));
        n.hasKey = true;
        n.key = key;
        return vm.getProperty(obj, n);
    }
    void put(const Value& obj, const Value& key, const Value& v) {
        Name n = Name::qname(vm.publicNs, vm.toString(key));
        n.hasKey = true;
        n.key = key;
        vm.setProperty(obj, n, v);
    }
    std::string text(const Value& v) { return vm.toUtf8(v); }

    // "" when `fn` returns normally, else "ClassName #id" of what it threw.
    template <class F> std::string error(F&& fn) {
        try {
            fn();
        } catch (const AsThrow& t) {
            ClassObject* c = vm.classOf(t.value);
            return (c ? vm.toUtf8(c->name) : std::string("?")) + " #" + text(get(t.value, "errorID"));
        }
        return "";
    }
};

} // namespace yx::avm2::test
