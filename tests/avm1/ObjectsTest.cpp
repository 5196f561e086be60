// Objects, functions, scopes and classes: members and prototypes, DefineFunction(2)
// with registers and preloads, closures, super, instanceof, enumeration order,
// case rules by version.
#include "TestUtil.h"

#include <functional>
#include <gtest/gtest.h>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

// One table row: a test name, the SWF version to run at, a builder that emits the bytecode, and
// the exact trace text expected.
struct ObjCase {
    const char* name;
    int version;
    std::function<void(Asm&)> code;
    const char* expected;
};

// Lets gtest print a failing parameter by its name instead of its bytes.
std::ostream& operator<<(std::ostream& os, const ObjCase& c) { return os << c.name; }

class ObjectsTest : public ::testing::TestWithParam<ObjCase> {};

// Each case assembles its code into a fresh Asm and compares the full trace output of run with the
// expected text.
TEST_P(ObjectsTest, Traces) {
    Asm a;
    GetParam().code(a);
    EXPECT_EQ(run(a, GetParam().version), GetParam().expected);
}

// Test instance names come from the rows, so they must be unique and valid as gtest names.
std::string caseName(const ::testing::TestParamInfo<ObjCase>& i) { return i.param.name; }

// Emits Trace, which pops one value and prints it.
void tr(Asm& a) { a.op(Op::Trace); }
// o = {k1: v1, ...} as a variable
void makeObject(Asm& a, const char* var, std::initializer_list<std::pair<const char*, PushItem>> kv) {
    // The variable name is pushed first, so it sits below the object that InitObject builds;
    // SetVariable then pops the value and the name in that order. For {a:1} the stack is "o", "a",
    // 1, count 1.
    a.push(var);
    for (auto& [k, v] : kv) a.push(k).push(v);
    a.push(static_cast<int>(kv.size())).op(Op::InitObject).op(Op::SetVariable);
}
// Leaves the variable's value on the stack.
void get(Asm& a, const char* var) { a.push(var).op(Op::GetVariable); }
// Pushes var.m: the object, then the member name, then GetMember.
void member(Asm& a, const char* var, const char* m) { get(a, var); a.push(m).op(Op::GetMember); }

const ObjCase kMembers[] = {
    {"GetSetMember", 10, [](Asm& a) {
         // Member set order is object, then name, then value; push({"x", 3}) supplies the last
         // two.
         makeObject(a, "o", {});
         get(a, "o"); a.push({"x", 3}).op(Op::SetMember);
         member(a, "o", "x"); tr(a);
     }, "3\n"},
    {"EnumerationIsNewestFirst", 10, [](Asm& a) {
         makeObject(a, "o", {});
         // Sets a, b and c in that order; the expected trace lists them newest first.
         for (const char* k : {"a", "b", "c"}) { get(a, "o"); a.push({k, 1}).op(Op::SetMember); }
         get(a, "o");
         // Enumerate2 leaves a null marker under the names. Each pass keeps the popped value in
         // r0, and the loop ends on the null, which Equals2 consumes.
         a.op(Op::Enumerate2).label("loop").storeRegister(0).push(Null{}).op(Op::Equals2).ifTrue("done");
         a.push(Reg{0}).op(Op::Trace).jump("loop").label("done");
     }, "c\nb\na\n"},
    {"PrototypeChainAndOwnership", 10, [](Asm& a) {
         makeObject(a, "p", {{"inherited", "yes"}});
         makeObject(a, "o", {});
         get(a, "o"); a.push("__proto__"); get(a, "p"); a.op(Op::SetMember);
         member(a, "o", "inherited"); tr(a);
         // hasOwnProperty("inherited") is false because the member lives on p, not on o.
         a.push({"inherited", 1}); get(a, "o"); a.push("hasOwnProperty").op(Op::CallMethod); tr(a);
     }, "yes\nfalse\n"},
    {"CaseInsensitiveBeforeSwf7", 6, [](Asm& a) {
         // At version 6 NAME finds the variable set as Name.
         a.push({"Name", 1}).op(Op::SetVariable).push("NAME").op(Op::GetVariable); tr(a);
     }, "1\n"},
    {"CaseSensitiveFromSwf7", 7, [](Asm& a) {
         // The same code at version 7 misses, so it traces undefined.
         a.push({"Name", 1}).op(Op::SetVariable).push("NAME").op(Op::GetVariable); tr(a);
     }, "undefined\n"},
    {"DeleteMember", 10, [](Asm& a) {
         // Delete pushes true for a removed member; the read after it gives undefined.
         makeObject(a, "o", {{"x", 1}});
         get(a, "o"); a.push("x").op(Op::Delete); tr(a);
         member(a, "o", "x"); tr(a);
     }, "true\nundefined\n"},
    {"ResolveAnswersUnknownNames", 10, [](Asm& a) {
         // __resolve is called with the missing name as its argument, and its return value becomes
         // the result of the lookup.
         makeObject(a, "o", {});
         get(a, "o"); a.push("__resolve").defineFunction("", {"n"}, [](Asm& b) {
             b.push({"got ", "n"}).op(Op::GetVariable).op(Op::Add2).op(Op::Return);
         }).op(Op::SetMember);
         member(a, "o", "missing"); tr(a);
     }, "got missing\n"},
};
INSTANTIATE_TEST_SUITE_P(Members, ObjectsTest, ::testing::ValuesIn(kMembers), caseName);

const ObjCase kFunctions[] = {
    {"ParamsAndReturn", 10, [](Asm& a) {
         a.defineFunction("add", {"x", "y"}, [](Asm& b) {
             b.push("x").op(Op::GetVariable).push("y").op(Op::GetVariable).op(Op::Add2).op(Op::Return);
         });
         // Arguments go in reverse order, then the count, then the name, so add(3, 2) gives 5.
         a.push({2, 3, 2, "add"}).op(Op::CallFunction); tr(a);
     }, "5\n"},
    {"ArgumentsObject", 10, [](Asm& a) {
         a.defineFunction("f", {}, [](Asm& b) { b.push("arguments").op(Op::GetVariable).push("length").op(Op::GetMember).op(Op::Return); });
         // f takes no declared parameters, yet arguments.length counts all three values pushed.
         a.push({1, 1, 1, 3, "f"}).op(Op::CallFunction); tr(a);
     }, "3\n"},
    {"Function2RegistersAndPreload", 10, [](Asm& a) {
         // function (a in r2) with this preloaded into r1
         makeObject(a, "o", {{"name", "obj"}});
         get(a, "o"); a.push("m").defineFunction2("", 3, 0x0001, {{2, "a"}}, [](Asm& b) {
             // r1 holds this and r2 holds the first argument, so the result is o.name + "!".
             b.push(Reg{1}).push("name").op(Op::GetMember).push(Reg{2}).op(Op::Add2).op(Op::Return);
         }).op(Op::SetMember);
         // Calls o.m("!") with one argument.
         a.push({"!", 1}); get(a, "o"); a.push("m").op(Op::CallMethod); tr(a);
     }, "obj!\n"},
    {"ClosuresCaptureScope", 10, [](Asm& a) {
         a.defineFunction("outer", {}, [](Asm& b) {
             // DefineLocal makes v local to outer's activation, so only a closure can see it after
             // outer returns.
             b.push({"v", "captured"}).op(Op::DefineLocal);
             b.defineFunction("", {}, [](Asm& c) { c.push("v").op(Op::GetVariable).op(Op::Return); }).op(Op::Return);
         });
         // The inner function that outer returns is stored in g and then called with no arguments.
         a.push({"g", 0, "outer"}).op(Op::CallFunction).op(Op::SetVariable);
         a.push({0, "g"}).op(Op::CallFunction); tr(a);
     }, "captured\n"},
    {"Swf5HasNoClosures", 5, [](Asm& a) {
         a.defineFunction("outer", {}, [](Asm& b) {
             b.push({"v", "captured"}).op(Op::DefineLocal);
             b.defineFunction("", {}, [](Asm& c) { c.push("v").op(Op::GetVariable).op(Op::Return); }).op(Op::Return);
         });
         a.push({"g", 0, "outer"}).op(Op::CallFunction).op(Op::SetVariable);
         // At version 5 the same code loses outer's scope, so v is undefined.
         a.push({0, "g"}).op(Op::CallFunction); tr(a);
     }, "undefined\n"},
    {"UndeclaredAssignmentGoesToTimeline", 10, [](Asm& a) {
         // SetVariable on a name with no local goes to the timeline, so t is readable after the
         // call.
         a.defineFunction("f", {}, [](Asm& b) { b.push({"t", "set"}).op(Op::SetVariable); });
         // The call's undefined result is popped so it does not reach a trace.
         a.push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
         a.push("t").op(Op::GetVariable); tr(a);
     }, "set\n"},
    {"CallApplyWithoutThisUseGlobal", 10, [](Asm& a) {
         a.defineFunction("f", {}, [](Asm& b) {
             b.push("this").op(Op::GetVariable).push("_global").op(Op::GetVariable).op(Op::StrictEquals).op(Op::Return);
         });
         // f.call(null) with one argument: the this inside f is then _global.
         a.push({Null{}, 1, "f"}).op(Op::GetVariable).push("call").op(Op::CallMethod); tr(a);
     }, "true\n"},
    {"NewRunsConstructor", 10, [](Asm& a) {
         a.defineFunction("P", {"n"}, [](Asm& b) {
             b.push("this").op(Op::GetVariable).push("n").push("n").op(Op::GetVariable).op(Op::SetMember);
         });
         // new P(7) is stored in p; the constructor sets this.n.
         a.push({"p", 7, 1, "P"}).op(Op::NewObject).op(Op::SetVariable);
         // Besides reading n, instanceof P must hold for an object created by NewObject.
         member(a, "p", "n"); tr(a);
         get(a, "p"); a.push("P").op(Op::GetVariable).op(Op::InstanceOf); tr(a);
     }, "7\ntrue\n"},
    {"RecursionLimitStopsTheScript", 10, [](Asm& a) {
         // r calls itself with no end; the limit stops the whole script, so nothing, not even
         // "never", is traced.
         a.defineFunction("r", {}, [](Asm& b) { b.push({0, "r"}).op(Op::CallFunction); });
         a.push({0, "r"}).op(Op::CallFunction).trace("never");
     }, ""},
};
INSTANTIATE_TEST_SUITE_P(Functions, ObjectsTest, ::testing::ValuesIn(kFunctions), caseName);

const ObjCase kClasses[] = {
    {"ExtendsAndSuper", 10, [](Asm& a) {
         // function Base() { trace("base") }  Base.prototype.hi = function() { return "hi" }
         a.defineFunction("Base", {}, [](Asm& b) { b.trace("base ctor"); });
         // Adds hi to Base.prototype as a plain function.
         a.push("Base").op(Op::GetVariable).push("prototype").op(Op::GetMember).push("hi")
             .defineFunction("", {}, [](Asm& b) { b.push("base hi").op(Op::Return); }).op(Op::SetMember);
         // function Sub() { super() }  Sub extends Base; Sub.prototype.hi calls super.hi()
         a.push("Sub").defineFunction2("", 2, 0x0010, {}, [](Asm& b) {
             // Calls the value in r1 with an undefined method name, which calls it as a function
             // with no arguments; the result is popped.
             b.push({0}).push(Reg{1}).push(Undef{}).op(Op::CallMethod).op(Op::Pop);
         }).op(Op::SetVariable);
         // Extends sets up Sub's prototype chain to Base before Sub.prototype.hi is added, so the
         // later member is not lost.
         a.push("Sub").op(Op::GetVariable).push("Base").op(Op::GetVariable).op(Op::Extends);
         a.push("Sub").op(Op::GetVariable).push("prototype").op(Op::GetMember).push("hi")
             .defineFunction2("", 2, 0x0010, {}, [](Asm& b) {
                 // Calls hi on r1's value and appends " via sub" to its result.
                 b.push({0}).push(Reg{1}).push("hi").op(Op::CallMethod).push(" via sub").op(Op::Add2).op(Op::Return);
             }).op(Op::SetMember);
         // Constructing s runs Sub's body, which produces the "base ctor" line.
         a.push({"s", 0, "Sub"}).op(Op::NewObject).op(Op::SetVariable);
         a.push(0); get(a, "s"); a.push("hi").op(Op::CallMethod); tr(a);
         get(a, "s"); a.push("Base").op(Op::GetVariable).op(Op::InstanceOf); tr(a);
     }, "base ctor\nbase hi via sub\ntrue\n"},
    {"CastOp", 10, [](Asm& a) {
         a.defineFunction("C", {}, [](Asm&) {});
         a.push({"c", 0, "C"}).op(Op::NewObject).op(Op::SetVariable);
         // Casting an instance of C returns the object itself, so TypeOf gives object.
         a.push("C").op(Op::GetVariable); get(a, "c"); a.op(Op::CastOp).op(Op::TypeOf); tr(a);
         // Casting a number that is not an instance of C gives null.
         a.push("C").op(Op::GetVariable); a.push(1); a.op(Op::CastOp); tr(a);
     }, "object\nnull\n"},
    {"ImplementsMakesInstanceOfTrue", 10, [](Asm& a) {
         a.defineFunction("I", {}, [](Asm&) {});
         a.defineFunction("C", {}, [](Asm&) {});
         // C implements one interface, I; after that an instance of C answers true to instanceof
         // I.
         a.push("I").op(Op::GetVariable).push(1).push("C").op(Op::GetVariable).op(Op::ImplementsOp);
         a.push({"c", 0, "C"}).op(Op::NewObject).op(Op::SetVariable);
         get(a, "c"); a.push("I").op(Op::GetVariable).op(Op::InstanceOf); tr(a);
     }, "true\n"},
};
INSTANTIATE_TEST_SUITE_P(Classes, ObjectsTest, ::testing::ValuesIn(kClasses), caseName);

} // namespace
