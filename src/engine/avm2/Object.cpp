#include "engine/avm2/Object.h"

#include "engine/avm2/Heap.h"

namespace yx::avm2 {

const Binding* Traits::find(const std::u16string& local, const Ns* ns) const {
    auto it = names.find(local);
    if (it == names.end()) return nullptr;
    for (const Binding& b : it->second)
        if (b.ns == ns) return &b;
    return nullptr;
}

const Binding* Traits::find(const Name& name) const {
    if (!name.local) return nullptr;
    auto it = names.find(name.local->text);
    if (it == names.end()) return nullptr;
    if (name.anyNs) return it->second.empty() ? nullptr : &it->second.front();
    // The set's order decides between bindings of the same name.
    for (const Ns* ns : name.namespaces())
        for (const Binding& b : it->second)
            if (b.ns == ns) return &b;
    return nullptr;
}

Binding& Traits::add(const std::u16string& local, Binding b) {
    auto& list = names[local];
    for (Binding& x : list)
        if (x.ns == b.ns) return x = b;
    list.push_back(b);
    return list.back();
}

void Traits::trace(Heap& heap) {
    heap.mark(base);
    heap.mark(owner);
    for (auto& s : slots) {
        heap.mark(s.initial);
        heap.mark(s.type);
    }
    for (auto& m : methods) heap.mark(m.scope);
}

Value* DynMap::find(const std::u16string& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

const Value* DynMap::find(const std::u16string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

DynMap::Entry* DynMap::entry(const std::u16string& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

void DynMap::set(String* key, Value v, bool dontEnum) {
    auto it = index_.find(key->text);
    if (it != index_.end()) {
        entries_[it->second].value = v;
        return;
    }
    index_.emplace(key->text, uint32_t(entries_.size()));
    entries_.push_back({Value::string(key), v, dontEnum, false});
    ++live_;
}

bool DynMap::remove(const std::u16string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    Entry& e = entries_[it->second];
    e.deleted = true;
    e.value = Value();
    index_.erase(it);
    --live_;
    // Compact once most entries are holes and nothing can be enumerating... holes keep
    // indices stable for a running for-in, so compaction waits for a mostly-dead map.
    if (live_ == 0) entries_.clear();
    return true;
}

void DynMap::trace(Heap& heap) {
    for (auto& e : entries_) {
        heap.mark(e.key);
        heap.mark(e.value);
    }
}

Object::Object(Traits* t, Object* p) : traits(t), proto(p) {
    if (t) {
        slots.reserve(t->slots.size());
        for (auto& s : t->slots) slots.push_back(s.initial);
    }
}

void Object::trace(Heap& heap) {
    heap.mark(traits);
    heap.mark(cls);
    heap.mark(proto);
    for (auto& v : slots) heap.mark(v);
    dyn.trace(heap);
}

void Scope::trace(Heap& heap) {
    heap.mark(parent);
    heap.mark(object);
}

void FunctionObject::trace(Heap& heap) {
    Object::trace(heap);
    heap.mark(ref.scope);
    heap.mark(boundThis);
    heap.mark(prototypeObject);
}

std::u16string ClassObject::qualifiedName() const {
    if (!ns || ns->uri.empty()) return name;
    return ns->uri + u"::" + name;
}

bool ClassObject::isSubclassOf(const ClassObject* other) const {
    for (const ClassObject* c = this; c; c = c->base)
        if (c == other) return true;
    for (const ClassObject* i : interfaces)
        if (i == other) return true;
    return false;
}

void ClassObject::trace(Heap& heap) {
    Object::trace(heap);
    heap.mark(base);
    heap.mark(instanceTraits);
    heap.mark(prototype);
    for (auto* i : interfaces) heap.mark(i);
    heap.mark(init.scope);
    heap.mark(vectorOf);
}

} // namespace yx::avm2
