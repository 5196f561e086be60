#pragma once
// Vector.<T> instances, shared by the Vector class and the classes that read or build
// vectors natively (ByteArray, describeType ...).

#include <vector>

#include "engine/avm2/Vm.h"

namespace yx::avm2 {

class VectorObject final : public Object {
public:
    using Object::Object;
    std::vector<Value> items; // already coerced to `elem`
    ClassObject* elem = nullptr; // null: Vector.<*>
    bool fixed = false;

    // The value new elements start with: 0 for the numeric types, null otherwise.
    Value defaultValue(Vm& vm) const;
    // `v` coerced to the element type (TypeError #1034 when it cannot be).
    Value store(Vm& vm, const Value& v) const;
    void checkNotFixed(Vm& vm) const; // RangeError #1126
    void resize(Vm& vm, double n);

    bool getSpecial(Vm& vm, const Value& key, Value& out) override;
    bool setSpecial(Vm& vm, const Value& key, const Value& v) override;
    bool hasSpecial(Vm& vm, const Value& key) override;
    bool deleteSpecial(Vm& vm, const Value& key, bool& result) override;
    uint32_t specialCount() const override { return uint32_t(items.size()); }
    Value specialKey(Vm&, uint32_t i) override { return Value::integer(int32_t(i - 1)); }
    Value specialValue(Vm&, uint32_t i) override { return i - 1 < items.size() ? items[i - 1] : Value(); }
    const char* nativeKind() const override { return "Vector"; }
    void trace(Heap& heap) override;
};

VectorObject* asVector(const Value& v);
// A new, empty vector of class `vectorClass` (one of the Vector.<T> classes).
VectorObject* newVectorOf(Vm& vm, ClassObject* vectorClass);

} // namespace yx::avm2
