// flash.utils.Dictionary: object keys by identity, in the order they were added; every
// other key (strings, numbers, booleans, null, undefined) is the same key as on a plain
// Object, its string form, held as an ordinary dynamic property.
#include <unordered_map>
#include <vector>

#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

class DictionaryObject final : public Object {
public:
    using Object::Object;
    // Keys are kept alive even when made with weakKeys: the collector has no notice of
    // freed cells to drop entries by, and a key that outlives its last use is harmless,
    // where a dangling one would not be.
    bool weakKeys = false;

    bool getSpecial(Vm&, const Value& key, Value& out) override {
        Object* k = objectKey(key);
        if (!k) return false;
        auto it = index_.find(k);
        out = it == index_.end() ? Value() : entries_[it->second].second;
        return true;
    }
    bool setSpecial(Vm&, const Value& key, const Value& v) override {
        Object* k = objectKey(key);
        if (!k) return false;
        auto it = index_.find(k);
        if (it != index_.end()) {
            entries_[it->second].second = v;
        } else {
            index_.emplace(k, uint32_t(entries_.size()));
            entries_.push_back({k, v});
        }
        return true;
    }
    bool hasSpecial(Vm&, const Value& key) override {
        Object* k = objectKey(key);
        return k && index_.count(k);
    }
    bool deleteSpecial(Vm&, const Value& key, bool& result) override {
        Object* k = objectKey(key);
        if (!k) return false;
        auto it = index_.find(k);
        result = true;
        if (it == index_.end()) return true;
        entries_.erase(entries_.begin() + it->second);
        index_.clear();
        for (uint32_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
        return true;
    }
    uint32_t specialCount() const override { return uint32_t(entries_.size()); }
    Value specialKey(Vm&, uint32_t i) override {
        return i >= 1 && i <= entries_.size() ? Value::object(entries_[i - 1].first) : Value();
    }
    Value specialValue(Vm&, uint32_t i) override {
        return i >= 1 && i <= entries_.size() ? entries_[i - 1].second : Value();
    }
    const char* nativeKind() const override { return "Dictionary"; }
    void trace(Heap& heap) override {
        Object::trace(heap);
        for (auto& [k, v] : entries_) {
            heap.mark(k);
            heap.mark(v);
        }
    }

private:
    // Objects are keys by identity; QName and Namespace keys too, as any other object.
    static Object* objectKey(const Value& key) { return key.isObject() ? key.asObject() : nullptr; }

    std::vector<std::pair<Object*, Value>> entries_;
    std::unordered_map<Object*, uint32_t> index_;
};

Object* allocDictionary(Vm& vm, ClassObject* cls) {
    return vm.heap.make<DictionaryObject>(cls->instanceTraits, cls->prototype);
}

Value dictionaryCtor(Vm& vm, Value self, std::span<const Value> a) {
    if (auto* d = self.isObject() ? dynamic_cast<DictionaryObject*>(self.asObject()) : nullptr)
        d->weakKeys = vm.toBoolean(arg(a, 0));
    return Value();
}

Value toJson(Vm& vm, Value, std::span<const Value>) { return vm.strValue("Dictionary"); }

} // namespace

void installDictionaryClass(Vm& vm) {
    ClassObject* c = vm.defineClass("flash.utils", "Dictionary", nullptr, &dictionaryCtor, &allocDictionary);
    vm.prototypeMethod(c, "toJSON", &toJson, 1);
}

} // namespace yx::avm2
