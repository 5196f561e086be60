// The machine on assembled bytecode: values and their printed form, control flow,
// exceptions, classes, verification of bad code, and collection of cycles.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "VmTestUtil.h"

namespace yx::avm2::test {
namespace {

using Emit = std::function<void(AbcBuilder&, CodeBuilder&)>;

// A script that pushes a value with `emit` and traces it.
std::string traceOf(const Emit& emit) {
    AbcBuilder b;
    CodeBuilder c;
    uint32_t trace = b.publicName("trace");
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, trace);
    emit(b, c);
    c.op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    auto r = runAbc(AbcBuilder::scriptOnly(b, c));
    EXPECT_TRUE(r.loaded) << r.error;
    return r.trace;
}

Emit pushDouble(double d) {
    return [d](AbcBuilder& b, CodeBuilder& c) { c.op(ops::pushdouble, b.doubleConst(d)); };
}
Emit pushInt(int32_t i) {
    return [i](AbcBuilder& b, CodeBuilder& c) { c.op(ops::pushint, b.intConst(i)); };
}
Emit pushString(std::string s) {
    return [s](AbcBuilder& b, CodeBuilder& c) { c.op(ops::pushstring, b.string(s)); };
}
Emit binary(Emit x, Emit y, uint8_t op) {
    return [=](AbcBuilder& b, CodeBuilder& c) {
        x(b, c);
        y(b, c);
        c.op(op);
    };
}
Emit unary(Emit x, uint8_t op) {
    return [=](AbcBuilder& b, CodeBuilder& c) {
        x(b, c);
        c.op(op);
    };
}

struct ValueCase {
    const char* name;
    Emit emit;
    const char* expected;
};

class ValueOutput : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueOutput, TracesAsFlashPlayerPrints) { EXPECT_EQ(traceOf(GetParam().emit), std::string(GetParam().expected) + "\n"); }

INSTANTIATE_TEST_SUITE_P(
    Values, ValueOutput,
    ::testing::Values(
        ValueCase{"int_sum", binary(pushInt(1), pushInt(2), ops::add), "3"},
        ValueCase{"int_overflow_becomes_number", binary(pushInt(2147483647), pushInt(1), ops::add), "2147483648"},
        ValueCase{"shortest_digits", binary(pushDouble(0.1), pushDouble(0.2), ops::add), "0.30000000000000004"},
        ValueCase{"exponent_at_21_digits", pushDouble(1e21), "1e+21"},
        ValueCase{"plain_below_21_digits", pushDouble(123456789012345680000.0), "123456789012345680000"},
        ValueCase{"small_exponent", pushDouble(1e-7), "1e-7"},
        ValueCase{"small_plain", pushDouble(0.000001), "0.000001"},
        ValueCase{"negative_fraction", pushDouble(-2.5), "-2.5"},
        ValueCase{"division", binary(pushInt(10), pushInt(4), ops::divide), "2.5"},
        ValueCase{"divide_by_zero", binary(pushInt(1), pushInt(0), ops::divide), "Infinity"},
        ValueCase{"nan", [](AbcBuilder&, CodeBuilder& c) { c.op(ops::pushnan); }, "NaN"},
        ValueCase{"modulo_negative", binary(pushInt(-7), pushInt(3), ops::modulo), "-1"},
        ValueCase{"shift_wraps", binary(pushInt(1), pushInt(33), ops::lshift), "2"},
        ValueCase{"unsigned_shift", binary(pushInt(-1), pushInt(0), ops::urshift), "4294967295"},
        ValueCase{"string_concat", binary(pushString("a"), pushInt(1), ops::add), "a1"},
        ValueCase{"numeric_string_equals", binary(pushString("1"), pushInt(1), ops::equals), "true"},
        ValueCase{"strict_equals_types", binary(pushString("1"), pushInt(1), ops::strictequals), "false"},
        ValueCase{"string_less_than", binary(pushString("b"), pushString("a"), ops::lessthan), "false"},
        ValueCase{"typeof_string", unary(pushString("x"), ops::typeof_), "string"},
        ValueCase{"typeof_null", [](AbcBuilder&, CodeBuilder& c) { c.op(ops::pushnull).op(ops::typeof_); }, "object"},
        ValueCase{"convert_i_truncates", unary(pushDouble(-3.7), ops::convert_i), "-3"},
        ValueCase{"convert_i_wraps", unary(pushDouble(4294967297.0), ops::convert_i), "1"},
        ValueCase{"hex_string_to_number", unary(pushString(" 0x1F "), ops::convert_d), "31"},
        ValueCase{"junk_string_to_number", unary(pushString("12px"), ops::convert_d), "NaN"},
        ValueCase{"not_empty_string", unary(pushString(""), ops::not_), "true"},
        ValueCase{"negate_zero", unary(pushInt(0), ops::negate), "0"},
        ValueCase{"undefined", [](AbcBuilder&, CodeBuilder& c) { c.op(ops::pushundefined); }, "undefined"}),
    [](const auto& info) { return std::string(info.param.name); });

// Flash Player's VerifyError numbers for broken code, reported as an uncaught error.
struct VerifyCase {
    const char* name;
    std::function<void(AbcBuilder&, CodeBuilder&)> emit;
    uint32_t maxStack;
    const char* expectedStart;
};

class Verification : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(Verification, RejectsBeforeRunning) {
    AbcBuilder b;
    CodeBuilder c;
    // Would trace if any of the code ran.
    uint32_t trace = b.publicName("trace");
    c.op(ops::findpropstrict, trace).op(ops::pushstring, b.string("ran")).op(ops::callpropvoid, trace, 1);
    GetParam().emit(b, c);
    auto r = runAbc(AbcBuilder::scriptOnly(b, c, GetParam().maxStack, 2));
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(r.trace.rfind(GetParam().expectedStart, 0), 0u) << r.trace;
}

INSTANTIATE_TEST_SUITE_P(
    BadCode, Verification,
    ::testing::Values(
        VerifyCase{"stack_underflow", [](AbcBuilder&, CodeBuilder& c) { c.op(ops::pop).op(ops::returnvoid); }, 4,
                   "VerifyError: Error #1024"},
        VerifyCase{"stack_overflow", [](AbcBuilder&, CodeBuilder& c) {
                       c.op(ops::pushtrue).op(ops::pushtrue).op(ops::pushtrue).op(ops::returnvoid);
                   }, 2, "VerifyError: Error #1023"},
        VerifyCase{"jump_into_an_instruction", [](AbcBuilder&, CodeBuilder& c) {
                       size_t at = c.size();
                       c.op(ops::pushshort, 300); // two-byte operand
                       c.op(ops::pop);
                       c.branch(ops::jump, at + 2);
                   }, 4, "VerifyError: Error #1021"},
        VerifyCase{"jump_past_the_end", [](AbcBuilder&, CodeBuilder& c) { c.branch(ops::jump, c.size() + 100); }, 4,
                   "VerifyError: Error #1021"},
        VerifyCase{"register_out_of_frame", [](AbcBuilder&, CodeBuilder& c) { c.op(ops::getlocal, 9).op(ops::returnvoid); }, 4,
                   "VerifyError: Error #1025"},
        VerifyCase{"falls_off_the_end", [](AbcBuilder&, CodeBuilder& c) { c.op(ops::pushtrue).op(ops::pop); }, 4,
                   "VerifyError: Error #1020"},
        VerifyCase{"illegal_opcode", [](AbcBuilder&, CodeBuilder& c) { c.op(0xFF).op(ops::returnvoid); }, 4,
                   "VerifyError: Error #1011"},
        VerifyCase{"string_index_out_of_pool", [](AbcBuilder&, CodeBuilder& c) { c.op(ops::pushstring, 999).op(ops::pop).op(ops::returnvoid); }, 4,
                   "VerifyError: Error #1032"},
        VerifyCase{"scope_underflow", [](AbcBuilder&, CodeBuilder& c) { c.op(ops::popscope).op(ops::returnvoid); }, 4,
                   "VerifyError: Error #1018"},
        VerifyCase{"unbalanced_merge", [](AbcBuilder&, CodeBuilder& c) {
                       c.op(ops::pushtrue);
                       size_t br = c.size();
                       c.branch(ops::iftrue, br + 4 + 1); // skips one push
                       c.op(ops::pushtrue);
                       c.op(ops::returnvoid);
                   }, 4, "VerifyError: Error #1030"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Exceptions, CatchHandlerReceivesTheThrownValue) {
    AbcBuilder b;
    CodeBuilder c;
    uint32_t trace = b.publicName("trace");
    c.op(ops::getlocal0).op(ops::pushscope);
    size_t from = c.size();
    c.op(ops::pushstring, b.string("boom")).op(ops::throw_);
    size_t to = c.size();
    c.op(ops::returnvoid);
    size_t target = c.size();
    // The handler: the thrown value is alone on the stack, the scope stack is empty.
    c.op(ops::setlocal1).op(ops::getlocal0).op(ops::pushscope);
    c.op(ops::findpropstrict, trace).op(ops::pushstring, b.string("caught ")).op(ops::getlocal1).op(ops::add);
    c.op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    uint32_t m = b.method();
    b.body(m, 4, 2, 0, 2, c, {{uint32_t(from), uint32_t(to), uint32_t(target), 0, 0}});
    b.script(m);
    auto r = runAbc(b.bytes());
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(r.trace, "caught boom\n");
}

TEST(Exceptions, UncaughtErrorPrintsItsStackTrace) {
    AbcBuilder b;
    CodeBuilder c;
    uint32_t err = b.publicName("Error");
    c.op(ops::getlocal0).op(ops::pushscope);
    c.op(ops::findpropstrict, err).op(ops::pushstring, b.string("hello")).op(ops::constructprop, err, 1);
    c.op(ops::throw_);
    auto r = runAbc(AbcBuilder::scriptOnly(b, c));
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.trace, "Error: hello\n\tat global$init()\n");
}

TEST(Exceptions, NullPropertyAccessIsTypeError1009) {
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::pushnull).op(ops::getproperty, b.publicName("x")).op(ops::returnvoid);
    auto r = runAbc(AbcBuilder::scriptOnly(b, c));
    EXPECT_EQ(r.trace.substr(0, r.trace.find('\n')),
              "TypeError: Error #1009: Cannot access a property or method of a null object reference.");
}

TEST(Classes, ConstructorMethodsAndSlots) {
    // class Point { var x; function Point(v) { x = v } function twice() { return x * 2 } }
    AbcBuilder b;
    uint32_t pub = b.publicNs();
    uint32_t pointName = b.qname(pub, "Point");
    uint32_t objectName = b.publicName("Object");
    uint32_t xName = b.publicName("x");
    uint32_t twiceName = b.publicName("twice");
    uint32_t trace = b.publicName("trace");

    uint32_t iinit = b.method(1);
    CodeBuilder ic;
    ic.op(ops::getlocal0).op(ops::pushscope).op(ops::getlocal0).op(ops::constructsuper, 0);
    ic.op(ops::getlocal0).op(ops::getlocal1).op(ops::setproperty, xName).op(ops::returnvoid);
    b.body(iinit, 3, 2, 1, 2, ic);

    uint32_t twice = b.method(0);
    CodeBuilder tc;
    tc.op(ops::getlocal0).op(ops::getproperty, xName).op(ops::pushbyte).u8(2).op(ops::multiply).op(ops::returnvalue);
    b.body(twice, 2, 1, 1, 2, tc);

    uint32_t cinit = b.method(0);
    CodeBuilder cc;
    cc.op(ops::returnvoid);
    b.body(cinit, 1, 1, 1, 2, cc);

    b.addClass(pointName, objectName, 0x01, iinit, cinit,
               {TraitSpec{xName, 0, 0, 0}, TraitSpec{twiceName, 1, 0, twice}});

    uint32_t init = b.method(0);
    CodeBuilder sc;
    sc.op(ops::getlocal0).op(ops::pushscope);
    sc.op(ops::getscopeobject).u8(0).op(ops::getlex, objectName).op(ops::newclass, 0).op(ops::initproperty, pointName);
    sc.op(ops::findpropstrict, trace);
    sc.op(ops::findpropstrict, pointName).op(ops::pushbyte).u8(21).op(ops::constructprop, pointName, 1);
    sc.op(ops::callproperty, twiceName, 0).op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    b.body(init, 4, 1, 0, 2, sc);
    b.script(init, {TraitSpec{pointName, 4, 1, 0}});

    auto r = runAbc(b.bytes());
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(r.trace, "42\n");
}

TEST(Collection, UnreachableCyclesAreFreed) {
    Vm vm;
    String* key = vm.str("other"); // interned names stay: made before the baseline
    vm.collect();
    const size_t baseline = vm.heap.size();
    {
        Object* a = vm.newObject();
        Object* b = vm.newObject();
        a->dyn.set(key, Value::object(b));
        b->dyn.set(key, Value::object(a));
    }
    Object* kept = vm.newObject();
    vm.roots.push_back(Value::object(kept));
    EXPECT_GT(vm.heap.size(), baseline);
    vm.collect();
    EXPECT_EQ(vm.heap.size(), baseline + 1); // only the rooted object stays
    EXPECT_TRUE(vm.get(Value::object(kept), "missing").isUndefined());
}

TEST(Loading, DamagedFileIsRefusedWithItsOffset) {
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::returnvoid);
    auto bytes = AbcBuilder::scriptOnly(b, c);
    bytes.resize(bytes.size() - 3);
    Vm vm;
    std::string error;
    EXPECT_FALSE(vm.loadAbc(bytes, false, error));
    EXPECT_NE(error.find("offset"), std::string::npos) << error;
}

} // namespace
} // namespace yx::avm2::test

namespace yx::avm2::test {
namespace {

// One file calls helper(), which a file loaded after it defines.
std::vector<uint8_t> callerAbc() {
    AbcBuilder b;
    CodeBuilder c;
    uint32_t helper = b.publicName("helper");
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, helper).op(ops::callpropvoid, helper, 0).op(ops::returnvoid);
    return AbcBuilder::scriptOnly(b, c);
}

std::vector<uint8_t> helperAbc() {
    AbcBuilder b;
    uint32_t helper = b.publicName("helper");
    uint32_t trace = b.publicName("trace");
    uint32_t fn = b.method();
    CodeBuilder fc;
    fc.op(ops::findpropstrict, trace).op(ops::pushstring, b.string("helper ran")).op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    b.body(fn, 2, 1, 0, 1, fc);
    uint32_t init = b.method();
    CodeBuilder ic;
    ic.op(ops::returnvoid);
    b.body(init, 1, 1, 0, 1, ic);
    b.script(init, {TraitSpec{helper, 1, 0, fn}});
    return b.bytes();
}

TEST(Loading, LazyFilesRunOnceEverythingIsLoaded) {
    Vm vm;
    std::string trace, error;
    vm.traceOutput = [&](std::string_view line) { trace.append(line).append("\n"); };
    ASSERT_TRUE(vm.loadAbc(callerAbc(), true, error)) << error;
    ASSERT_TRUE(vm.loadAbc(helperAbc(), true, error)) << error;
    EXPECT_EQ(trace, "");
    vm.runPendingScripts();
    EXPECT_EQ(trace, "helper ran\n");
    vm.runPendingScripts(); // each entry runs once
    EXPECT_EQ(trace, "helper ran\n");
}

TEST(Loading, EagerFileRunsAtOnceAndMissesLaterDefinitions) {
    auto r = runAbc(callerAbc());
    EXPECT_EQ(r.trace.substr(0, r.trace.find('\n')), "ReferenceError: Error #1065: Variable helper is not defined.");
}

} // namespace
} // namespace yx::avm2::test
