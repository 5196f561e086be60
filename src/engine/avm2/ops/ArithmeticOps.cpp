// Arithmetic, bitwise operators and comparisons.
#include <cmath>

#include "engine/avm2/Interpreter.h"
#include "engine/avm2/Opcodes.h"

namespace yx::avm2 {

namespace {

Value num(double d) { return Value::numberOrInt(d); }

void add(Frame& f, const Instr&) {
    Value b = f.pop();
    f.top() = f.vm.add(f.top(), b);
}
template <class F> void arith(Frame& f, F op) {
    Value b = f.pop();
    Value& a = f.top();
    double x = a.isNumeric() ? a.numeric() : f.vm.toNumber(a);
    double y = b.isNumeric() ? b.numeric() : f.vm.toNumber(b);
    a = num(op(x, y));
}
void subtract(Frame& f, const Instr&) { arith(f, [](double x, double y) { return x - y; }); }
void multiply(Frame& f, const Instr&) { arith(f, [](double x, double y) { return x * y; }); }
void divide(Frame& f, const Instr&) { arith(f, [](double x, double y) { return x / y; }); }
void modulo(Frame& f, const Instr&) { arith(f, [](double x, double y) { return std::fmod(x, y); }); }

template <class F> void intArith(Frame& f, F op) {
    Value b = f.pop();
    Value& a = f.top();
    a = Value::integer(op(f.vm.toInt32(a), f.vm.toInt32(b)));
}
void lshift(Frame& f, const Instr&) {
    intArith(f, [](int32_t x, int32_t y) { return int32_t(uint32_t(x) << (y & 31)); });
}
void rshift(Frame& f, const Instr&) { intArith(f, [](int32_t x, int32_t y) { return x >> (y & 31); }); }
void urshift(Frame& f, const Instr&) {
    Value b = f.pop();
    Value& a = f.top();
    uint32_t r = f.vm.toUint32(a) >> (f.vm.toInt32(b) & 31);
    a = num(double(r));
}
void bitand_(Frame& f, const Instr&) { intArith(f, [](int32_t x, int32_t y) { return x & y; }); }
void bitor_(Frame& f, const Instr&) { intArith(f, [](int32_t x, int32_t y) { return x | y; }); }
void bitxor_(Frame& f, const Instr&) { intArith(f, [](int32_t x, int32_t y) { return x ^ y; }); }
void addI(Frame& f, const Instr&) {
    intArith(f, [](int32_t x, int32_t y) { return int32_t(uint32_t(x) + uint32_t(y)); });
}
void subtractI(Frame& f, const Instr&) {
    intArith(f, [](int32_t x, int32_t y) { return int32_t(uint32_t(x) - uint32_t(y)); });
}
void multiplyI(Frame& f, const Instr&) {
    intArith(f, [](int32_t x, int32_t y) { return int32_t(uint32_t(x) * uint32_t(y)); });
}

void negate(Frame& f, const Instr&) { f.top() = num(-f.vm.toNumber(f.top())); }
void increment(Frame& f, const Instr&) { f.top() = num(f.vm.toNumber(f.top()) + 1); }
void decrement(Frame& f, const Instr&) { f.top() = num(f.vm.toNumber(f.top()) - 1); }
void negateI(Frame& f, const Instr&) { f.top() = Value::integer(int32_t(0u - uint32_t(f.vm.toInt32(f.top())))); }
void incrementI(Frame& f, const Instr&) { f.top() = Value::integer(int32_t(uint32_t(f.vm.toInt32(f.top())) + 1)); }
void decrementI(Frame& f, const Instr&) { f.top() = Value::integer(int32_t(uint32_t(f.vm.toInt32(f.top())) - 1)); }
void bitnot(Frame& f, const Instr&) { f.top() = Value::integer(~f.vm.toInt32(f.top())); }
void not_(Frame& f, const Instr&) { f.top() = Value::boolean(!f.vm.toBoolean(f.top())); }
void incLocal(Frame& f, const Instr& in) { f.locals[in.a] = num(f.vm.toNumber(f.locals[in.a]) + 1); }
void decLocal(Frame& f, const Instr& in) { f.locals[in.a] = num(f.vm.toNumber(f.locals[in.a]) - 1); }
void incLocalI(Frame& f, const Instr& in) {
    f.locals[in.a] = Value::integer(int32_t(uint32_t(f.vm.toInt32(f.locals[in.a])) + 1));
}
void decLocalI(Frame& f, const Instr& in) {
    f.locals[in.a] = Value::integer(int32_t(uint32_t(f.vm.toInt32(f.locals[in.a])) - 1));
}
void sxi1(Frame& f, const Instr&) { f.top() = Value::integer(-(f.vm.toInt32(f.top()) & 1)); }
void sxi8(Frame& f, const Instr&) { f.top() = Value::integer(int8_t(f.vm.toInt32(f.top()))); }
void sxi16(Frame& f, const Instr&) { f.top() = Value::integer(int16_t(f.vm.toInt32(f.top()))); }

void equals(Frame& f, const Instr&) {
    Value b = f.pop();
    f.top() = Value::boolean(f.vm.looseEquals(f.top(), b));
}
void strictEquals(Frame& f, const Instr&) {
    Value b = f.pop();
    f.top() = Value::boolean(f.vm.strictEquals(f.top(), b));
}
void lessThan(Frame& f, const Instr&) {
    Value b = f.pop();
    f.top() = Value::boolean(f.vm.lessThan(f.top(), b) == 1);
}
void lessEquals(Frame& f, const Instr&) {
    Value b = f.pop();
    f.top() = Value::boolean(f.vm.lessThan(b, f.top()) == 0);
}
void greaterThan(Frame& f, const Instr&) {
    Value b = f.pop();
    f.top() = Value::boolean(f.vm.lessThan(b, f.top()) == 1);
}
void greaterEquals(Frame& f, const Instr&) {
    Value b = f.pop();
    f.top() = Value::boolean(f.vm.lessThan(f.top(), b) == 0);
}

} // namespace

void registerArithmeticOps(OpHandler* t) {
    t[op::add] = &add;
    t[op::subtract] = &subtract;
    t[op::multiply] = &multiply;
    t[op::divide] = &divide;
    t[op::modulo] = &modulo;
    t[op::lshift] = &lshift;
    t[op::rshift] = &rshift;
    t[op::urshift] = &urshift;
    t[op::bitand_] = &bitand_;
    t[op::bitor_] = &bitor_;
    t[op::bitxor_] = &bitxor_;
    t[op::add_i] = &addI;
    t[op::subtract_i] = &subtractI;
    t[op::multiply_i] = &multiplyI;
    t[op::negate] = &negate;
    t[op::increment] = &increment;
    t[op::decrement] = &decrement;
    t[op::negate_i] = &negateI;
    t[op::increment_i] = &incrementI;
    t[op::decrement_i] = &decrementI;
    t[op::bitnot_] = &bitnot;
    t[op::not_] = &not_;
    t[op::inclocal] = &incLocal;
    t[op::declocal] = &decLocal;
    t[op::inclocal_i] = &incLocalI;
    t[op::declocal_i] = &decLocalI;
    t[op::sxi1] = &sxi1;
    t[op::sxi8] = &sxi8;
    t[op::sxi16] = &sxi16;
    t[op::equals] = &equals;
    t[op::strictequals] = &strictEquals;
    t[op::lessthan] = &lessThan;
    t[op::lessequals] = &lessEquals;
    t[op::greaterthan] = &greaterThan;
    t[op::greaterequals] = &greaterEquals;
}

} // namespace yx::avm2
