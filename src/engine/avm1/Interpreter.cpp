#include "engine/avm1/Interpreter.h"

namespace yx::avm1 {

namespace {
OpTable buildTable() {
    OpTable t;
    registerStackOps(t);
    registerArithmeticOps(t);
    registerStringOps(t);
    registerControlOps(t);
    registerVariableOps(t);
    registerObjectOps(t);
    registerFunctionOps(t);
    registerTimelineOps(t);
    return t;
}
} // namespace

size_t Interpreter::run(Vm& vm, Frame& f, size_t start, size_t end) {
    static const OpTable table = buildTable();
    const auto& bytes = f.code->bytes;
    const size_t codeEnd = bytes.size();
    if (end > codeEnd) end = codeEnd;
    size_t pc = start;
    while (pc >= start && pc < end && !f.returned) {
        vm.countAction();
        const uint8_t op = bytes[pc];
        if (op == 0) {
            f.returned = true; // End: the whole action list stops
            return end;
        }
        size_t len = 0;
        const uint8_t* data = nullptr;
        size_t next = pc + 1;
        if (op & 0x80) {
            if (pc + 3 > codeEnd) {
                f.returned = true;
                return end;
            }
            len = bytes[pc + 1] | (bytes[pc + 2] << 8);
            next = pc + 3 + len;
            if (next > codeEnd) {
                f.returned = true;
                return end;
            }
            data = bytes.data() + pc + 3;
        }
        Exec x{vm, f, pc, next};
        if (OpHandler h = table.ops[op]) h(x, data, len);
        pc = x.next;
    }
    return pc;
}

void Vm::execute(Frame& f, size_t start, size_t end) {
    struct Enter {
        Vm& vm;
        Frame* saved;
        Enter(Vm& v, Frame& f) : vm(v), saved(v.frame_) {
            vm.frame_ = &f;
            ++vm.depth_;
        }
        ~Enter() {
            vm.frame_ = saved;
            --vm.depth_;
        }
    } enter(*this, f);
    f.stackBase = f.sharedStack ? 0 : stack_.size();
    f.baseLive = displayOf(f.baseTarget) != nullptr;
    try {
        Interpreter::run(*this, f, start, end);
    } catch (...) {
        if (stack_.size() > f.stackBase) stack_.resize(f.stackBase);
        throw;
    }
    if (!f.sharedStack && stack_.size() > f.stackBase) stack_.resize(f.stackBase);
}

} // namespace yx::avm1
