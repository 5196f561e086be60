#include "engine/avm2/Interpreter.h"

#include "engine/avm2/Opcodes.h"

namespace yx::avm2 {

namespace {

void illegal(Frame& f, const Instr& in) {
    // The verifier refuses these; reaching one means an opcode without a handler.
    f.vm.throwError(f.vm.classes.verifyError, 1011,
                    {toUtf8(f.method.displayName), std::to_string(in.op), std::to_string(in.offset)});
}

struct Table {
    OpHandler ops[256];
    Table() {
        for (auto& o : ops) o = &illegal;
        registerStackOps(ops);
        registerArithmeticOps(ops);
        registerControlOps(ops);
        registerPropertyOps(ops);
        registerCallOps(ops);
        registerTypeOps(ops);
    }
};

const Table& table() {
    static const Table t;
    return t;
}

} // namespace

Name Frame::name(uint32_t index) {
    const RtMultiname& mn = unit.multinames[index];
    if (!mn.rtName && !mn.rtNs) return vm.name(unit, index);
    Value rtName, rtNs;
    if (mn.rtName) rtName = pop();
    if (mn.rtNs) rtNs = pop();
    return vm.name(unit, index, mn.rtName ? &rtName : nullptr, mn.rtNs ? &rtNs : nullptr);
}

Scope* Frame::capture() {
    Scope* s = outer;
    for (size_t i = 0; i < scopes.size(); ++i) s = vm.newScope(s, scopes[i], withScopes[i]);
    return s;
}

namespace {

// A method that sets the default xml namespace gives it back to its caller when it ends.
struct DxnsGuard {
    Vm& vm;
    const Ns* saved;
    bool active;
    DxnsGuard(Vm& v, bool a) : vm(v), saved(v.defaultXmlNs), active(a) {}
    ~DxnsGuard() {
        if (active) vm.defaultXmlNs = saved;
    }
};

} // namespace

Value Interpreter::run(Vm& vm, Method& m, Scope* scope, const Value& self, std::span<const Value> args) {
    const Code& code = vm.codeFor(m);
    DxnsGuard dxns(vm, (m.info->flags & abc::SetDxns) != 0);
    Frame f{vm, m, *m.unit, code, {}, {}, {}, {}, scope, 0, false, Value()};
    f.locals.resize(code.localCount);
    f.stack.reserve(code.maxStack);
    f.scopes.reserve(code.maxScope);
    const abc::Method& info = *m.info;
    const size_t params = info.paramTypes.size();
    if (!f.locals.empty()) f.locals[0] = self;
    for (size_t i = 0; i < params && i + 1 < f.locals.size(); ++i) {
        Value v;
        if (i < args.size()) {
            v = args[i];
        } else if (size_t firstOptional = params - info.optional.size(); i >= firstOptional) {
            v = vm.constant(*m.unit, info.optional[i - firstOptional]);
        }
        if (info.paramTypes[i])
            if (ClassObject* t = vm.resolveClass(*m.unit, info.paramTypes[i])) v = vm.coerce(v, t);
        f.locals[i + 1] = v;
    }
    if ((info.flags & (abc::NeedRest | abc::NeedArguments)) && params + 1 < f.locals.size()) {
        std::vector<Value> extra;
        size_t from = (info.flags & abc::NeedRest) ? params : 0;
        for (size_t i = from; i < args.size(); ++i) extra.push_back(args[i]);
        Object* arr = vm.newArray(std::move(extra));
        if (info.flags & abc::NeedArguments) {
            // arguments.callee: the function being run, when the caller made one.
            arr->dyn.set(vm.str("callee"), vm.currentCallee, true);
        }
        f.locals[params + 1] = Value::object(arr);
    }
    const OpHandler* ops = table().ops;
    const auto& instrs = code.instrs;
    for (;;) {
        try {
            while (!f.returned) {
                const Instr& in = instrs[f.pc++];
                ops[in.op](f, in);
            }
            return f.result;
        } catch (AsThrow& t) {
            if (t.uncatchable) throw;
            const uint32_t at = f.pc - 1;
            const Handler* found = nullptr;
            for (const Handler& h : code.handlers) {
                if (at < h.from || at >= h.to) continue;
                if (h.type) {
                    ClassObject* type = nullptr;
                    try {
                        type = vm.resolveClass(*m.unit, h.type);
                    } catch (AsThrow&) {
                        continue;
                    }
                    if (type && !vm.isType(t.value, type)) continue;
                }
                found = &h;
                break;
            }
            if (!found) throw;
            f.stack.clear();
            f.scopes.clear();
            f.withScopes.clear();
            f.stack.push_back(t.value);
            f.pc = found->target;
        }
    }
}

} // namespace yx::avm2
