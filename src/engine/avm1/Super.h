#pragma once
// The object `super` names inside a method: lookups start above the prototype the
// running method was found on, and calls keep the original `this`.

#include "engine/avm1/Object.h"

namespace yx::avm1 {

class SuperObject : public Object {
public:
    SuperObject(Value thisv, Object* holder)
        : Object(nullptr, ObjectKind::Super), thisv(std::move(thisv)), holder(holder) {}
    Value thisv;
    Object* holder;   // prototype object holding the running method
    bool lazy = false; // holder is this.__proto__ as it is when super is used
    Object* currentHolder() const {
        if (lazy)
            if (Object* t = thisv.asObject()) return t->proto();
        return holder;
    }
    Object* lookupStart() const {
        Object* h = currentHolder();
        return h ? h->proto() : nullptr;
    }
    bool getVirtual(Vm& vm, std::string_view name, Value& out) override;
    void trace(Tracer& t) override;
};

} // namespace yx::avm1
