#pragma once
// The bytecode interpreter: one frame per call, instructions dispatched through a table of
// handlers indexed by opcode. Handlers for each group of opcodes live in ops/.

#include <span>
#include <vector>

#include "engine/avm2/Vm.h"

namespace yx::avm2 {

struct Frame {
    Vm& vm;
    Method& method;
    AbcUnit& unit;
    const Code& code;
    std::vector<Value> locals;
    std::vector<Value> stack;
    std::vector<Value> scopes;
    std::vector<bool> withScopes;
    Scope* outer = nullptr; // the captured scope chain
    uint32_t pc = 0;
    bool returned = false;
    Value result;

    Value pop() {
        Value v = stack.back();
        stack.pop_back();
        return v;
    }
    void push(Value v) { stack.push_back(v); }
    Value& top() { return stack.back(); }
    // The last `n` values, in push order (stays valid until the stack changes).
    std::span<const Value> tail(size_t n) { return {stack.data() + stack.size() - n, n}; }
    void drop(size_t n) { stack.resize(stack.size() - n); }
    // Pops the runtime parts of multiname `index` and makes the Name.
    Name name(uint32_t index);
    // The scope chain as one captured list (outer, then this frame's scope stack).
    Scope* capture();
};

using OpHandler = void (*)(Frame& f, const Instr& in);

class Interpreter {
public:
    static Value run(Vm& vm, Method& m, Scope* scope, const Value& self, std::span<const Value> args);
};

// Each group registers its handlers into the table.
void registerStackOps(OpHandler* table);
void registerArithmeticOps(OpHandler* table);
void registerControlOps(OpHandler* table);
void registerPropertyOps(OpHandler* table);
void registerCallOps(OpHandler* table);
void registerTypeOps(OpHandler* table);

} // namespace yx::avm2
