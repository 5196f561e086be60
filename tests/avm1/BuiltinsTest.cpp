// Built-in classes and global functions, called from bytecode.
#include "TestUtil.h"

#include <functional>
#include <gtest/gtest.h>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

// obj.method(args...) / fn(args...), leaving the result on the stack.
void callMethod(Asm& a, const char* var, const char* method, std::vector<PushItem> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(args.size())).push(var).op(Op::GetVariable).push(method).op(Op::CallMethod);
}
void callFunction(Asm& a, const char* fn, std::vector<PushItem> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(args.size())).push(fn).op(Op::CallFunction);
}
void setArray(Asm& a, const char* var, std::vector<PushItem> items) {
    a.push(var);
    for (auto it = items.rbegin(); it != items.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(items.size())).op(Op::InitArray).op(Op::SetVariable);
}
void tr(Asm& a) { a.op(Op::Trace); }
void traceVar(Asm& a, const char* var) { a.push(var).op(Op::GetVariable).op(Op::Trace); }

struct BuiltinCase {
    const char* name;
    std::function<void(Asm&)> code;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const BuiltinCase& c) { return os << c.name; }
class BuiltinsTest : public ::testing::TestWithParam<BuiltinCase> {};
TEST_P(BuiltinsTest, Traces) {
    Asm a;
    GetParam().code(a);
    EXPECT_EQ(run(a, 10), GetParam().expected);
}
std::string caseName(const ::testing::TestParamInfo<BuiltinCase>& i) { return i.param.name; }

const BuiltinCase kArray[] = {
    {"PushPopShiftUnshift", [](Asm& a) {
         setArray(a, "x", {1, 2});
         callMethod(a, "x", "push", {3, 4}); tr(a);
         callMethod(a, "x", "pop", {}); tr(a);
         callMethod(a, "x", "shift", {}); tr(a);
         callMethod(a, "x", "unshift", {0}); tr(a);
         traceVar(a, "x");
     }, "4\n4\n1\n3\n0,2,3\n"},
    {"SliceSpliceConcatJoin", [](Asm& a) {
         setArray(a, "x", {"a", "b", "c", "d"});
         callMethod(a, "x", "slice", {-2}); tr(a);
         callMethod(a, "x", "splice", {1, 2, "X"}); tr(a);
         traceVar(a, "x");
         callMethod(a, "x", "concat", {"e"}); tr(a);
         callMethod(a, "x", "join", {"-"}); tr(a);
     }, "c,d\nb,c\na,X,d\na,X,d,e\na-X-d\n"},
    {"LengthTruncatesAndGrows", [](Asm& a) {
         setArray(a, "x", {1, 2, 3});
         a.push("x").op(Op::GetVariable).push({"length", 1}).op(Op::SetMember);
         traceVar(a, "x");
         a.push("x").op(Op::GetVariable).push({4, "z"}).op(Op::SetMember);
         a.push("x").op(Op::GetVariable).push("length").op(Op::GetMember); tr(a);
     }, "1\n5\n"},
    {"SortDefaultIsByString", [](Asm& a) {
         setArray(a, "x", {10, 9, 100});
         callMethod(a, "x", "sort", {}); tr(a);
     }, "10,100,9\n"},
    {"SortFlags", [](Asm& a) {
         setArray(a, "x", {10, 9, 100});
         callMethod(a, "x", "sort", {16 | 2}); tr(a);
         setArray(a, "y", {"b", "a", "c"});
         callMethod(a, "y", "sort", {8}); tr(a);
         setArray(a, "z", {1, 1});
         callMethod(a, "z", "sort", {4}); tr(a);
     }, "100,10,9\n1,0,2\n0\n"},
    {"SortWithComparator", [](Asm& a) {
         setArray(a, "x", {3, 1, 2});
         a.defineFunction("desc", {"p", "q"}, [](Asm& b) {
             b.push("q").op(Op::GetVariable).push("p").op(Op::GetVariable).op(Op::Subtract).op(Op::Return);
         });
         a.push("desc").op(Op::GetVariable).push(1).push("x").op(Op::GetVariable).push("sort").op(Op::CallMethod); tr(a);
     }, "3,2,1\n"},
    {"SortOnFields", [](Asm& a) {
         a.push({"n", 2, 1}).op(Op::InitObject).push({"n", 1, 1}).op(Op::InitObject).push(2).op(Op::InitArray);
         a.storeRegister(1).op(Op::Pop);
         a.push({"n", 1}).push(Reg{1}).push("sortOn").op(Op::CallMethod).op(Op::Pop);
         a.push(Reg{1}).push(0).op(Op::GetMember).push("n").op(Op::GetMember); tr(a);
     }, "1\n"},
    {"ArrayConstructorWithLength", [](Asm& a) {
         a.push({"x", 3, 1, "Array"}).op(Op::NewObject).op(Op::SetVariable);
         traceVar(a, "x");
     }, "undefined,undefined,undefined\n"},
};
INSTANTIATE_TEST_SUITE_P(Array, BuiltinsTest, ::testing::ValuesIn(kArray), caseName);

const BuiltinCase kString[] = {
    {"Methods", [](Asm& a) {
         a.push({"s", "Hello"}).op(Op::SetVariable);
         callMethod(a, "s", "charAt", {1}); tr(a);
         callMethod(a, "s", "charCodeAt", {0}); tr(a);
         callMethod(a, "s", "indexOf", {"l"}); tr(a);
         callMethod(a, "s", "lastIndexOf", {"l"}); tr(a);
         callMethod(a, "s", "substr", {-3, 2}); tr(a);
         callMethod(a, "s", "substring", {3, 1}); tr(a);
         callMethod(a, "s", "slice", {1, -1}); tr(a);
         callMethod(a, "s", "toUpperCase", {}); tr(a);
         callMethod(a, "s", "split", {"l"}); tr(a);
         a.push({"s"}).op(Op::GetVariable).push("length").op(Op::GetMember); tr(a);
     }, "e\n72\n2\n3\nll\nel\nell\nHELLO\nHe,,o\n5\n"},
    {"FromCharCode", [](Asm& a) {
         a.push({98, 97, 2, "String"}).op(Op::GetVariable).push("fromCharCode").op(Op::CallMethod); tr(a);
     }, "ab\n"},
    {"NonAsciiIndexing", [](Asm& a) {
         a.push({"s", "\xC3\xA9t\xC3\xA9"}).op(Op::SetVariable);
         callMethod(a, "s", "charAt", {2}); tr(a);
         callMethod(a, "s", "toUpperCase", {}); tr(a);
     }, "\xC3\xA9\n\xC3\x89T\xC3\x89\n"},
};
INSTANTIATE_TEST_SUITE_P(String, BuiltinsTest, ::testing::ValuesIn(kString), caseName);

const BuiltinCase kNumbers[] = {
    {"ToStringRadix", [](Asm& a) {
         a.push({"n", 255}).op(Op::SetVariable);
         callMethod(a, "n", "toString", {16}); tr(a);
         callMethod(a, "n", "toString", {2}); tr(a);
     }, "ff\n11111111\n"},
    {"Globals", [](Asm& a) {
         callFunction(a, "parseInt", {"0x1f"}); tr(a);
         callFunction(a, "parseFloat", {"3.5abc"}); tr(a);
         callFunction(a, "isNaN", {"x"}); tr(a);
         callFunction(a, "isFinite", {"1e400"}); tr(a);
         callFunction(a, "escape", {"a b\xC3\xA9"}); tr(a);
         callFunction(a, "unescape", {"%41%20b"}); tr(a);
     }, "31\n3.5\ntrue\nfalse\na%20b%C3%A9\nA b\n"},
    {"Math", [](Asm& a) {
         callMethod(a, "Math", "max", {3, 7}); tr(a);
         callMethod(a, "Math", "min", {3}); tr(a);
         callMethod(a, "Math", "round", {-2.5}); tr(a);
         callMethod(a, "Math", "pow", {2, 10}); tr(a);
         callMethod(a, "Math", "abs", {-4}); tr(a);
         a.push("Math").op(Op::GetVariable).push("PI").op(Op::GetMember); tr(a);
     }, "7\nNaN\n-2\n1024\n4\n3.14159265358979\n"},
    {"BooleanAndNumberWrappers", [](Asm& a) {
         a.push({"b", false, 1, "Boolean"}).op(Op::NewObject).op(Op::SetVariable);
         a.push("b").op(Op::GetVariable).op(Op::TypeOf); tr(a);
         a.push("b").op(Op::GetVariable).op(Op::Not); tr(a); // any object is true
         a.push({"n", 5, 1, "Number"}).op(Op::NewObject).op(Op::SetVariable);
         a.push("n").op(Op::GetVariable).push(1).op(Op::Add2); tr(a);
     }, "object\nfalse\n6\n"},
};
INSTANTIATE_TEST_SUITE_P(Numbers, BuiltinsTest, ::testing::ValuesIn(kNumbers), caseName);

const BuiltinCase kObject[] = {
    {"AddPropertyGetterSetter", [](Asm& a) {
         a.push({"o", 0}).op(Op::InitObject).op(Op::SetVariable);
         a.defineFunction("g", {}, [](Asm& b) { b.push("got").op(Op::Return); });
         a.defineFunction("s", {"v"}, [](Asm& b) { b.push({"set ", "v"}).op(Op::GetVariable).op(Op::Add2).op(Op::Trace); });
         a.push("s").op(Op::GetVariable).push("g").op(Op::GetVariable).push({"p", 3}).push("o").op(Op::GetVariable)
             .push("addProperty").op(Op::CallMethod); tr(a);
         a.push("o").op(Op::GetVariable).push({"p", 1}).op(Op::SetMember);
         a.push("o").op(Op::GetVariable).push("p").op(Op::GetMember); tr(a);
     }, "true\nset 1\ngot\n"},
    {"WatchChangesTheStoredValue", [](Asm& a) {
         a.push({"o", 0}).op(Op::InitObject).op(Op::SetVariable);
         a.defineFunction("w", {"name", "old", "nv"}, [](Asm& b) {
             b.push("nv").op(Op::GetVariable).push(10).op(Op::Multiply).op(Op::Return);
         });
         a.push("w").op(Op::GetVariable).push({"x", 2}).push("o").op(Op::GetVariable).push("watch").op(Op::CallMethod).op(Op::Pop);
         a.push("o").op(Op::GetVariable).push({"x", 4}).op(Op::SetMember);
         a.push("o").op(Op::GetVariable).push("x").op(Op::GetMember); tr(a);
     }, "40\n"},
    {"ASSetPropFlagsHidesAndProtects", [](Asm& a) {
         a.push({"o", "a", 1, "b", 2, 2}).op(Op::InitObject).op(Op::SetVariable);
         // hide a (1) and make b read-only (4)
         a.push({1, "a"}).push("o").op(Op::GetVariable).push({3, "ASSetPropFlags"}).op(Op::CallFunction).op(Op::Pop);
         a.push({4, "b"}).push("o").op(Op::GetVariable).push({3, "ASSetPropFlags"}).op(Op::CallFunction).op(Op::Pop);
         a.push("o").op(Op::GetVariable).push({"b", 9}).op(Op::SetMember);
         a.push("o").op(Op::GetVariable).op(Op::Enumerate2)
             .label("l").storeRegister(0).push(Null{}).op(Op::Equals2).ifTrue("d")
             .push(Reg{0}).op(Op::Trace).jump("l").label("d");
         a.push("o").op(Op::GetVariable).push("b").op(Op::GetMember); tr(a);
     }, "b\n2\n"},
    {"ErrorToString", [](Asm& a) {
         a.push({"oops", 1, "Error"}).op(Op::NewObject); tr(a);
     }, "oops\n"},
    {"Broadcaster", [](Asm& a) {
         a.push({"b", 0}).op(Op::InitObject).op(Op::SetVariable);
         a.push("b").op(Op::GetVariable).push({1, "AsBroadcaster"}).op(Op::GetVariable).push("initialize").op(Op::CallMethod).op(Op::Pop);
         a.push({"l", 0}).op(Op::InitObject).op(Op::SetVariable);
         a.push("l").op(Op::GetVariable).push("ping")
             .defineFunction("", {"v"}, [](Asm& b) { b.push({"ping ", "v"}).op(Op::GetVariable).op(Op::Add2).op(Op::Trace); })
             .op(Op::SetMember);
         a.push("l").op(Op::GetVariable).push({1, "b"}).op(Op::GetVariable).push("addListener").op(Op::CallMethod).op(Op::Pop);
         a.push({7, "ping", 2, "b"}).op(Op::GetVariable).push("broadcastMessage").op(Op::CallMethod).op(Op::Pop);
     }, "ping 7\n"},
};
INSTANTIATE_TEST_SUITE_P(Object, BuiltinsTest, ::testing::ValuesIn(kObject), caseName);

// new flash.geom.<cls>(args) into a variable (SWF 8 classes).
void newGeom(Asm& a, const char* var, const char* cls, std::vector<PushItem> args) {
    a.push(var);
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(args.size()))
        .push("flash").op(Op::GetVariable).push("geom").op(Op::GetMember).push(cls)
        .op(Op::NewMethod).op(Op::SetVariable);
}

const BuiltinCase kGeomAndXml[] = {
    {"PointArithmetic", [](Asm& a) {
         newGeom(a, "p", "Point", {3, 4});
         traceVar(a, "p");
         a.push("p").op(Op::GetVariable).push("length").op(Op::GetMember); tr(a);
         newGeom(a, "q", "Point", {1, "2"});
         a.push("q").op(Op::GetVariable).push({1, "p"}).op(Op::GetVariable).push("add").op(Op::CallMethod); tr(a);
     }, "(x=3, y=4)\n5\n(x=4, y=42)\n"},
    {"MatrixTransform", [](Asm& a) {
         newGeom(a, "m", "Matrix", {2, 0, 0, 2, 10, 20});
         newGeom(a, "p", "Point", {1, 1});
         a.push("p").op(Op::GetVariable).push({1, "m"}).op(Op::GetVariable).push("transformPoint").op(Op::CallMethod); tr(a);
         callMethod(a, "m", "invert", {}); a.op(Op::Pop);
         traceVar(a, "m");
     }, "(x=12, y=22)\n(a=0.5, b=0, c=0, d=0.5, tx=-5, ty=-10)\n"},
    {"XmlParseAndSerialize", [](Asm& a) {
         a.push({"x", "<?xml version=\"1.0\"?><a k=\"1\" j='&amp;'>t&lt;<b/><!-- c --></a>", 1, "XML"})
             .op(Op::NewObject).op(Op::SetVariable);
         traceVar(a, "x");
         a.push("x").op(Op::GetVariable).push("firstChild").op(Op::GetMember).push("childNodes").op(Op::GetMember)
             .push("length").op(Op::GetMember); tr(a);
         a.push("x").op(Op::GetVariable).push("status").op(Op::GetMember); tr(a);
     }, "<?xml version=\"1.0\"?><a k=\"1\" j=\"&amp;\">t&lt;<b /></a>\n2\n0\n"},
    {"XmlUnclosedTagStatus", [](Asm& a) {
         a.push({"x", "<a><b></a>", 1, "XML"}).op(Op::NewObject).op(Op::SetVariable);
         a.push("x").op(Op::GetVariable).push("status").op(Op::GetMember); tr(a);
         a.push({"y", "<a>", 1, "XML"}).op(Op::NewObject).op(Op::SetVariable);
         a.push("y").op(Op::GetVariable).push("status").op(Op::GetMember); tr(a);
     }, "-10\n-9\n"},
    {"XmlTreeEditing", [](Asm& a) {
         a.push({"x", "<r><a/><b/></r>", 1, "XML"}).op(Op::NewObject).op(Op::SetVariable);
         a.push("r").push("x").op(Op::GetVariable).push("firstChild").op(Op::GetMember).op(Op::SetVariable);
         // move <a> to the end, then remove <b>
         a.push("r").op(Op::GetVariable).push("firstChild").op(Op::GetMember).push(1);
         a.push("x").op(Op::GetVariable).push("appendChild").op(Op::CallMethod).op(Op::Pop);
         traceVar(a, "x");
         a.push(0).push("r").op(Op::GetVariable).push("firstChild").op(Op::GetMember).push("removeNode")
             .op(Op::CallMethod).op(Op::Pop);
         traceVar(a, "x");
     }, "<r><b /></r><a />\n<r /><a />\n"},
    {"LoadVarsToString", [](Asm& a) {
         a.push({"v", 0, "LoadVars"}).op(Op::NewObject).op(Op::SetVariable);
         a.push("v").op(Op::GetVariable).push({"k", "a b"}).op(Op::SetMember);
         a.push("v").op(Op::GetVariable).push({"l", "&"}).op(Op::SetMember);
         callMethod(a, "v", "toString", {}); tr(a);
     }, "l=%26&k=a%20b\n"},
};
INSTANTIATE_TEST_SUITE_P(GeomAndXml, BuiltinsTest, ::testing::ValuesIn(kGeomAndXml), caseName);

TEST(Date, UtcFieldsAndFormatting) {
    // Local time is the host's; these fields are UTC.
    Asm a;
    a.push({"d", 0, 0, 0, 12, 25, 11, 1999, 7, "Date"}).op(Op::GetVariable).push("UTC").op(Op::CallMethod);
    a.push({1, "Date"}).op(Op::NewObject).op(Op::SetVariable);
    callMethod(a, "d", "getUTCFullYear", {}); tr(a);
    callMethod(a, "d", "getUTCMonth", {}); tr(a);
    callMethod(a, "d", "getUTCDate", {}); tr(a);
    callMethod(a, "d", "getUTCDay", {}); tr(a);
    callMethod(a, "d", "getUTCHours", {}); tr(a);
    callMethod(a, "d", "setUTCMonth", {13}); tr(a);
    callMethod(a, "d", "getUTCFullYear", {}); tr(a);
    EXPECT_EQ(run(a), "1999\n11\n25\n6\n12\n951480000000\n2000\n");
}

TEST(Timers, IntervalsRunOnTheHostClock) {
    StubHost host(10);
    Asm a;
    a.push("n").push(0).op(Op::SetVariable);
    a.defineFunction("tick", {}, [](Asm& b) {
        b.push({"n", "n"}).op(Op::GetVariable).op(Op::Increment).op(Op::SetVariable);
        b.push("n").op(Op::GetVariable).op(Op::Trace);
    });
    a.push({"id", 100, "tick"}).op(Op::GetVariable).push({2, "setInterval"}).op(Op::CallFunction).op(Op::SetVariable);
    EXPECT_TRUE(host.vm().runScript(a.finish().data(), a.finish().size(), 10, &host.root()));
    for (int t = 50; t <= 350; t += 50) {
        host.clockMs = t;
        host.vm().runTimers(t);
    }
    EXPECT_EQ(host.output, "1\n2\n3\n");
    Asm clear;
    clear.push("id").op(Op::GetVariable).push({1, "clearInterval"}).op(Op::CallFunction);
    host.vm().runScript(clear.finish().data(), clear.finish().size(), 10, &host.root());
    host.vm().runTimers(1000);
    EXPECT_EQ(host.output, "1\n2\n3\n");
}

} // namespace
