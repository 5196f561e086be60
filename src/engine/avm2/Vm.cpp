// The machine: strings, namespaces, loading ABC files into units, scripts and the domain of
// definitions, errors and collection.
#include "engine/avm2/Vm.h"

#include "engine/avm2/ErrorMessages.h"
#include "engine/avm2/Interpreter.h"
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

Vm::Vm() {
    empty_ = heap.make<String>(std::u16string());
    publicNs = ns(NsKind::Public, u"");
    as3Ns = ns(NsKind::Public, u"http://adobe.com/AS3/2006/builtin");
    installBuiltins();
}

Vm::~Vm() = default;

void Vm::trace(std::string_view line) {
    // Flash Player's log ends a line at a NUL character.
    if (size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    if (traceOutput) traceOutput(line);
}

// ---- strings and namespaces ---------------------------------------------------------------

String* Vm::str(std::u16string_view s) {
    if (s.empty()) return empty_;
    if (s.size() <= 16) {
        std::u16string key(s);
        auto it = stringCache_.find(key);
        if (it != stringCache_.end()) return it->second;
        String* r = heap.make<String>(key);
        if (stringCache_.size() < 4096) stringCache_.emplace(std::move(key), r);
        return r;
    }
    return heap.make<String>(std::u16string(s));
}

String* Vm::str(std::string_view utf8) { return str(fromUtf8(utf8)); }

const Ns* Vm::ns(NsKind kind, std::u16string_view uri) {
    auto key = std::make_pair(int(kind), std::u16string(uri));
    auto it = nsIndex_.find(key);
    if (it != nsIndex_.end()) return it->second;
    auto n = std::make_unique<Ns>();
    n->kind = kind;
    n->uri = std::u16string(uri);
    const Ns* p = n.get();
    nsPool_.push_back(std::move(n));
    nsIndex_.emplace(std::move(key), p);
    return p;
}

const Ns* Vm::privateNs(std::u16string_view uri) {
    auto n = std::make_unique<Ns>();
    n->kind = NsKind::Private;
    n->uri = std::u16string(uri);
    const Ns* p = n.get();
    nsPool_.push_back(std::move(n));
    return p;
}

// ---- errors -----------------------------------------------------------------------------------

void Vm::throwError(ClassObject* cls, int id, std::initializer_list<std::string_view> args) {
    throw AsThrow{makeError(cls ? cls : classes.error, formatErrorMessage(id, args), id)};
}

std::string Vm::stackTrace() const {
    std::string s;
    for (size_t i = callStack.size(); i-- > 0;) {
        s += "\n\tat ";
        s += yx::avm2::toUtf8(callStack[i]->displayName);
        s += "()";
    }
    return s;
}

void Vm::reportUncaught(const Value& error) {
    std::string text;
    try {
        Value st = Value();
        if (error.isObject() && classes.error && error.asObject()->cls &&
            error.asObject()->cls->isSubclassOf(classes.error))
            st = callProperty(error, Name::qname(publicNs, str("getStackTrace")), {});
        text = st.isString() ? toUtf8(st) : toUtf8(error);
    } catch (AsThrow&) {
        text = "Error";
    }
    trace(text);
}

bool Vm::guarded(const std::function<void()>& fn) {
    if (stopped_) return false;
    const size_t stackSize = callStack.size();
    const int depth = callDepth_;
    beginEntry();
    try {
        fn();
        endEntry();
        return true;
    } catch (AsThrow& t) {
        callStack.resize(std::min(stackSize, callStack.size()));
        callDepth_ = depth;
        // An entry started inside a script does not end the outer script's abort.
        if (t.uncatchable && entries_ > 1) {
            endEntry();
            throw;
        }
        const bool timedOut = endEntry();
        reportUncaught(t.value);
        if (timedOut && scriptStopped && !stopped_)
            scriptStopped("A script in this movie is causing Flash Player to run slowly. The script was stopped.");
        return false;
    }
}

// ---- loading --------------------------------------------------------------------------------

namespace {

NsKind nsKindOf(abc::NsKind k) {
    switch (k) {
    case abc::NsKind::PackageInternal: return NsKind::PackageInternal;
    case abc::NsKind::Protected: return NsKind::Protected;
    case abc::NsKind::StaticProtected: return NsKind::StaticProtected;
    case abc::NsKind::Private: return NsKind::Private;
    default: return NsKind::Public;
    }
}

} // namespace

bool Vm::loadAbc(std::span<const uint8_t> bytes, bool lazy, std::string& error) {
    auto parsed = format::abc::parseAbc(bytes);
    if (!parsed) {
        error = parsed.error().describe();
        return false;
    }
    auto unit = std::make_unique<AbcUnit>();
    unit->file = std::make_unique<abc::AbcFile>(std::move(parsed.value()));
    AbcUnit& u = *unit;
    const abc::AbcFile& f = *u.file;
    for (const auto& s : f.strings) u.strings.push_back(str(std::string_view(s)));
    for (size_t i = 0; i < f.namespaces.size(); ++i) {
        const auto& n = f.namespaces[i];
        const std::u16string& uri = u.strings[n.name]->text;
        u.namespaces.push_back(n.kind == abc::NsKind::Private ? privateNs(uri) : ns(nsKindOf(n.kind), uri));
    }
    for (const auto& set : f.nsSets) {
        std::vector<const Ns*> v;
        for (uint32_t i : set) v.push_back(u.namespaces[i]);
        u.nsSets.push_back(std::move(v));
    }
    for (const auto& m : f.multinames) {
        RtMultiname r;
        r.kind = m.kind;
        r.attribute = m.isAttribute();
        r.rtName = m.hasRuntimeName();
        r.rtNs = m.hasRuntimeNs();
        switch (m.kind) {
        case abc::MultinameKind::QName:
        case abc::MultinameKind::QNameA:
            if (m.ns) r.nss.push_back(u.namespaces[m.ns]);
            else r.anyNs = true;
            r.local = m.name ? u.strings[m.name] : nullptr;
            break;
        case abc::MultinameKind::RTQName:
        case abc::MultinameKind::RTQNameA: r.local = m.name ? u.strings[m.name] : nullptr; break;
        case abc::MultinameKind::Multiname:
        case abc::MultinameKind::MultinameA:
            r.local = m.name ? u.strings[m.name] : nullptr;
            r.nss = u.nsSets[m.nsSet];
            break;
        case abc::MultinameKind::MultinameL:
        case abc::MultinameKind::MultinameLA: r.nss = u.nsSets[m.nsSet]; break;
        case abc::MultinameKind::TypeName:
            r.typeBase = m.base;
            r.typeParams = m.params;
            break;
        default: break;
        }
        u.multinames.push_back(std::move(r));
    }
    for (auto& mn : u.multinames)
        if (mn.kind == abc::MultinameKind::TypeName) {
            // Lookups by a type name use its base name (Vector).
            const RtMultiname& base = u.multinames[mn.typeBase];
            mn.local = base.local;
            mn.nss = base.nss;
            mn.anyNs = base.anyNs;
        }
    for (uint32_t i = 0; i < f.methods.size(); ++i) {
        auto m = std::make_unique<Method>();
        m->unit = &u;
        m->index = i;
        m->info = &f.methods[i];
        m->body = m->info->body >= 0 ? &f.bodies[size_t(m->info->body)] : nullptr;
        m->displayName = u"Function/<anonymous>";
        u.methods.push_back(std::move(m));
    }
    u.classes.assign(f.classes.size(), nullptr);
    for (uint32_t i = 0; i < f.scripts.size(); ++i) {
        auto s = std::make_unique<ScriptEnv>();
        s->unit = &u;
        s->index = i;
        Traits* t = newTraits();
        s->global = heap.make<Object>(t, classes.object ? classes.object->prototype : nullptr);
        u.methods[f.scripts[i].init]->displayName = u"global$init";
        fillTraits(t, u, f.scripts[i].traits, newScope(nullptr, Value::object(s->global), false), nullptr,
                   false, s->global);
        s->global->slots.resize(t->slots.size());
        for (size_t k = 0; k < t->slots.size(); ++k) s->global->slots[k] = t->slots[k].initial;
        u.scripts.push_back(std::move(s));
    }
    for (auto& s : u.scripts) registerDefinitions(*s);
    units_.push_back(std::move(unit));
    if (!u.scripts.empty()) {
        ScriptEnv& entry = *u.scripts.back();
        if (lazy) pendingEntries_.push_back(&entry);
        else guarded([&] { runScript(entry); });
    }
    return true;
}

void Vm::runPendingScripts() {
    // Running one may load nothing new, but take the list first: scripts may look things up.
    std::vector<ScriptEnv*> pending;
    pending.swap(pendingEntries_);
    for (ScriptEnv* s : pending)
        if (s->state == ScriptEnv::State::NotRun) guarded([&] { runScript(*s); });
}

void Vm::registerDefinitions(ScriptEnv& s) {
    const auto& traits = s.unit->file->scripts[s.index].traits;
    for (const auto& t : traits) {
        const RtMultiname& mn = s.unit->multinames[t.name];
        if (!mn.local || mn.nss.empty()) continue;
        auto& list = definitions_[mn.local->text];
        bool known = false;
        for (auto& d : list)
            if (d.first == mn.nss[0]) known = true; // the first definition wins
        if (!known) list.emplace_back(mn.nss[0], &s);
    }
}

void Vm::runScript(ScriptEnv& s) {
    if (s.state != ScriptEnv::State::NotRun) return;
    s.state = ScriptEnv::State::Running;
    MethodRef ref;
    ref.method = s.unit->methods[s.unit->file->scripts[s.index].init].get();
    callRef(ref, Value::object(s.global), {});
    s.state = ScriptEnv::State::Done;
}

Object* Vm::findDefinition(const Name& name) {
    if (!name.local) return nullptr;
    auto it = definitions_.find(name.local->text);
    if (it == definitions_.end()) return nullptr;
    if (auto gate = definitionGates_.find(name.local->text);
        gate != definitionGates_.end() && swfVersion < gate->second && it->second.size() == 1 &&
        it->second.front().second == &builtinScript_)
        return nullptr;
    for (const Ns* ns : name.namespaces())
        for (auto& d : it->second)
            if (d.first == ns || name.anyNs) {
                ScriptEnv& s = *d.second;
                if (s.state == ScriptEnv::State::NotRun) runScript(s);
                return s.global;
            }
    if (name.anyNs && !it->second.empty()) {
        ScriptEnv& s = *it->second.front().second;
        if (s.state == ScriptEnv::State::NotRun) runScript(s);
        return s.global;
    }
    return nullptr;
}

ClassObject* Vm::findClass(std::u16string_view qualified) {
    std::u16string q(qualified);
    std::u16string pkg, local = q;
    size_t p = q.rfind(u"::");
    if (p != std::u16string::npos) {
        pkg = q.substr(0, p);
        local = q.substr(p + 2);
    } else if ((p = q.rfind(u'.')) != std::u16string::npos) {
        pkg = q.substr(0, p);
        local = q.substr(p + 1);
    }
    Name n = Name::qname(ns(NsKind::Public, pkg), str(local));
    Object* g = nullptr;
    try {
        g = findDefinition(n);
        if (!g) return nullptr;
        Value v = getProperty(Value::object(g), n);
        return v.isObject() ? dynamic_cast<ClassObject*>(v.asObject()) : nullptr;
    } catch (AsThrow& t) {
        reportUncaught(t.value);
        return nullptr;
    }
}

Object* Vm::constructTopLevel(ClassObject* cls) {
    Object* result = nullptr;
    guarded([&] {
        Value v = construct(Value::object(cls), {});
        result = v.isObject() ? v.asObject() : nullptr;
    });
    return result;
}

// ---- names and constants ---------------------------------------------------------------------

Name Vm::name(AbcUnit& unit, uint32_t index, const Value* rtName, const Value* rtNs) {
    const RtMultiname& mn = unit.multinames[index];
    Name n;
    n.local = mn.local;
    n.attribute = mn.attribute;
    n.anyNs = mn.anyNs;
    if (mn.nss.size() == 1) n.single = mn.nss[0];
    else n.nss = mn.nss;
    if (rtNs) {
        const Ns* ns = namespaceOf(*rtNs);
        if (!ns) throwTypeError(1080);
        n.single = ns;
        n.nss = {};
    }
    if (rtName) {
        if (rtName->isObject() && classes.qname && rtName->asObject()->cls == classes.qname) {
            qnameParts(*rtName, n);
        } else {
            n.hasKey = true;
            n.key = *rtName;
            n.local = toString(*rtName);
        }
    }
    return n;
}

Value Vm::constant(AbcUnit& unit, const abc::ConstRef& c) {
    const abc::AbcFile& f = *unit.file;
    switch (c.kind) {
    case abc::ConstKind::Int: return Value::integer(f.ints[c.index]);
    case abc::ConstKind::UInt: {
        uint32_t u = f.uints[c.index];
        return u <= 0x7FFFFFFF ? Value::integer(int32_t(u)) : Value::uinteger(u);
    }
    case abc::ConstKind::Double: return Value::number(f.doubles[c.index]);
    case abc::ConstKind::Utf8: return Value::string(unit.strings[c.index]);
    case abc::ConstKind::True: return Value::boolean(true);
    case abc::ConstKind::False: return Value::boolean(false);
    case abc::ConstKind::Null: return Value::null();
    case abc::ConstKind::Undefined: return Value();
    default: return Value::object(newNamespaceObject(unit.namespaces[c.index], nullptr));
    }
}

// ---- collection ---------------------------------------------------------------------------------

void Vm::markRoots(Heap& h) {
    h.mark(empty_);
    for (auto& kv : stringCache_) h.mark(kv.second);
    h.mark(builtins_);
    for (ClassObject* c : classRoots_) h.mark(c);
    for (Traits* t : traitsRoots_) h.mark(t);
    for (auto& kv : vectorTypes_) h.mark(kv.second);
    for (const Value& v : roots) h.mark(v);
    if (markHost) markHost(h);
    h.mark(currentCallee);
    for (auto& u : units_) {
        for (String* s : u->strings) h.mark(s);
        for (ClassObject* c : u->classes) h.mark(c);
        for (auto& s : u->scripts) h.mark(s->global);
        for (auto& m : u->methods) h.mark(m->activation);
    }
}

size_t Vm::collect() {
    const size_t freed = heap.collect([this](Heap& h) { markRoots(h); });
    stringBytesAfterCollect_ = heap.textBytes();
    return freed;
}

void Vm::maybeCollect() {
    if (callDepth_ != 0) return;
    // Big strings make few cells: their text counts too.
    if (heap.allocatedSinceCollect() > 200000 ||
        heap.textBytes() > stringBytesAfterCollect_ + (uint64_t(64) << 20))
        collect();
}

} // namespace yx::avm2
