#pragma once
// The object model: traits (fixed properties reached by slot or method index), dynamic
// properties in insertion order, the prototype chain, classes, functions and scopes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/avm2/Names.h"
#include "engine/avm2/Value.h"

namespace yx::avm2 {

class Vm;
class ClassObject;
struct Method;
class Scope;

// A native method: `self` is the receiver ("this"), args the arguments after coercion.
using NativeFn = Value (*)(Vm& vm, Value self, std::span<const Value> args);

enum class BindingKind : uint8_t { Slot, Const, Method, Accessor, Class };

// A callable member: bytecode with the scope it closes over, or native code.
struct MethodRef {
    Method* method = nullptr;
    NativeFn native = nullptr;
    Scope* scope = nullptr;
    explicit operator bool() const { return method || native; }
};

struct Binding {
    const Ns* ns = nullptr;
    BindingKind kind = BindingKind::Slot;
    uint32_t slot = 0;                // Slot, Const, Class: index into the object's slots
    uint32_t method = UINT32_MAX;     // Method: index into Traits::methods; Accessor: getter
    uint32_t setter = UINT32_MAX;     // Accessor: setter index into Traits::methods
};

struct SlotInfo {
    Value initial;
    uint32_t typeName = 0;   // ABC multiname of the declared type (0: any)
    ClassObject* type = nullptr; // resolved lazily; null: untyped
    bool typeResolved = false;
    const struct AbcUnit* unit = nullptr;
};

// The fixed properties of one kind of object: shared by all instances of a class (or the
// class object, a script's global, an activation).
class Traits final : public Cell {
public:
    Traits* base = nullptr;
    std::unordered_map<std::u16string, std::vector<Binding>> names;
    std::vector<SlotInfo> slots;
    std::vector<MethodRef> methods;
    ClassObject* owner = nullptr; // the class these are instance traits of, if any
    // Protected namespace of the owning class (matched through the base chain).
    const Ns* protectedNs = nullptr;

    const Binding* find(const std::u16string& local, const Ns* ns) const;
    const Binding* find(const Name& name) const;
    Binding& add(const std::u16string& local, Binding b);
    void trace(Heap& heap) override;
};

// Dynamic properties in the order they were added; deleted entries leave holes that
// enumeration skips (so an index keeps meaning during for-in).
class DynMap {
public:
    struct Entry {
        Value key; // a String, or for Dictionary any value
        Value value;
        bool dontEnum = false;
        bool deleted = false;
    };
    Value* find(const std::u16string& key);
    const Value* find(const std::u16string& key) const;
    Entry* entry(const std::u16string& key);
    void set(String* key, Value v, bool dontEnum = false);
    bool remove(const std::u16string& key);
    std::vector<Entry>& entries() { return entries_; }
    const std::vector<Entry>& entries() const { return entries_; }
    size_t liveCount() const { return live_; }
    void trace(Heap& heap);

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::u16string, uint32_t> index_;
    size_t live_ = 0;
};

class Object : public Cell {
public:
    Object(Traits* traits, Object* proto);
    ~Object() override = default;

    Traits* traits = nullptr;
    ClassObject* cls = nullptr; // the class this is an instance of
    Object* proto = nullptr;
    std::vector<Value> slots;
    DynMap dyn;
    bool sealed = false; // instances of non-dynamic classes take no new properties
    // E4X's XML and XMLList resolve every name themselves (namespaces, attributes, "*"):
    // property access goes to them instead of traits and dynamic properties.
    bool xmlLike = false;

    // Special objects (Array, Vector, ByteArray, Dictionary ...) override these hooks for
    // names that are array indices or other keys of their own; the default has none.
    virtual bool getSpecial(Vm& vm, const Value& key, Value& out) { return false; }
    virtual bool setSpecial(Vm& vm, const Value& key, const Value& v) { return false; }
    virtual bool hasSpecial(Vm& vm, const Value& key) { return false; }
    virtual bool deleteSpecial(Vm& vm, const Value& key, bool& result) { return false; }
    // Enumeration: special keys come first; index is 1-based as hasnext gives it.
    virtual uint32_t specialCount() const { return 0; }
    virtual Value specialKey(Vm& vm, uint32_t i) { return Value(); }
    virtual Value specialValue(Vm& vm, uint32_t i) { return Value(); }

    // Objects whose properties the program computes (flash.utils.Proxy): an access that no
    // fixed property answers is handed here; false when the object is not such an object.
    enum class ProxyOp : uint8_t { Get, Set, Has, Delete, Call };
    virtual bool proxy(Vm& vm, ProxyOp op, const Name& name, std::span<const Value> args, Value& out) {
        return false;
    }
    // Enumeration the program computes: the 1-based index after `index` (0: no more), or -1
    // when the object enumerates the ordinary way.
    virtual int64_t proxyNextIndex(Vm& vm, uint32_t index) { return -1; }

    virtual const char* nativeKind() const { return "Object"; }
    void trace(Heap& heap) override;
};

// A chain of scope objects captured by a function or class when it is made.
class Scope final : public Cell {
public:
    Scope(Scope* parent, Value object, bool with) : parent(parent), object(object), isWith(with) {}
    Scope* const parent;
    const Value object;
    const bool isWith;
    void trace(Heap& heap) override;
};

// Anything callable: bytecode functions, native functions and bound methods.
class FunctionObject : public Object {
public:
    FunctionObject(Traits* traits, Object* proto, MethodRef ref) : Object(traits, proto), ref(ref) {}
    MethodRef ref;
    Value boundThis;           // method closures: the receiver they keep
    bool isMethodClosure = false;
    Object* prototypeObject = nullptr; // "prototype" for constructing (made lazily)
    int nativeLength = 0;              // "length": the declared parameter count
    const char* nativeKind() const override { return "Function"; }
    void trace(Heap& heap) override;
};

// How a native class builds its instances (before the constructor runs).
using NativeAlloc = Object* (*)(Vm& vm, ClassObject* cls);

class ClassObject : public Object {
public:
    ClassObject(Traits* traits, Object* proto) : Object(traits, proto) {}
    std::u16string name;          // local name
    const Ns* ns = nullptr;       // package namespace
    ClassObject* base = nullptr;
    Traits* instanceTraits = nullptr;
    Object* prototype = nullptr;
    std::vector<ClassObject*> interfaces; // all, including inherited ones
    MethodRef init;               // instance constructor
    // Class(x) called as a function (a conversion); self is the class.
    NativeFn call = nullptr;
    // `new Class(...)` for classes whose instances are primitives (Number, String ...).
    NativeFn construct = nullptr;
    NativeAlloc alloc = nullptr;  // native instance layout, inherited by subclasses
    bool isInterface = false, isFinal = false, isSealed = false;
    ClassObject* vectorOf = nullptr; // Vector.<T>: its element class (null for Vector.<*>)
    bool isVectorType = false;
    std::u16string qualifiedName() const; // "pkg::Name" or "Name"
    bool isSubclassOf(const ClassObject* other) const;
    const char* nativeKind() const override { return "Class"; }
    void trace(Heap& heap) override;
};

} // namespace yx::avm2
