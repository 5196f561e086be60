// Jumps, Return, Throw, Try/catch/finally, With, and the SWF 4 Call action.
#include "engine/avm1/Interpreter.h"

namespace yx::avm1 {

namespace {

int16_t offsetOf(const uint8_t* d, size_t n) {
    if (n < 2) return 0;
    return static_cast<int16_t>(d[0] | (d[1] << 8));
}

void opJump(Exec& x, const uint8_t* d, size_t n) {
    x.next = static_cast<size_t>(static_cast<int64_t>(x.next) + offsetOf(d, n));
}

void opIf(Exec& x, const uint8_t* d, size_t n) {
    if (x.vm.toBool(x.pop()))
        x.next = static_cast<size_t>(static_cast<int64_t>(x.next) + offsetOf(d, n));
}

void opReturn(Exec& x, const uint8_t*, size_t) {
    x.f.result = x.pop();
    x.f.returned = true;
}

void opThrow(Exec& x, const uint8_t*, size_t) { x.vm.throwValue(x.pop()); }

void opTry(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint8_t flags = p.u8();
    uint16_t trySize = p.u16(), catchSize = p.u16(), finallySize = p.u16();
    std::string catchName;
    uint8_t catchReg = 0;
    const bool inRegister = flags & 4;
    if (inRegister)
        catchReg = p.u8();
    else
        catchName = p.str();
    if (!p.ok()) return;
    const bool hasCatch = flags & 1;
    const bool hasFinally = flags & 2;

    Vm& vm = x.vm;
    Frame& f = x.f;
    const size_t tryStart = x.next;
    const size_t catchStart = tryStart + trySize;
    const size_t finallyStart = catchStart + catchSize;
    const size_t after = finallyStart + finallySize;
    const size_t height = vm.stack().size();
    Scope* scope = f.scope;
    Object* target = f.target;

    size_t exit = after;
    bool pending = false;
    Value pendingValue;
    try {
        // Leaving the try block for the catch or finally block is normal completion.
        size_t e = Interpreter::run(vm, f, tryStart, catchStart);
        exit = (e >= catchStart && e <= after) ? after : e;
    } catch (ScriptThrow& t) {
        f.scope = scope;
        f.target = target;
        if (vm.stack().size() > height) vm.stack().resize(height);
        if (hasCatch) {
            if (inRegister) {
                if (catchReg < f.regs.size()) f.regs[catchReg] = t.value;
            } else {
                vm.defineLocal(catchName, t.value);
            }
            try {
                size_t e = Interpreter::run(vm, f, catchStart, finallyStart);
                exit = (e >= finallyStart && e <= after) ? after : e;
            } catch (ScriptThrow& t2) {
                f.scope = scope;
                f.target = target;
                pending = true;
                pendingValue = t2.value;
            }
        } else {
            pending = true;
            pendingValue = t.value;
        }
    }
    if (hasFinally) {
        const bool wasReturned = f.returned;
        Value result = f.result;
        f.returned = false;
        size_t e = Interpreter::run(vm, f, finallyStart, after);
        if (f.returned) return; // a return in finally wins over everything
        f.returned = wasReturned;
        f.result = result;
        if (e != after) {
            exit = e; // a jump out of finally replaces the pending exit
            pending = false;
        }
    }
    if (pending) vm.throwValue(pendingValue);
    x.next = exit;
}

void opWith(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint16_t size = p.u16();
    Value v = x.pop();
    Object* o = x.vm.toObject(v);
    const size_t start = x.next;
    const size_t end = start + size;
    if (!o) {
        x.next = end;
        return;
    }
    Scope* saved = x.f.scope;
    x.f.scope = x.vm.make<Scope>(saved, o, ScopeKind::With);
    size_t e;
    try {
        e = Interpreter::run(x.vm, x.f, start, end);
    } catch (...) {
        x.f.scope = saved;
        throw;
    }
    x.f.scope = saved;
    x.next = e;
}

// Call: runs another frame's actions of the target timeline in place.
void opCall(Exec& x, const uint8_t*, size_t) {
    Value v = x.pop();
    std::string spec = x.vm.toString(v);
    Object* target = x.f.target;
    std::string frame = spec;
    if (size_t c = spec.rfind(':'); c != std::string::npos) {
        target = x.vm.resolveTarget(std::string_view(spec).substr(0, c));
        frame = spec.substr(c + 1);
    }
    DisplayObject* d = x.vm.displayOf(target);
    if (!d) return;
    int num = 0;
    bool numeric = !frame.empty();
    for (char c : frame)
        if (c < '0' || c > '9') numeric = false;
    if (numeric)
        num = std::atoi(frame.c_str());
    else
        num = d->frameForLabel(frame);
    if (num <= 0) return;
    for (auto& code : d->frameActions(num)) {
        Frame f;
        f.caller = &x.f;
        f.code = code;
        f.version = code->swfVersion;
        f.target = f.baseTarget = target;
        f.thisv = target;
        f.scope = x.vm.make<Scope>(x.vm.make<Scope>(nullptr, x.vm.global, ScopeKind::Global),
                                   target, ScopeKind::Target);
        f.regs.resize(4);
        x.vm.execute(f, 0, code->bytes.size());
    }
}

} // namespace

void registerControlOps(OpTable& t) {
    t.set(0x99, opJump);
    t.set(0x9D, opIf);
    t.set(0x3E, opReturn);
    t.set(0x2A, opThrow);
    t.set(0x8F, opTry);
    t.set(0x94, opWith);
    t.set(0x9E, opCall);
}

} // namespace yx::avm1
