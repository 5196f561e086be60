#pragma once
// Script objects: an ordered property table, a prototype link and an optional
// native payload. Property names match case-sensitively from SWF 7 and
// case-insensitively before, so every lookup says which rule applies.

#include "engine/avm1/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yx::avm1 {

class Vm;
class Tracer;
class DisplayObject;

// Attribute bits as ASSetPropFlags numbers them; the version bits hide a property
// from movies older than the version they name.
namespace Attr {
constexpr uint32_t DontEnum = 1;
constexpr uint32_t DontDelete = 2;
constexpr uint32_t ReadOnly = 4;
constexpr uint32_t OnlySwf6 = 1u << 7;
constexpr uint32_t IgnoreSwf6 = 1u << 8;
constexpr uint32_t OnlySwf7 = 1u << 10;
constexpr uint32_t OnlySwf8 = 1u << 12;
constexpr uint32_t OnlySwf9 = 1u << 13;
constexpr uint32_t OnlySwf10 = 1u << 14;
constexpr uint32_t Hidden = DontEnum | DontDelete;
} // namespace Attr

bool visibleInVersion(uint32_t attrs, int swfVersion);

struct Property {
    std::string name;
    Value value;
    Object* getter = nullptr; // a getter/setter pair made by addProperty
    Object* setter = nullptr;
    uint32_t attrs = 0;
    bool isAccessor() const { return getter != nullptr; }
};

enum class ObjectKind : uint8_t {
    Plain,
    Function,
    Array,
    String,
    Number,
    Boolean,
    Date,
    Error,
    Arguments,
    Clip,       // movie clip reference
    Button,
    TextField,
    Super,
    Other,
};

// Base of every collectable thing.
class Cell {
public:
    virtual ~Cell() = default;
    virtual void trace(Tracer&) {}
    bool marked = false;
};

// State a native class keeps on its instances (XML nodes, ...). Attached by the
// constructor, so subclasses built with super() get it too.
class NativeData {
public:
    virtual ~NativeData() = default;
    virtual void trace(Tracer&) {}
};

class Object : public Cell {
public:
    explicit Object(Object* proto, ObjectKind kind = ObjectKind::Plain) : kind_(kind), proto_(proto) {}

    ObjectKind kind() const { return kind_; }
    // Native constructors turn the object new made into their kind (new Number(1)).
    void setKind(ObjectKind k) { kind_ = k; }
    bool isFunction() const { return kind_ == ObjectKind::Function; }
    // Arrays keep their length here (a 32-bit signed count, as the player has it);
    // elements are ordinary properties.
    int32_t arrayLength = 0;

    // The __proto__ slot lives outside the table so the chain walk stays cheap.
    Object* proto() const { return hasProto_ ? proto_ : nullptr; }
    void setProto(Object* p) {
        proto_ = p;
        protoOther_ = Value();
        hasProto_ = true;
    }
    // __proto__ may hold any value; only an object links the chain.
    void setProtoValue(const Value& v) {
        setProto(v.asObject());
        if (!v.isObject()) protoOther_ = v;
    }
    Value protoValue() const {
        if (!hasProto_) return Value();
        return proto_ ? Value(proto_) : protoOther_;
    }
    bool hasProtoSlot() const { return hasProto_; }
    void deleteProtoSlot() {
        hasProto_ = false;
        proto_ = nullptr;
    }
    uint32_t protoAttrs = Attr::DontEnum;

    // Raw table access (no accessors, no prototype chain).
    Property* findOwn(std::string_view name, bool caseSensitive);
    const Property* findOwn(std::string_view name, bool caseSensitive) const {
        return const_cast<Object*>(this)->findOwn(name, caseSensitive);
    }
    Property& defineOwn(std::string_view name, Value v, uint32_t attrs = 0);
    bool removeOwn(std::string_view name, bool caseSensitive);
    std::vector<Property>& properties() { return props_; }
    const std::vector<Property>& properties() const { return props_; }
    size_t propertyCount() const { return props_.size(); }

    // Overridable behaviour for objects whose members are not all in the table
    // (arrays' length and indices, clips' display properties and children).
    // A virtual get returns true when it produced the value.
    virtual bool getVirtual(Vm&, std::string_view name, Value& out) { return false; }
    virtual bool setVirtual(Vm&, std::string_view name, const Value& v) { return false; }
    // Looked up after the own table (clip children by instance name).
    virtual bool getLate(Vm&, std::string_view name, Value& out) { return false; }
    // Called after a table property was written, so arrays can track length.
    virtual void onOwnSet(Vm&, std::string_view name) {}
    virtual void onOwnDelete(Vm&, std::string_view name) {}
    // Extra names for for..in (clip children), appended after table names.
    virtual void enumerateExtra(Vm&, std::vector<std::string>&) {}

    // The primitive a Number/String/Boolean wrapper holds, or a Date's time.
    Value primitive;

    // Set on objects created by a native constructor's prototype check (Date etc.).
    void trace(Tracer& t) override;

    // Watchpoints set by Object.watch: name -> (callback, user data).
    struct Watch {
        std::string name;
        Object* callback;
        Value userData;
    };
    std::vector<Watch>* watches() { return watches_.get(); }
    std::vector<Watch>& ensureWatches() {
        if (!watches_) watches_ = std::make_unique<std::vector<Watch>>();
        return *watches_;
    }

    // Interfaces added by implements (AS2 casts and instanceof).
    std::vector<Object*> interfaces;

    std::unique_ptr<NativeData> native;
    template <class T> T* nativeAs() { return dynamic_cast<T*>(native.get()); }

protected:
    ObjectKind kind_;

private:
    void rebuildIndex();

    Object* proto_;
    Value protoOther_;
    bool hasProto_ = true;
    std::vector<Property> props_;
    // Built once the table grows; maps exact names and lower-cased names to slots.
    std::unique_ptr<std::unordered_map<std::string, uint32_t>> exact_;
    std::unique_ptr<std::unordered_map<std::string, uint32_t>> folded_;
    std::unique_ptr<std::vector<Watch>> watches_;
};

std::string foldCase(std::string_view s);
bool equalsFolded(std::string_view a, std::string_view b);

} // namespace yx::avm1
