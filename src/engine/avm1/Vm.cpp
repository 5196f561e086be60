#include "engine/avm1/Vm.h"

#include "engine/avm1/Builtins.h"
#include "engine/avm1/Clip.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/TextBuiltins.h"

#include <algorithm>
#include <cstdint>

#include <pthread.h>

namespace yx::avm1 {

Vm::Vm(Host& host, int swfVersion) : host_(host), rootVersion_(swfVersion) { initBuiltins(); }

Vm::~Vm() {
    for (Cell* c : cells_) delete c;
}

void Vm::initBuiltins() { installBuiltins(*this); }

Object* Vm::newObject() { return make<Object>(objectProto); }

Function* Vm::newNative(NativeFn fn, int magic, Object* proto) {
    auto* f = make<Function>(proto ? proto : functionProto);
    f->native = fn;
    f->magic = magic;
    return f;
}

Function* Vm::defineMethod(Object* obj, std::string_view name, NativeFn fn, int magic,
                           uint32_t attrs) {
    Function* f = newNative(fn, magic);
    if (Property* p = obj->findOwn(name, true)) {
        p->value = f;
        p->attrs = attrs;
    } else {
        obj->defineOwn(name, f, attrs);
    }
    return f;
}

Function* Vm::defineClass(Object* holder, std::string_view name, NativeFn ctor, Object* proto,
                          uint32_t attrs) {
    Function* f = newNative(ctor);
    if (!proto) proto = newObject();
    f->defineOwn("prototype", proto, Attr::Hidden);
    if (!proto->findOwn("constructor", true)) proto->defineOwn("constructor", f, Attr::Hidden);
    if (holder) holder->defineOwn(name, f, attrs);
    return f;
}

Object* Vm::newError(std::string_view message) {
    Object* ctor = get(global, "Error").asObject();
    Value e = construct(ctor ? Value(ctor) : Value(), Args());
    if (Object* o = e.asObject()) {
        put(o, "message", std::string(message));
        return o;
    }
    Object* o = newObject();
    put(o, "message", std::string(message));
    return o;
}

// ---- display objects ----

Object* Vm::objectFor(DisplayObject* d) {
    if (!d) return nullptr;
    auto it = clips_.find(d);
    if (it != clips_.end()) return it->second;
    Object* proto = objectProto;
    ObjectKind kind = ObjectKind::Clip;
    switch (d->kind()) {
    case DisplayKind::MovieClip:
        proto = movieClipProto;
        break;
    case DisplayKind::Button:
        proto = buttonProto;
        kind = ObjectKind::Button;
        break;
    case DisplayKind::TextField:
        proto = textFieldProto;
        kind = ObjectKind::TextField;
        break;
    case DisplayKind::Video: // video: placed Video objects take Video.prototype
        if (Object* cls = get(global, "Video").asObject())
            if (Object* p = get(cls, "prototype").asObject()) proto = p;
        kind = ObjectKind::Other;
        break;
    default:
        kind = ObjectKind::Other;
        break;
    }
    auto* o = make<ClipObject>(proto, d, kind);
    clips_.emplace(d, o);
    if (kind == ObjectKind::TextField) initTextFieldObject(*this, o);
    return o;
}

DisplayObject* Vm::displayOf(const Object* o) const {
    if (!o) return nullptr;
    switch (o->kind()) {
    case ObjectKind::Clip:
    case ObjectKind::Button:
    case ObjectKind::TextField:
    case ObjectKind::Other:
        break;
    default:
        return nullptr;
    }
    auto* c = dynamic_cast<const ClipObject*>(o);
    return c ? c->display : nullptr;
}

bool Vm::isDeadClip(const Object* o) const {
    if (!o || o->kind() != ObjectKind::Clip) return false;
    auto* c = dynamic_cast<const ClipObject*>(o);
    return c && !c->display;
}

Object* Vm::liveClip(Object* o) {
    if (!isDeadClip(o)) return o;
    auto* c = static_cast<ClipObject*>(o);
    const std::string& path = c->removedPath;
    if (path.rfind("_level", 0) != 0) return o;
    size_t dot = path.find('.');
    int level = std::atoi(path.substr(6, dot == std::string::npos ? std::string::npos : dot - 6).c_str());
    DisplayObject* d = host_.level(level);
    while (d && dot != std::string::npos) {
        size_t next = path.find('.', dot + 1);
        std::string name = path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        d = d->childByName(name, caseSensitive());
        dot = next;
    }
    return d ? objectFor(d) : o;
}

void Vm::displayObjectDestroyed(DisplayObject* d) {
    auto it = clips_.find(d);
    if (it == clips_.end()) return;
    auto* c = static_cast<ClipObject*>(it->second);
    c->removedPath = targetPath(c, false);
    c->display = nullptr;
    clips_.erase(it);
}

void Vm::addRoot(Object* o) {
    if (o) ++roots_[o];
}

void Vm::removeRoot(Object* o) {
    auto it = roots_.find(o);
    if (it != roots_.end() && --it->second <= 0) roots_.erase(it);
}

// ---- garbage collection ----

void Vm::collectGarbage() {
    if (frame_) return;
    Tracer t;
    t.mark(global);
    for (Object* o : {objectProto, functionProto, arrayProto, stringProto, numberProto,
                      booleanProto, dateProto, errorProto, movieClipProto, buttonProto,
                      textFieldProto, asBroadcaster})
        t.mark(o);
    t.mark(objectCtor);
    t.mark(arrayCtor);
    t.mark(pointCtor);
    t.mark(rectangleCtor);
    t.mark(matrixCtor);
    t.mark(xmlNodeProto);
    for (Object* o : builtinRoots) t.mark(o);
    for (auto& [d, o] : clips_) t.mark(o);
    for (auto& [o, n] : roots_) t.mark(o);
    for (auto& [id, tm] : timers) {
        t.mark(tm.fn);
        for (auto& a : tm.args) t.mark(a);
    }
    for (auto& v : stack_) t.mark(v);
    t.drain();
    size_t keep = 0;
    for (Cell* c : cells_) {
        if (c->marked) {
            c->marked = false;
            cells_[keep++] = c;
        } else {
            delete c;
        }
    }
    cells_.resize(keep);
    allocatedSinceGc_ = 0;
}

// ---- entry points ----

bool Vm::guardEntry(const char* what, const std::function<void()>& body) {
    const bool outermost = depth_ == 0;
    const bool keepStack = keepStack_; // only for this entry, not those it starts
    keepStack_ = false;
    if (disabled_ || host_.movieStopped()) return false;
    if (outermost) {
        actionCount_ = 0;
        aborted_ = false;
        entryStartMs_ = limits.timeoutMs > 0 ? host_.scriptClockMs() : 0;
        if ((allocatedSinceGc_ > 200000 && allocatedSinceGc_ > cells_.size() / 2) ||
            host_.wantsCollection())
            collectGarbage();
    }
    const size_t stackSize = stack_.size();
    Frame* savedFrame = frame_;
    const int savedDepth = depth_;
    bool ok = true;
    try {
        body();
    } catch (ScriptThrow& e) {
        frame_ = savedFrame;
        depth_ = savedDepth;
        ok = false;
        std::string text;
        try {
            text = toString(e.value);
        } catch (...) {
            text = "[object]";
        }
        host_.trace("Warning: Uncaught exception, " + text);
    } catch (ScriptAbort& a) {
        frame_ = savedFrame;
        depth_ = savedDepth;
        ok = false;
        if (!outermost) throw;
        if (a.disablesScripts) {
            disabled_ = true;
            timers.clear();
        }
        host_.scriptAborted(a.reason);
    }
    frame_ = savedFrame;
    depth_ = savedDepth;
    if (!keepStack && stack_.size() > stackSize) stack_.resize(stackSize);
    return ok;
}

Scope* Vm::baseScope(Object* target) {
    Scope* g = make<Scope>(nullptr, global, ScopeKind::Global);
    return target ? make<Scope>(g, target, ScopeKind::Target) : g;
}

bool Vm::runScript(std::shared_ptr<const Code> code, DisplayObject* target) {
    if (!code) return false;
    // A script the player runs (not one started from inside another) leaves the shared
    // stack as it is.
    const bool outermost = depth_ == 0;
    keepStack_ = outermost;
    const bool ok = guardEntry("script", [&] {
        Frame f;
        f.code = code;
        f.version = code->swfVersion;
        Object* t = objectFor(target);
        f.target = f.baseTarget = t;
        f.thisv = t;
        f.scope = baseScope(t);
        f.regs.resize(4);
        f.sharedStack = outermost;
        execute(f, 0, code->bytes.size());
    });
    return ok;
}

bool Vm::runScript(const uint8_t* data, size_t size, int swfVersion, DisplayObject* target) {
    auto code = std::make_shared<Code>();
    code->bytes.assign(data, data + size);
    code->swfVersion = swfVersion;
    return runScript(std::move(code), target);
}

Value Vm::callFunction(const Value& fn, const Value& thisv, std::span<const Value> args) {
    Value result;
    guardEntry("call", [&] { result = call(fn, thisv, Args(args.data(), args.size())); });
    return result;
}

Value Vm::callHandler(Object* obj, std::string_view name, std::span<const Value> args) {
    if (!obj) return {};
    Value result;
    guardEntry("handler", [&] {
        Value fn = getMember(obj, name);
        if (fn.asObject() && fn.asObject()->kind() == ObjectKind::Function)
            result = call(fn, obj, Args(args.data(), args.size()));
    });
    return result;
}

void Vm::runTimers(double nowMs) {
    // Timers run between frames: the stack the frame's scripts shared starts empty again.
    if (depth_ == 0) stack_.clear();
    // Collect the due timers first: callbacks may add or clear timers.
    std::vector<int> due;
    for (auto& [id, t] : timers)
        if (t.due <= nowMs) due.push_back(id);
    for (int id : due) {
        auto it = timers.find(id);
        if (it == timers.end()) continue;
        Timer t = it->second;
        if (t.repeat) {
            it->second.due = nowMs + std::max(t.interval, 1.0);
        } else {
            timers.erase(it);
        }
        guardEntry("timer", [&] {
            Args a(t.args.data(), t.args.size());
            if (!t.method.empty()) {
                callMethod(t.fn, t.method, a);
            } else {
                call(t.fn, Value(), a);
            }
        });
    }
}

namespace {

const char* const kSlowScript =
    "A script in this movie is causing Flash Player to run slowly. The script was stopped.";

// The lowest address this thread's stack may grow to before native nesting stops, with
// room left for the work done after the check (0 when unknown).
uintptr_t stackFloor() {
    thread_local const uintptr_t floor = [] {
        uintptr_t f = 0;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return f;
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size > 0)
            f = reinterpret_cast<uintptr_t>(addr) + std::max<size_t>(size / 4, 128 * 1024);
        pthread_attr_destroy(&attr);
        return f;
    }();
    return floor;
}

bool stackNearlyFull() {
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t floor = stackFloor();
    return floor && here < floor;
}

} // namespace

void Vm::countAction() {
    ++actionCount_;
    if (limits.maxActions && actionCount_ > limits.maxActions) throw ScriptAbort{kSlowScript};
    // The clock is read now and then: reading it per action would slow every script.
    if ((actionCount_ & 0x3FF) == 0) {
        if (host_.movieStopped()) throw ScriptAbort{"The movie was stopped.", true};
        checkTime();
    }
}

void Vm::checkArrayItems(uint64_t count) {
    // Each element costs at least one string's worth of work and a value slot; an array
    // past this many could never be printed within the string limit either.
    if (count <= host_.maxStringBytes() / 4) return;
    host_.memoryExceeded("arrays");
    throw ScriptAbort{"An array grew longer than a movie may use.", true};
}

void Vm::checkStringSize(uint64_t bytes) {
    if (bytes <= host_.maxStringBytes()) return;
    host_.memoryExceeded("strings");
    throw ScriptAbort{"A string grew longer than a movie may build.", true};
}

void Vm::checkTime() {
    if (limits.timeoutMs <= 0) return;
    if (host_.scriptClockMs() - entryStartMs_ < limits.timeoutMs) return;
    if (host_.abortSlowScript()) throw ScriptAbort{kSlowScript};
    entryStartMs_ = host_.scriptClockMs(); // the user let it run: another full period
}

void Vm::recursionExceeded() {
    throw ScriptAbort{std::to_string(limits.maxRecursion) +
                          " levels of recursion were exceeded in one action list.\n"
                          "This is probably an infinite loop.\n"
                          "Further execution of actions has been disabled in this movie.",
                      true};
}

void Vm::enterNative() {
    // One level past the limit is allowed so that a built-in called from the deepest
    // function still works; anything nesting further is recursion.
    if (depth_ > limits.maxRecursion || stackNearlyFull()) recursionExceeded();
    ++depth_;
}

bool Vm::scriptStackNearlyFull() { return stackNearlyFull(); }

} // namespace yx::avm1
