// Calling functions: natives, bytecode activations, constructors and super.
#include "engine/avm1/Convert.h"
#include "engine/avm1/Super.h"
#include "engine/avm1/Vm.h"

namespace yx::avm1 {

bool SuperObject::getVirtual(Vm& vm, std::string_view name, Value& out) {
    Object* start = lookupStart();
    if (!start) {
        out = Value();
        return true;
    }
    if (!vm.getProperty(start, name, out, thisv)) out = Value();
    return true;
}

void SuperObject::trace(Tracer& t) {
    Object::trace(t);
    t.mark(thisv);
    t.mark(holder);
}

namespace {
Function* asFunction(const Value& v) {
    Object* o = v.asObject();
    return o && o->kind() == ObjectKind::Function ? static_cast<Function*>(o) : nullptr;
}

} // namespace

Value Vm::call(const Value& fnv, const Value& thisv, Args args) {
    Function* f = asFunction(fnv);
    if (!f) {
        // super(...) written as a plain call.
        if (Object* o = fnv.asObject(); o && o->kind() == ObjectKind::Super)
            return callMethod(fnv, "", args);
        return Value();
    }
    if (f->isNative()) {
        NativeDepth level(*this);
        NativeCall c{*this, thisv, args, f, false};
        return f->native ? f->native(c) : f->nativeConstruct(c);
    }
    Object* holder = nullptr;
    if (Object* t = thisv.asObject()) holder = t->proto();
    return invoke(f, thisv, args, holder, false);
}

Value Vm::callMethod(const Value& objv0, std::string_view name, Args args) {
    if (objv0.isNullish()) return Value();
    const Value objv = objv0.isObject() ? Value(liveClip(objv0.asObject())) : objv0;
    Object* obj = objv.asObject();
    if (obj && obj->kind() == ObjectKind::Super) {
        auto* s = static_cast<SuperObject*>(obj);
        Object* start = s->lookupStart();
        // A movie clip standing in as a prototype gives super nothing to call.
        if (Object* holder = s->currentHolder(); holder && displayOf(holder)) return Value();
        if (name.empty()) {
            // super(...) runs the parent class constructor on this object.
            Object* holder = s->currentHolder();
            Value ctor = holder ? get(holder, "__constructor__") : Value();
            if (!asFunction(ctor) && start) ctor = get(start, "constructor");
            Function* f = asFunction(ctor);
            if (!f) return Value();
            if (f->isNative()) {
                // A native class sets up `this`; super(...) then answers `this` (Object
                // itself gives nothing back).
                NativeDepth level(*this);
                NativeCall c{*this, s->thisv, args, f, true};
                Value r = f->native ? f->native(c) : f->nativeConstruct(c);
                return r.isUndefined() && f != objectCtor ? s->thisv : r;
            }
            return invoke(f, s->thisv, args, start, false);
        }
        if (!start) return Value();
        Value fn;
        if (!getProperty(start, name, fn, s->thisv)) return Value();
        Function* f = asFunction(fn);
        if (!f) return Value();
        if (f->isNative()) {
            NativeDepth level(*this);
            NativeCall c{*this, s->thisv, args, f, false};
            return f->native ? f->native(c) : f->nativeConstruct(c);
        }
        return invoke(f, s->thisv, args, start, false);
    }
    // An empty method name calls the object itself.
    Value fn = name.empty() ? objv : getMember(objv, name);
    Function* f = asFunction(fn);
    if (!f) return Value();
    Value thisv = objv;
    if (!obj) thisv = toObject(objv); // methods on primitives see a wrapper object
    if (f->isNative()) {
        NativeDepth level(*this);
        NativeCall c{*this, thisv, args, f, false};
        return f->native ? f->native(c) : f->nativeConstruct(c);
    }
    // super inside the method starts above this.__proto__, wherever the method was found.
    Object* holder = nullptr;
    if (Object* t = thisv.asObject()) holder = t->proto();
    return invoke(f, thisv, args, holder, false);
}

Value Vm::construct(const Value& ctorv, Args args) {
    Function* f = asFunction(ctorv);
    if (!f) return Value();
    Object* proto = get(f, "prototype").asObject();
    if (f->nativeConstruct) {
        NativeDepth level(*this);
        NativeCall c{*this, Value(), args, f, true};
        return f->nativeConstruct(c);
    }
    Object* o = make<Object>(proto);
    o->defineOwn("__constructor__", f, Attr::Hidden);
    if (version() < 6) o->defineOwn("constructor", f, Attr::Hidden);
    if (f->native) {
        NativeDepth level(*this);
        NativeCall c{*this, o, args, f, true};
        Value r = f->native(c);
        (void)r;
        return o;
    }
    invoke(f, o, args, proto, true);
    return o;
}

Value Vm::invoke(Function* fn, const Value& thisv, Args args, Object* superHolder,
                 bool construct) {
    if (depth_ >= limits.maxRecursion || scriptStackNearlyFull()) recursionExceeded();
    Frame f;
    f.caller = frame_;
    f.code = fn->code;
    f.pool = fn->pool;
    // Functions are a SWF 5 feature: their bodies follow SWF 5 rules at least.
    f.version = std::max(5, fn->code ? fn->code->swfVersion : rootVersion_);
    f.thisv = thisv;
    f.callee = fn;

    Object* thisObj = thisv.asObject();
    Object* thisClip = displayOf(thisObj) ? thisObj : nullptr;
    // From SWF 6 timeline actions in a function address the clip it was defined on (or the
    // clip now at its path); once that is gone, `this` when a clip, else the root.
    Object* target = nullptr;
    if (f.version >= 6 && fn->definedIn) {
        Object* base = liveClip(fn->definedIn);
        target = displayOf(base) ? base : thisClip ? thisClip : rootOf(nullptr);
    } else {
        target = thisClip ? thisClip : frame_ ? frame_->target : fn->definedIn;
    }
    f.target = f.baseTarget = target;

    Object* activation = make<Object>(nullptr);
    Scope* parent = (f.version >= 6 && fn->scope) ? fn->scope : baseScope(target);
    f.scope = make<Scope>(parent, activation, ScopeKind::Local);

    Object* argsObj = newArray(std::span<const Value>(args.begin(), args.size()));
    argsObj->defineOwn("callee", fn, Attr::Hidden);
    argsObj->defineOwn("caller", frame_ && frame_->callee ? Value(frame_->callee) : Value::null(),
                       Attr::Hidden);
    f.arguments = argsObj;

    Object* superObj = nullptr;
    auto makeSuper = [&] {
        if (!superObj) {
            auto* s = make<SuperObject>(thisv, superHolder);
            // A plain method call follows this.__proto__ even if the method changes it.
            Object* t = thisv.asObject();
            s->lazy = t && superHolder == t->proto();
            superObj = s;
        }
        return superObj;
    };

    if (!fn->isV2) {
        f.regs.resize(4);
        activation->defineOwn("this", thisv);
        activation->defineOwn("arguments", argsObj);
        if (f.version >= 6) activation->defineOwn("super", makeSuper());
        for (size_t i = 0; i < fn->params.size(); ++i) {
            const std::string& name = fn->params[i].name;
            if (Property* p = activation->findOwn(name, f.version >= 7)) {
                p->value = args[i];
            } else {
                activation->defineOwn(name, args[i]);
            }
        }
    } else {
        f.regs.resize(std::max<size_t>(fn->registerCount, 1));
        size_t r = 1;
        auto preload = [&](const Value& v) {
            if (r < f.regs.size()) f.regs[r] = v;
            ++r;
        };
        const uint16_t fl = fn->flags;
        // A suppressed value keeps its register slot but stays undefined.
        if (fl & Fn2::PreloadThis) preload(fl & Fn2::SuppressThis ? Value() : thisv);
        if (fl & Fn2::PreloadArguments) preload(argsObj); // here preloading wins
        if (fl & Fn2::PreloadSuper) preload(fl & Fn2::SuppressSuper ? Value() : Value(makeSuper()));
        // The player fills _global before _parent.
        if (fl & Fn2::PreloadRoot) preload(rootOf(target));
        if (fl & Fn2::PreloadGlobal) preload(global);
        if (fl & Fn2::PreloadParent) {
            DisplayObject* d = displayOf(target);
            preload(d && d->parent() ? Value(objectFor(d->parent())) : Value());
        }
        if (!(fl & (Fn2::PreloadThis | Fn2::SuppressThis))) activation->defineOwn("this", thisv);
        if (!(fl & (Fn2::PreloadArguments | Fn2::SuppressArguments)))
            activation->defineOwn("arguments", argsObj);
        if (!(fl & (Fn2::PreloadSuper | Fn2::SuppressSuper)))
            activation->defineOwn("super", makeSuper());
        for (size_t i = 0; i < fn->params.size(); ++i) {
            const Param& p = fn->params[i];
            if (p.reg != 0) {
                if (p.reg < f.regs.size()) f.regs[p.reg] = args[i];
            } else if (Property* prop = activation->findOwn(p.name, f.version >= 7)) {
                prop->value = args[i];
            } else {
                activation->defineOwn(p.name, args[i]);
            }
        }
    }
    f.constructing = construct;
    if (!fn->code) return Value();
    execute(f, fn->start, fn->end);
    return f.result;
}

} // namespace yx::avm1
