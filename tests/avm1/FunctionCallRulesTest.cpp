// DefineFunction2 registers, `this` of plain calls and constant pools across blocks and
// functions: each row is a small script and the trace it must give.
#include "TestUtil.h"

#include <functional>
#include <gtest/gtest.h>

using namespace yx::avm1::testing;

namespace {

struct CallCase {
    const char* name;
    int version;
    std::function<void(Asm&)> code;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const CallCase& c) { return os << c.name; }

class FunctionCallRules : public ::testing::TestWithParam<CallCase> {};

TEST_P(FunctionCallRules, Traces) {
    Asm a;
    GetParam().code(a);
    EXPECT_EQ(run(a, GetParam().version), GetParam().expected);
}

std::string caseName(const ::testing::TestParamInfo<CallCase>& i) { return i.param.name; }

// Gives every value a register can be preloaded with a `k` that names it: the object the
// method is called on ("this"), arrays ("arguments"), Object.prototype ("super": o's
// prototype is a plain object, and super of a method found on o itself reads above
// o.__proto__), the root and _global. o is left in `o`.
void tagValues(Asm& a) {
    a.push({"o", 0, "Object"}).op(Op::NewObject).op(Op::SetVariable);
    a.push("o").op(Op::GetVariable).push({"__proto__", 0, "Object"}).op(Op::NewObject).op(Op::SetMember);
    a.push("o").op(Op::GetVariable).push({"k", "this"}).op(Op::SetMember);
    a.push("Array").op(Op::GetVariable).push("prototype").op(Op::GetMember).push({"k", "arguments"}).op(Op::SetMember);
    a.push("Object").op(Op::GetVariable).push("prototype").op(Op::GetMember).push({"k", "super"}).op(Op::SetMember);
    a.push("_root").op(Op::GetVariable).push({"k", "root"}).op(Op::SetMember);
    a.push("_global").op(Op::GetVariable).push({"k", "global"}).op(Op::SetMember);
}

// trace(register r).k, or "undefined" for an empty register
void traceReg(Asm& a, uint8_t r) { a.push(Reg{r}).push("k").op(Op::GetMember).op(Op::Trace); }

// o.f = function (params) { body }; o.f(args...)
std::function<void(Asm&)> methodCall(uint8_t registers, uint16_t flags, std::vector<Asm::Param2> params,
                                     std::function<void(Asm&)> body, std::vector<PushItem> args = {}) {
    return [=](Asm& a) {
        tagValues(a);
        a.push("o").op(Op::GetVariable).push("f").defineFunction2("", registers, flags, params, body);
        a.op(Op::SetMember);
        for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
        a.push(static_cast<int>(args.size())).push("o").op(Op::GetVariable).push("f");
        a.op(Op::CallMethod).op(Op::Pop);
    };
}

std::function<void(Asm&)> traceRegs(uint8_t from, uint8_t to) {
    return [=](Asm& b) {
        for (uint8_t r = from; r <= to; ++r) traceReg(b, r);
    };
}

constexpr uint16_t kThis = 0x0001, kNoThis = 0x0002, kArgs = 0x0004, kNoArgs = 0x0008,
                   kSuper = 0x0010, kNoSuper = 0x0020, kRoot = 0x0040, kParent = 0x0080,
                   kGlobal = 0x0100;

const CallCase kPreload[] = {
    // The player fills _global before _parent (the root has no parent).
    {"AllInOrder", 7, methodCall(8, kThis | kArgs | kSuper | kRoot | kParent | kGlobal, {}, traceRegs(1, 7)),
     "this\narguments\nsuper\nroot\nglobal\nundefined\nundefined\n"},
    {"OnlyTheFlaggedTakeSlots", 7, methodCall(4, kRoot | kGlobal, {}, traceRegs(1, 3)),
     "root\nglobal\nundefined\n"},
    {"ArgumentsAndRootSkipTheOthers", 7, methodCall(4, kArgs | kRoot, {}, traceRegs(1, 2)),
     "arguments\nroot\n"},
    {"SuppressedThisKeepsItsSlotEmpty", 7, methodCall(4, kThis | kNoThis | kArgs, {}, traceRegs(1, 2)),
     "undefined\narguments\n"},
    {"SuppressedSuperKeepsItsSlotEmpty", 7, methodCall(4, kSuper | kNoSuper | kRoot, {}, traceRegs(1, 2)),
     "undefined\nroot\n"},
    {"ArgumentsPreloadWinsOverSuppress", 7, methodCall(3, kArgs | kNoArgs, {}, traceRegs(1, 1)),
     "arguments\n"},
    {"ParametersGoToTheirRegisters", 7,
     methodCall(4, kThis, {{3, "a"}, {0, "b"}}, [](Asm& b) {
         b.push(Reg{3}).op(Op::Trace);
         b.push("b").op(Op::GetVariable).op(Op::Trace);
         b.push("a").op(Op::GetVariable).op(Op::Trace);
         traceReg(b, 1);
     }, {"x", "y"}),
     "x\ny\nundefined\nthis\n"},
    {"ParameterOverwritesAPreload", 7, methodCall(3, kThis, {{1, "a"}}, [](Asm& b) {
         b.push(Reg{1}).op(Op::Trace);
     }, {"arg"}), "arg\n"},
    {"UnpreloadedThisIsAVariable", 7, methodCall(2, 0, {}, [](Asm& b) {
         b.push("this").op(Op::GetVariable).push("k").op(Op::GetMember).op(Op::Trace);
     }), "this\n"},
    {"PreloadsBeyondTheRegisterCountAreDropped", 7,
     methodCall(2, kThis | kArgs | kRoot, {}, traceRegs(1, 3)), "this\nundefined\nundefined\n"},
    {"ReadsPastTheRegistersAreUndefined", 7, methodCall(2, 0, {}, [](Asm& b) {
         b.push(Reg{200}).op(Op::Trace);
         b.push(1).storeRegister(250).op(Op::Pop);
         b.push(Reg{250}).op(Op::Trace);
     }), "undefined\nundefined\n"},
    {"CallerRegistersAreUntouched", 7, [](Asm& a) {
         a.push("in caller").storeRegister(1).op(Op::Pop);
         a.push("f").defineFunction2("", 3, kThis, {}, [](Asm& b) { b.push("mine").storeRegister(2); });
         a.op(Op::SetVariable);
         a.push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
         a.push(Reg{1}).op(Op::Trace);
     }, "in caller\n"},
};
INSTANTIATE_TEST_SUITE_P(DefineFunction2, FunctionCallRules, ::testing::ValuesIn(kPreload), caseName);

const CallCase kPools[] = {
    {"FunctionKeepsThePoolItWasDefinedWith", 7, [](Asm& a) {
         a.constantPool({"first", "f"});
         a.pushConst(1).defineFunction("", {}, [](Asm& b) { b.pushConst(0).op(Op::Trace); });
         a.op(Op::SetVariable);
         a.constantPool({"second", "f"});
         a.pushConst(0).op(Op::Trace);
         a.push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
     }, "second\nfirst\n"},
    {"PoolInsideAFunctionStaysInIt", 7, [](Asm& a) {
         a.constantPool({"outer"});
         a.push("f").defineFunction("", {}, [](Asm& b) {
             b.constantPool({"inner"});
             b.pushConst(0).op(Op::Trace);
         });
         a.op(Op::SetVariable);
         a.push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
         a.push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
         a.pushConst(0).op(Op::Trace);
     }, "inner\ninner\nouter\n"},
    {"DefineFunction2KeepsItsPoolToo", 7, [](Asm& a) {
         a.constantPool({"first"});
         a.push("f").defineFunction2("", 2, 0, {}, [](Asm& b) { b.pushConst(0).op(Op::Trace); });
         a.op(Op::SetVariable);
         a.constantPool({"second"});
         a.push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
     }, "first\n"},
    {"IndexPastThePoolIsUndefined", 7, [](Asm& a) {
         a.constantPool({"only"});
         a.pushConst(5).op(Op::Trace);
     }, "undefined\n"},
    {"NoPoolYetIsUndefined", 7, [](Asm& a) { a.pushConst(0).op(Op::Trace); }, "undefined\n"},
};
INSTANTIATE_TEST_SUITE_P(ConstantPool, FunctionCallRules, ::testing::ValuesIn(kPools), caseName);

// function f() { trace(this) } called by name, by version: from SWF 6 on `this` is the
// object the name was found on (here the timeline); a method keeps its object.
const CallCase kThisCases[] = {
    {"PlainCallSwf5", 5, [](Asm& a) {
         a.push("f").defineFunction("", {}, [](Asm& b) { b.push("this").op(Op::GetVariable).op(Op::Trace); });
         a.op(Op::SetVariable).push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
     }, "_level0\n"},
    {"PlainCallSwf6", 6, [](Asm& a) {
         a.push("f").defineFunction("", {}, [](Asm& b) { b.push("this").op(Op::GetVariable).op(Op::Trace); });
         a.op(Op::SetVariable).push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
     }, "_level0\n"},
    {"CallThroughAValueHasNoThis", 7, [](Asm& a) {
         a.push("f").defineFunction("", {}, [](Asm& b) {
             b.push("this").op(Op::GetVariable).op(Op::TypeOf).op(Op::Trace);
         });
         a.op(Op::SetVariable);
         a.push({0, "f"}).op(Op::GetVariable).push(Undef{}).op(Op::CallMethod).op(Op::Pop);
     }, "undefined\n"},
};
INSTANTIATE_TEST_SUITE_P(This, FunctionCallRules, ::testing::ValuesIn(kThisCases), caseName);

} // namespace
