// Property access: prototype chains, getter/setter pairs, watchpoints, __resolve.
#include "engine/avm1/Convert.h"
#include "engine/avm1/Super.h"
#include "engine/avm1/Vm.h"

#include <algorithm>
#include <unordered_set>

namespace yx::avm1 {

namespace {
constexpr int kMaxChain = 256;
// Getters, setters and watchers of one property nested deeper than this are passed over.
// Each property counts its own nesting (a pair shared through a prototype counts once,
// two properties calling each other go twice as deep).
constexpr int kMaxAccessorDepth = 64;

struct ActiveAccessor {
    const Object* obj;
    std::string name; // folded
    int depth;
    uint64_t id;
};
thread_local std::vector<ActiveAccessor> activeAccessors;
thread_local uint64_t nextAccessorId = 1;

int accessorDepthOf(const Object* o, std::string_view name) {
    if (activeAccessors.empty()) return 0;
    std::string key = foldCase(name);
    for (auto& a : activeAccessors)
        if (a.obj == o && a.name == key) return a.depth;
    return 0;
}

bool accessorTooDeep(const Object* o, std::string_view name) {
    return accessorDepthOf(o, name) > kMaxAccessorDepth;
}

// A deleted property takes its count with it: one defined again starts from zero.
void forgetAccessorDepth(const Object* o, std::string_view name) {
    if (activeAccessors.empty()) return;
    std::string key = foldCase(name);
    std::erase_if(activeAccessors, [&](const ActiveAccessor& a) { return a.obj == o && a.name == key; });
}

// Counts one running getter, setter or watcher of a property for as long as it lives.
class AccessorGuard {
public:
    AccessorGuard(const Object* o, std::string_view name) {
        std::string key = foldCase(name);
        for (auto& a : activeAccessors)
            if (a.obj == o && a.name == key) {
                ++a.depth;
                id_ = a.id;
                return;
            }
        id_ = nextAccessorId++;
        activeAccessors.push_back(ActiveAccessor{o, std::move(key), 1, id_});
    }
    ~AccessorGuard() {
        for (size_t i = 0; i < activeAccessors.size(); ++i) {
            if (activeAccessors[i].id != id_) continue;
            if (--activeAccessors[i].depth == 0)
                activeAccessors.erase(activeAccessors.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    AccessorGuard(const AccessorGuard&) = delete;
    AccessorGuard& operator=(const AccessorGuard&) = delete;

private:
    uint64_t id_ = 0;
};

bool isProtoName(std::string_view name, bool cs) {
    return cs ? name == "__proto__" : equalsFolded(name, "__proto__");
}

bool isLengthName(std::string_view name, bool cs) {
    return cs ? name == "length" : equalsFolded(name, "length");
}

} // namespace

void setArrayLength(Object* a, int32_t n) {
    if (n < a->arrayLength) {
        // Elements at or past the new end go, unless they refuse deletion.
        const int32_t from = n < 0 ? 0 : n;
        std::vector<std::string> doomed;
        for (auto& p : a->properties()) {
            int32_t i;
            if (arrayElementIndex(p.name, i) && i >= from && !(p.attrs & Attr::DontDelete))
                doomed.push_back(p.name);
        }
        for (auto& name : doomed) a->removeOwn(name, true);
    }
    a->arrayLength = n;
}

namespace {
} // namespace

bool Vm::getProperty(Object* obj, std::string_view name, Value& out, const Value& receiver) {
    const bool cs = caseSensitive();
    const int v = version();
    if (isProtoName(name, cs)) {
        if (obj->kind() == ObjectKind::Super) {
            Object* start = static_cast<SuperObject*>(obj)->lookupStart();
            out = start ? start->protoValue() : Value();
            return true;
        }
        if (!obj->hasProtoSlot()) return false;
        out = obj->protoValue();
        return true;
    }
    int n = 0;
    for (Object* o = obj; o && n < kMaxChain; o = o->proto(), ++n) {
        if (o->getVirtual(*this, name, out)) return true;
        Property* p = o->findOwn(name, cs);
        if (!p && o->kind() == ObjectKind::Array && isLengthName(name, cs)) {
            out = static_cast<double>(o->arrayLength);
            return true;
        }
        if (p && visibleInVersion(p->attrs, v)) {
            if (p->isAccessor()) {
                Object* getter = p->getter;
                // Too deeply nested accessors read the stored value instead.
                if (accessorTooDeep(o, name)) {
                    out = p->value;
                    return true;
                }
                AccessorGuard guard(o, name);
                out = call(getter, receiver, Args());
            } else {
                out = p->value;
            }
            return true;
        }
        if (o->getLate(*this, name, out)) return true;
        if (n + 1 == kMaxChain && o->proto() && frame_) {
            // A prototype chain this long loops: the player gives up on the whole script.
            throw ScriptAbort{"prototype chain too long"};
        }
    }
    return false;
}

Value Vm::get(Object* obj, std::string_view name) {
    Value out;
    if (obj) getProperty(obj, name, out, obj);
    return out;
}

Value Vm::getMember(const Value& target, std::string_view name) {
    Object* obj = liveClip(target.asObject());
    if (!obj) {
        switch (target.type()) {
        case Type::String:
            if (caseSensitive() ? name == "length" : equalsFolded(name, "length"))
                return static_cast<double>(utf16Length(target.asString()));
            obj = stringProto;
            break;
        case Type::Number:
            obj = numberProto;
            break;
        case Type::Bool:
            obj = booleanProto;
            break;
        default:
            return Value();
        }
        Value out;
        getProperty(obj, name, out, target);
        return out;
    }
    Value out;
    if (getProperty(obj, name, out, obj)) return out;
    // Objects may answer unknown names through __resolve: the nearest function-valued
    // one on the chain; a primitive there is passed over, another object ends the search.
    if (!(caseSensitive() ? name == "__resolve" : equalsFolded(name, "__resolve"))) {
        int n = 0;
        for (Object* o = obj; o && n < kMaxChain; o = o->proto(), ++n) {
            Property* p = o->findOwn("__resolve", caseSensitive());
            if (!p || p->isAccessor()) continue;
            Object* r = p->value.asObject();
            if (!r || displayOf(r)) continue;
            if (r->kind() != ObjectKind::Function) break;
            Value nameValue{std::string(name)};
            return call(p->value, obj, Args(&nameValue, 1));
        }
    }
    return Value();
}

void Vm::put(Object* obj, std::string_view name, const Value& val) {
    if (!obj) return;
    const bool cs = caseSensitive();
    const int v = version();
    if (isProtoName(name, cs)) {
        if (obj->hasProtoSlot() && (obj->protoAttrs & Attr::ReadOnly)) return;
        Value value = val;
        if (auto* ws = obj->watches()) {
            for (auto& w : *ws) {
                if (!isProtoName(w.name, cs)) continue;
                Value cb = w.callback;
                Value argv[4] = {Value(std::string(name)), obj->protoValue(), value, w.userData};
                value = call(cb, obj, Args(argv, 4));
                break;
            }
        }
        obj->setProtoValue(value);
        return;
    }
    if (obj->kind() == ObjectKind::Array && isLengthName(name, cs) && !obj->findOwn(name, cs)) {
        setArrayLength(obj, toInt32(val));
        return;
    }
    Value value = val;
    // A text field's text properties are accessors to the player's field: a watchpoint on
    // one sees no old value and chooses what is written.
    bool watched = false;
    if (obj->kind() == ObjectKind::TextField && !name.empty() && name[0] != '_') {
        Value probe;
        if (auto* ws = obj->watches(); ws && obj->getVirtual(*this, name, probe)) {
            for (size_t i = 0; i < ws->size(); ++i) {
                auto& w = (*ws)[i];
                if (!(cs ? w.name == name : equalsFolded(w.name, name))) continue;
                Value cb = w.callback;
                Value argv[4] = {Value(std::string(name)), Value(), value, w.userData};
                value = call(cb, obj, Args(argv, 4));
                watched = true;
                break;
            }
        }
    }
    // Watchpoints run before any setter and choose what is written. The old value is the
    // stored one, found along the prototype chain without running getters. Watchers share
    // the accessors' nesting limit; past it the write goes ahead unwatched. Display
    // properties answered by the object itself are not watched.
    Value probe;
    if (auto* ws = watched ? nullptr : obj->watches();
        ws && !accessorTooDeep(obj, name) && !obj->getVirtual(*this, name, probe)) {
        for (size_t i = 0; i < ws->size(); ++i) {
            auto& w = (*ws)[i];
            if (!(cs ? w.name == name : equalsFolded(w.name, name))) continue;
            Value old;
            int n = 0;
            for (Object* o = obj; o && n < kMaxChain; o = o->proto(), ++n) {
                if (Property* p = o->findOwn(name, cs); p && visibleInVersion(p->attrs, v)) {
                    old = p->value;
                    break;
                }
            }
            Value cb = w.callback;
            Value argv[4] = {Value(std::string(name)), old, value, w.userData};
            AccessorGuard guard(obj, name);
            try {
                value = call(cb, obj, Args(argv, 4));
            } catch (ScriptThrow&) {
                // A watcher that throws leaves the property undefined.
                if (Property* p = obj->findOwn(name, cs); p && !p->isAccessor())
                    p->value = Value();
                else if (!p)
                    obj->defineOwn(name, Value(), 0);
                throw;
            }
            break;
        }
    }
    if (obj->setVirtual(*this, name, value)) return;

    Property* own = obj->findOwn(name, cs);
    // A member this movie's version does not see is replaced by the movie's own plain one.
    Property* unseen = own && !visibleInVersion(own->attrs, v) ? own : nullptr;
    if (unseen) own = nullptr;
    // Setters run unless accessors are nested too deeply; then the stored value is written.
    auto runSetter = [&](Object* holder, Object* setter) {
        AccessorGuard guard(holder, name);
        call(setter, obj, Args(&value, 1));
    };
    if (own && own->isAccessor()) {
        // The stored value is written after the setter (what deeply nested getters read).
        if (!accessorTooDeep(obj, name)) {
            if (Object* setter = own->setter) runSetter(obj, setter);
        }
        if (Property* p = obj->findOwn(name, cs); p && p->isAccessor()) p->value = value;
        return;
    }
    if (!own) {
        // An inherited getter/setter pair takes the write.
        int n = 0;
        for (Object* o = obj->proto(); o && n < kMaxChain; o = o->proto(), ++n) {
            Property* p = o->findOwn(name, cs);
            if (!p || !visibleInVersion(p->attrs, v)) continue;
            if (p->isAccessor()) {
                // Too deep, the write is dropped: the object gets no own copy.
                if (Object* setter = p->setter; setter && !accessorTooDeep(o, name))
                    runSetter(o, setter);
                return;
            }
            break;
        }
    }
    if (own && (own->attrs & Attr::ReadOnly)) return;

    if (obj->kind() == ObjectKind::Array) {
        // Writing past the end grows the array first (the count wraps at 2^31).
        int32_t i;
        if (arrayElementIndex(name, i) && i >= obj->arrayLength) {
            setArrayLength(obj, static_cast<int32_t>(static_cast<uint32_t>(i) + 1u));
            own = obj->findOwn(name, cs);
        }
    }
    if (own) {
        own->value = value;
    } else if (unseen) {
        *unseen = Property{unseen->name, value, nullptr, nullptr, 0};
    } else {
        obj->defineOwn(name, value, 0);
    }
    obj->onOwnSet(*this, name);
}

void Vm::setMember(const Value& target, std::string_view name, const Value& v) {
    if (Object* o = liveClip(target.asObject())) put(o, name, v);
}

bool Vm::deleteMember(const Value& target, std::string_view name) {
    Object* obj = target.asObject();
    if (!obj) return false;
    const bool cs = caseSensitive();
    if (isProtoName(name, cs)) {
        if (!obj->hasProtoSlot() || (obj->protoAttrs & Attr::DontDelete)) return false;
        obj->deleteProtoSlot();
        return true;
    }
    if (obj->kind() == ObjectKind::Array && isLengthName(name, cs)) return false;
    Property* p = obj->findOwn(name, cs);
    if (!p || !visibleInVersion(p->attrs, version())) return false;
    if (p->attrs & Attr::DontDelete) return false;
    std::string stored = p->name;
    if (p->isAccessor()) forgetAccessorDepth(obj, stored);
    obj->removeOwn(stored, true);
    obj->onOwnDelete(*this, stored);
    return true;
}

bool Vm::hasProperty(Object* obj, std::string_view name) {
    Value tmp;
    const bool cs = caseSensitive();
    const int v = version();
    if (isProtoName(name, cs)) return obj->hasProtoSlot();
    int n = 0;
    for (Object* o = obj; o && n < kMaxChain; o = o->proto(), ++n) {
        if (o->kind() == ObjectKind::Array && isLengthName(name, cs)) return true;
        if (o->getVirtual(*this, name, tmp)) return true;
        if (Property* p = o->findOwn(name, cs); p && visibleInVersion(p->attrs, v)) return true;
        if (o->getLate(*this, name, tmp)) return true;
    }
    return false;
}

bool Vm::hasOwnProperty(Object* obj, std::string_view name) {
    const bool cs = caseSensitive();
    if (isProtoName(name, cs)) return obj->hasProtoSlot();
    Value tmp;
    if (obj->kind() == ObjectKind::Array && isLengthName(name, cs)) return true;
    if (obj->getVirtual(*this, name, tmp)) return true;
    Property* p = obj->findOwn(name, cs);
    return p && visibleInVersion(p->attrs, version());
}

std::vector<std::string> Vm::enumerate(Object* obj) {
    // The player pushes each object's names in creation order, the object first and
    // its prototypes after, skipping names already seen; the loop then pops them, so
    // the result is that sequence reversed.
    std::vector<std::string> pushed;
    std::unordered_set<std::string> seen;
    const int v = version();
    const bool cs = caseSensitive();
    int n = 0;
    for (Object* o = obj; o && n < kMaxChain; o = o->proto(), ++n) {
        std::vector<std::string> extra;
        o->enumerateExtra(*this, extra);
        for (auto& e : extra)
            if (seen.insert(cs ? e : foldCase(e)).second) pushed.push_back(e);
        for (const Property& p : o->properties()) {
            if (!seen.insert(cs ? p.name : foldCase(p.name)).second) continue;
            if ((p.attrs & Attr::DontEnum) || !visibleInVersion(p.attrs, v)) continue;
            pushed.push_back(p.name);
        }
    }
    return std::vector<std::string>(pushed.rbegin(), pushed.rend());
}

namespace {
// Whether a prototype chain reaches ctor's prototype, counting interfaces (and the
// interfaces they extend) declared with implements along the way.
bool chainMatches(Vm& vm, Object* start, Object* ctor, Object* proto, int depth) {
    if (depth > 16) return false;
    int n = 0;
    for (Object* o = start; o && n < kMaxChain; o = o->proto(), ++n) {
        if (o == proto) return true;
        for (Object* i : o->interfaces) {
            if (i == ctor) return true;
            Object* ip = vm.get(i, "prototype").asObject();
            if (ip && chainMatches(vm, ip, ctor, proto, depth + 1)) return true;
        }
    }
    return false;
}
} // namespace

bool Vm::isInstanceOf(Object* obj, Object* ctor) {
    if (!obj || !ctor) return false;
    Object* proto = get(ctor, "prototype").asObject();
    if (!proto) return false;
    return chainMatches(*this, obj->proto(), ctor, proto, 0);
}

} // namespace yx::avm1
