// flash.utils timing on the player's clock: getTimer, Timer, setTimeout/setInterval and
// their clear functions. Due callbacks run when the player advances its time.
#include <cmath>

#include "engine/avm2/bridge/DisplayNode.h"
#include "engine/avm2/builtins/Builtins.h"
#include "engine/player/Player.h"

namespace yx::avm2::bridge {

namespace {

using Args = std::span<const Value>;

class TimerObject final : public DispatcherObject {
public:
    using DispatcherObject::DispatcherObject;
    double delay = 0;
    int repeatCount = 0, currentCount = 0;
    bool running = false;
    double due = 0;
};

Object* allocTimer(Vm& vm, ClassObject* cls) { return vm.heap.make<TimerObject>(cls->instanceTraits, cls->prototype); }

TimerObject* timer(Vm& vm, const Value& v) {
    auto* t = v.isObject() ? dynamic_cast<TimerObject*>(v.asObject()) : nullptr;
    if (!t) vm.throwTypeError(1034, {vm.describeForError(v), "flash.utils.Timer"});
    return t;
}

double checkedDelay(Vm& vm, const Value& v) {
    double d = vm.toNumber(v);
    if (!(d >= 0) || !std::isfinite(d)) vm.throwRangeError(2066);
    return d;
}

double now(Vm& vm) { return host(vm).player.timerMs(); }

Value timerCtor(Vm& vm, Value s, Args a) {
    TimerObject* t = timer(vm, s);
    t->delay = checkedDelay(vm, arg(a, 0));
    t->repeatCount = a.size() > 1 ? vm.toInt32(a[1]) : 0;
    return Value();
}

void schedule(Vm& vm, TimerObject* t) {
    Host& h = host(vm);
    t->due = now(vm) + t->delay;
    if (std::find(h.timers.begin(), h.timers.end(), t) == h.timers.end()) h.timers.push_back(t);
}

Value start(Vm& vm, Value s, Args) {
    TimerObject* t = timer(vm, s);
    if (!t->running) {
        t->running = true;
        schedule(vm, t);
    }
    return Value();
}
Value stop(Vm& vm, Value s, Args) {
    TimerObject* t = timer(vm, s);
    t->running = false;
    std::erase(host(vm).timers, t);
    return Value();
}
Value reset(Vm& vm, Value s, Args a) {
    stop(vm, s, a);
    timer(vm, s)->currentCount = 0;
    return Value();
}
Value getDelay(Vm& vm, Value s, Args) { return Value::number(timer(vm, s)->delay); }
Value setDelay(Vm& vm, Value s, Args a) {
    TimerObject* t = timer(vm, s);
    t->delay = checkedDelay(vm, arg(a, 0));
    if (t->running) schedule(vm, t);
    return Value();
}
Value getRepeat(Vm& vm, Value s, Args) { return Value::integer(timer(vm, s)->repeatCount); }
Value setRepeat(Vm& vm, Value s, Args a) {
    TimerObject* t = timer(vm, s);
    t->repeatCount = vm.toInt32(arg(a, 0));
    if (t->repeatCount > 0 && t->currentCount >= t->repeatCount) stop(vm, s, a);
    return Value();
}
Value getCount(Vm& vm, Value s, Args) { return Value::integer(timer(vm, s)->currentCount); }
Value getRunning(Vm& vm, Value s, Args) { return Value::boolean(timer(vm, s)->running); }

Value getTimer(Vm& vm, Value, Args) { return Value::integer(int32_t(std::floor(now(vm)))); }

Value addCallback(Vm& vm, Args a, bool repeat) {
    Value fn = vm.coerce(arg(a, 0), vm.classes.function);
    if (fn.isNullish()) vm.throwTypeError(2007, {"closure"});
    Host& h = host(vm);
    Host::Callback c;
    c.id = ++h.lastCallbackId;
    c.fn = fn;
    c.interval = std::max(0.0, vm.toNumber(arg(a, 1)));
    if (std::isnan(c.interval)) c.interval = 0;
    c.due = now(vm) + c.interval;
    c.repeat = repeat;
    for (size_t i = 2; i < a.size(); ++i) c.args.push_back(a[i]);
    h.callbacks.push_back(std::move(c));
    return Value::uinteger(h.lastCallbackId);
}
Value setTimeoutFn(Vm& vm, Value, Args a) { return addCallback(vm, a, false); }
Value setIntervalFn(Vm& vm, Value, Args a) { return addCallback(vm, a, true); }
Value clearFn(Vm& vm, Value, Args a) {
    uint32_t id = vm.toUint32(arg(a, 0));
    std::erase_if(host(vm).callbacks, [&](const Host::Callback& c) { return c.id == id; });
    return Value();
}

} // namespace

// Runs what fell due by `timerMs`, earliest first; a timer behind by several periods fires
// once per call, as Flash Player's do when frames are slow.
void Host::runTimers(double timerMs) {
    for (int guard = 0; guard < 1000; ++guard) {
        double best = INFINITY;
        TimerObject* t = nullptr;
        for (DispatcherObject* d : timers)
            if (auto* tt = dynamic_cast<TimerObject*>(d); tt && tt->running && tt->due < best) best = tt->due, t = tt;
        const Callback* cb = nullptr;
        for (const Callback& c : callbacks)
            if (c.due < best) best = c.due, cb = &c, t = nullptr;
        if (best > timerMs) break;
        if (t) {
            ++t->currentCount;
            bool done = t->repeatCount > 0 && t->currentCount >= t->repeatCount;
            t->due = std::max(t->due + std::max(t->delay, 1.0), timerMs + 0.001);
            ClassObject* te = vm.findClass(u"flash.events.TimerEvent");
            // The last tick's listeners still see the timer running; it stops before the
            // complete event.
            if (EventObject* e = makeEvent(vm, "timer", false, false, te)) vm.guarded([&] { dispatchEvent(vm, t, e); });
            if (done) {
                t->running = false;
                std::erase(timers, t);
                if (EventObject* e = makeEvent(vm, "timerComplete", false, false, te))
                    vm.guarded([&] { dispatchEvent(vm, t, e); });
            }
        } else if (cb) {
            Callback c = *cb;
            auto it = std::find_if(callbacks.begin(), callbacks.end(), [&](const Callback& x) { return x.id == c.id; });
            if (c.repeat) it->due = std::max(c.due + std::max(c.interval, 1.0), timerMs + 0.001);
            else callbacks.erase(it);
            vm.guarded([&] { vm.call(c.fn, Value::null(), c.args); });
        }
    }
}

void installTimerClasses(Vm& vm) {
    ClassObject* dispatcher = vm.findClass(u"flash.events.EventDispatcher");
    ClassObject* c = vm.defineClass("flash.utils", "Timer", dispatcher, &timerCtor, &allocTimer);
    c->isSealed = true;
    vm.instanceMethod(c, "start", &start, 0);
    vm.instanceMethod(c, "stop", &stop, 0);
    vm.instanceMethod(c, "reset", &reset, 0);
    vm.instanceAccessor(c, "delay", &getDelay, &setDelay);
    vm.instanceAccessor(c, "repeatCount", &getRepeat, &setRepeat);
    vm.instanceAccessor(c, "currentCount", &getCount, nullptr);
    vm.instanceAccessor(c, "running", &getRunning, nullptr);
    vm.defineGlobalFunction("flash.utils", "getTimer", &getTimer, 0);
    vm.defineGlobalFunction("flash.utils", "setTimeout", &setTimeoutFn, 2);
    vm.defineGlobalFunction("flash.utils", "setInterval", &setIntervalFn, 2);
    vm.defineGlobalFunction("flash.utils", "clearTimeout", &clearFn, 1);
    vm.defineGlobalFunction("flash.utils", "clearInterval", &clearFn, 1);
}

} // namespace yx::avm2::bridge
