// Machine semantics the player had quirks for: watchpoints against getter/setter pairs,
// how deep accessors may nest, looping prototype chains, version-dependent built-ins.
#include "TestUtil.h"

#include <gtest/gtest.h>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

bool runOn(StubHost& host, const Asm& a, int version = 10) {
    auto bytes = a.finish();
    return host.vm().runScript(bytes.data(), bytes.size(), version, &host.root());
}

// obj.name = value with obj a global variable.
Asm& setMember(Asm& a, const char* obj, const char* name, PushItem value) {
    return a.push(obj).op(Op::GetVariable).push({name, value}).op(Op::SetMember);
}

Asm& traceMember(Asm& a, const char* obj, const char* name) {
    return a.push(obj).op(Op::GetVariable).push(name).op(Op::GetMember).op(Op::Trace);
}

// obj.method(args...) with the result dropped; the arguments are pushed by `args`.
Asm& callMethod(Asm& a, const char* obj, const char* method, int argc, const std::function<void(Asm&)>& args) {
    args(a);
    return a.push({argc, obj}).op(Op::GetVariable).push(method).op(Op::CallMethod).op(Op::Pop);
}

Asm& newObject(Asm& a, const char* name) { return a.push({name, 0}).op(Op::InitObject).op(Op::SetVariable); }

// count = count + 1
Asm& bump(Asm& a, const char* counter) {
    return a.push({counter, counter}).op(Op::GetVariable).push(1).op(Op::Add2).op(Op::SetVariable);
}

TEST(Watch, OldValueComesFromThePrototypeWithoutRunningItsGetter) {
    StubHost host(10);
    Asm a;
    newObject(a, "p");
    setMember(a, "p", "x", 3);
    a.defineFunction("g", {}, [](Asm& b) { b.trace("getter"); });
    a.defineFunction("s", {"v"}, [](Asm& b) {
        b.push("set ").push("v").op(Op::GetVariable).op(Op::Add2).op(Op::Trace);
    });
    callMethod(a, "p", "addProperty", 3, [](Asm& b) {
        b.push("s").op(Op::GetVariable).push("g").op(Op::GetVariable).push("x");
    });
    newObject(a, "o");
    a.push("o").op(Op::GetVariable).push({"__proto__", "p"}).op(Op::GetVariable).op(Op::SetMember);
    a.defineFunction("w", {"n", "old", "nv"}, [](Asm& b) {
        b.push("old ").push("old").op(Op::GetVariable).op(Op::Add2).op(Op::Trace);
        b.push("nv").op(Op::GetVariable).push(1).op(Op::Add2).op(Op::Return);
    });
    callMethod(a, "o", "watch", 2, [](Asm& b) { b.push("w").op(Op::GetVariable).push("x"); });
    setMember(a, "o", "x", 4);
    EXPECT_TRUE(runOn(host, a, 7));
    // The watcher sees the stored 3, then the inherited setter gets what it returned.
    EXPECT_EQ(host.output, "old 3\nset 5\n");
}

// A setter (or watcher) that writes its property again recurses; each property counts its
// own nesting and the 66th write skips it.
struct NestCase {
    const char* name;
    bool twoObjects; // the setter writes the other object's property (shared prototype pair)
    bool useWatch;
    int expectedCalls;
    const char* expectedFinal;
};

class AccessorNesting : public ::testing::TestWithParam<NestCase> {};

TEST_P(AccessorNesting, CallsAndStoredValue) {
    const NestCase& c = GetParam();
    StubHost host(10);
    Asm a;
    a.push({"calls", 0}).op(Op::SetVariable);
    newObject(a, "o1");
    newObject(a, "o2");
    a.push({"other", "o2"}).op(Op::GetVariable).op(Op::SetVariable);
    const bool two = c.twoObjects;
    auto body = [two](Asm& b) {
        bump(b, "calls");
        if (two) {
            // Write the other object: this == o1 ? o2 : o1
            b.push("this").op(Op::GetVariable).push("o1").op(Op::GetVariable).op(Op::Equals2).ifTrue("first");
            b.push("o1").op(Op::GetVariable).push({"prop", "inner"}).op(Op::SetMember).jump("done");
            b.label("first");
            b.push("o2").op(Op::GetVariable).push({"prop", "inner"}).op(Op::SetMember);
            b.label("done");
        } else {
            b.push("this").op(Op::GetVariable).push({"prop", "inner"}).op(Op::SetMember);
        }
        b.push("ret").op(Op::Return);
    };
    if (c.useWatch) {
        a.defineFunction("w", {"n", "old", "nv"}, body);
        callMethod(a, "o1", "watch", 2, [](Asm& b) { b.push("w").op(Op::GetVariable).push("prop"); });
        callMethod(a, "o2", "watch", 2, [](Asm& b) { b.push("w").op(Op::GetVariable).push("prop"); });
    } else {
        newObject(a, "p");
        a.defineFunction("s", {"v"}, body);
        a.defineFunction("g", {}, [](Asm& b) { b.push("gotten").op(Op::Return); });
        callMethod(a, "p", "addProperty", 3, [](Asm& b) {
            b.push("s").op(Op::GetVariable).push("g").op(Op::GetVariable).push("prop");
        });
        a.push("o1").op(Op::GetVariable).push({"__proto__", "p"}).op(Op::GetVariable).op(Op::SetMember);
        a.push("o2").op(Op::GetVariable).push({"__proto__", "p"}).op(Op::GetVariable).op(Op::SetMember);
    }
    setMember(a, "o1", "prop", "outer");
    a.push("calls").op(Op::GetVariable).op(Op::Trace);
    traceMember(a, "o1", "prop");
    EXPECT_TRUE(runOn(host, a, 7));
    EXPECT_EQ(host.output, std::to_string(c.expectedCalls) + "\n" + c.expectedFinal + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Semantics, AccessorNesting,
    ::testing::Values(
        // Inherited setter on one object: 65 runs; the getter still answers afterwards.
        NestCase{"SetterOneObject", false, false, 65, "gotten"},
        // Two receivers of one inherited pair share its count; the write too deep is
        // dropped rather than giving the object its own copy.
        NestCase{"SetterTwoObjects", true, false, 65, "gotten"},
        // Watchers belong to each object: the innermost write stores "inner", each level
        // above stores "ret".
        NestCase{"WatchOneObject", false, true, 65, "ret"},
        NestCase{"WatchTwoObjects", true, true, 130, "ret"}),
    [](const ::testing::TestParamInfo<NestCase>& i) { return std::string(i.param.name); });

TEST(Accessors, TooDeepGetterReadsTheStoredValueWrittenAfterTheSetter) {
    // The setter writes its own property (recursing); the stored value the outermost write
    // leaves is what a getter nested too deeply reads.
    StubHost host(10);
    Asm a;
    newObject(a, "o");
    a.defineFunction("s", {"v"}, [](Asm& b) {
        b.push("o").op(Op::GetVariable).push({"prop", "inner"}).op(Op::SetMember);
    });
    a.defineFunction("g", {}, [](Asm& b) {
        b.push("o").op(Op::GetVariable).push("prop").op(Op::GetMember).op(Op::Return);
    });
    callMethod(a, "o", "addProperty", 3, [](Asm& b) {
        b.push("s").op(Op::GetVariable).push("g").op(Op::GetVariable).push("prop");
    });
    setMember(a, "o", "prop", "outer");
    traceMember(a, "o", "prop");
    EXPECT_TRUE(runOn(host, a, 7));
    EXPECT_EQ(host.output, "outer\n");
}

TEST(Prototypes, LoopingChainStopsTheWholeScript) {
    StubHost host(10);
    Asm a;
    newObject(a, "o");
    a.push("o").op(Op::GetVariable).push({"__proto__", "o"}).op(Op::GetVariable).op(Op::SetMember);
    a.trace("before");
    // A name found on the object itself never walks the loop.
    setMember(a, "o", "own", 1);
    traceMember(a, "o", "own");
    a.tryBlock([](Asm& t) { traceMember(t, "o", "missing"); }, "e", [](Asm& c) { c.trace("caught"); },
               nullptr);
    a.trace("after");
    EXPECT_FALSE(runOn(host, a, 7));
    EXPECT_EQ(host.output, "before\n1\n");
    // The next script runs normally.
    Asm next;
    next.trace("next");
    EXPECT_TRUE(runOn(host, next, 7));
}

} // namespace

namespace {

// ASnative(200, i) reaches the Math functions by the player's numbering; an index with no
// function still converts two arguments and answers NaN.
struct AsNativeCase {
    int index;
    std::vector<double> args;
    const char* expected;
};

class AsNativeMath : public ::testing::TestWithParam<AsNativeCase> {};

TEST_P(AsNativeMath, CallsTheNumberedFunction) {
    const AsNativeCase& c = GetParam();
    StubHost host(10);
    Asm a;
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(c.args.size()));
    a.push({c.index, 200, 2, "ASnative"}).op(Op::CallFunction);
    a.push(Undef{}).op(Op::CallMethod).op(Op::Trace);
    EXPECT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, std::string(c.expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Semantics, AsNativeMath,
                         ::testing::Values(AsNativeCase{0, {-2}, "2"},          // abs
                                           AsNativeCase{1, {4, 3}, "3"},        // min
                                           AsNativeCase{2, {4, 3}, "4"},        // max
                                           AsNativeCase{5, {1, 0}, "1.5707963267949"}, // atan2
                                           AsNativeCase{10, {2.5}, "3"},        // round
                                           AsNativeCase{12, {-1.5}, "-2"},      // floor
                                           AsNativeCase{13, {1.2}, "2"},        // ceil
                                           AsNativeCase{17, {2, 10}, "1024"},   // pow
                                           AsNativeCase{50, {1, 2}, "NaN"}));

TEST(AsNative, UnknownIndexConvertsTwoArgumentsAndOtherFamiliesAreUndefined) {
    StubHost host(10);
    Asm a;
    // o = {valueOf: function() { trace("v" + this.n); return 1; }, n: ...}
    a.defineFunction("vo", {}, [](Asm& b) {
        b.push("v").push("this").op(Op::GetVariable).push("n").op(Op::GetMember).op(Op::Add2).op(Op::Trace);
        b.push(1).op(Op::Return);
    });
    for (int i = 1; i <= 3; ++i) {
        std::string name = "o" + std::to_string(i);
        a.push(name.c_str()).push({"valueOf", "vo"}).op(Op::GetVariable).push({"n", i, 2}).op(Op::InitObject);
        a.op(Op::SetVariable);
    }
    for (const char* f : {"random", "sqrt"}) {
        a.push("o3").op(Op::GetVariable).push("o2").op(Op::GetVariable).push("o1").op(Op::GetVariable);
        a.push({3, "Math"}).op(Op::GetVariable).push(f).op(Op::CallMethod).op(Op::Pop);
    }
    a.push({7, 1, 2, "ASnative"}).op(Op::CallFunction).op(Op::TypeOf).op(Op::Trace);
    EXPECT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, "v1\nv2\nv1\nv2\nundefined\n");
}

} // namespace

namespace {

// attachMovie of a symbol with a registered class: the clip has the class's prototype
// before the init object is copied, and the constructor runs last, with super() working.
TEST(RegisterClass, AttachMovieLinksCopiesInitThenConstructs) {
    StubHost host(10);
    host.library[1] = Character{DisplayKind::MovieClip, nullptr};
    host.exports["sym"] = 1;
    Asm a;
    a.defineFunction("Base", {}, [](Asm& b) { b.trace("base"); });
    a.defineFunction("C", {}, [](Asm& b) {
        b.push({0, "super"}).op(Op::CallFunction).op(Op::Pop);
        b.push("ctor ").push("this").op(Op::GetVariable).push("v").op(Op::GetMember).op(Op::Add2);
        b.op(Op::Trace);
    });
    // C extends Base; C.prototype.hello = "proto"
    a.push("C").op(Op::GetVariable).push("Base").op(Op::GetVariable).op(Op::Extends);
    a.push("C").op(Op::GetVariable).push("prototype").op(Op::GetMember).push({"hello", "proto"}).op(Op::SetMember);
    // Object.registerClass("sym", C)
    a.push("C").op(Op::GetVariable).push({"sym", 2, "Object"}).op(Op::GetVariable).push("registerClass");
    a.op(Op::CallMethod).op(Op::Pop);
    // m = attachMovie("sym", "m", 1, {v: "init"})
    a.push({"m", "v", "init", 1}).op(Op::InitObject).push({1, "m", "sym", 4, "attachMovie"}).op(Op::CallFunction);
    a.op(Op::SetVariable);
    traceMember(a, "m", "hello");
    a.push("m").op(Op::GetVariable).push("C").op(Op::GetVariable).op(Op::InstanceOf).op(Op::Trace);
    // Unregistering with null: the next clip is a plain movie clip.
    a.push({Null{}, "sym", 2, "Object"}).op(Op::GetVariable).push("registerClass").op(Op::CallMethod).op(Op::Pop);
    a.push({"n", 0, 2, "n", "sym", 3, "attachMovie"}).op(Op::CallFunction).op(Op::SetVariable);
    traceMember(a, "n", "hello");
    EXPECT_TRUE(runOn(host, a, 7));
    EXPECT_EQ(host.output, "base\nctor init\nproto\ntrue\nundefined\n");
}

TEST(RegisterClass, NamesFollowTheCaseRuleOfTheVersion) {
    for (int version : {6, 7}) {
        StubHost host(version);
        host.library[1] = Character{DisplayKind::MovieClip, nullptr};
        host.exports["Sym"] = 1;
        Asm a;
        a.defineFunction("C", {}, [](Asm& b) { b.trace("ctor"); });
        a.push("C").op(Op::GetVariable).push({"SYM", 2, "Object"}).op(Op::GetVariable).push("registerClass");
        a.op(Op::CallMethod).op(Op::Pop);
        a.push({"m", 1, "Sym", 3, "attachMovie"}).op(Op::CallFunction).op(Op::Pop);
        a.trace("end");
        EXPECT_TRUE(runOn(host, a, version));
        EXPECT_EQ(host.output, version < 7 ? "ctor\nend\n" : "end\n") << version;
    }
}

} // namespace

namespace {

TEST(Variables, DottedPathMissingAtTheEndTriesTheNextScope) {
    StubHost host(10);
    Asm a;
    // _global.a = {b: {c: "global"}}; a = {b: {}} on the timeline
    a.push("_global").op(Op::GetVariable).push({"a", "b", "c", "global", 1}).op(Op::InitObject);
    a.push(1).op(Op::InitObject).op(Op::SetMember);
    a.push({"a", "b", 0}).op(Op::InitObject).push(1).op(Op::InitObject).op(Op::SetVariable);
    a.push("a.b.c").op(Op::GetVariable).op(Op::Trace);
    // Present on the timeline: the timeline wins.
    a.push("a").op(Op::GetVariable).push("b").op(Op::GetMember).push({"c", "local"}).op(Op::SetMember);
    a.push("a.b.c").op(Op::GetVariable).op(Op::Trace);
    // Neither has it.
    a.push("a.b.zz").op(Op::GetVariable).op(Op::Trace);
    EXPECT_TRUE(runOn(host, a, 7));
    EXPECT_EQ(host.output, "global\nlocal\nundefined\n");
}

TEST(Variables, Delete2SplitsAtTheLastSeparatorAndWarnsOnPrimitiveTargets) {
    StubHost host(10);
    Asm a;
    // o = {c: {f: 1}, t: "str", n: null}
    a.push({"o", "c", "f", 1, 1}).op(Op::InitObject).push({"t", "str", "n", Null{}, 3}).op(Op::InitObject);
    a.op(Op::SetVariable);
    a.push("o:c.f").op(Op::Delete2).op(Op::Trace);
    a.push("o").op(Op::GetVariable).push("c").op(Op::GetMember).push("f").op(Op::GetMember).op(Op::Trace);
    a.push("o.t.y").op(Op::Delete2).op(Op::Trace);
    a.push("o.n.y").op(Op::Delete2).op(Op::Trace);
    EXPECT_TRUE(runOn(host, a, 7));
    EXPECT_EQ(host.output, "true\nundefined\n"
                           "Parameters of primitive types are no longer coerced into the required type - "
                           "Object.\nfalse\nfalse\n");
}

// ASSetPropFlags names: null is every property, undefined the name "undefined", a
// non-array object its string form.
struct PropFlagsCase {
    const char* name;
    std::function<void(Asm&)> names;
    const char* expected; // for..in over {a, b, undefined} after hiding the names
};

class PropFlagsNames : public ::testing::TestWithParam<PropFlagsCase> {};

TEST_P(PropFlagsNames, HidesTheNamedProperties) {
    StubHost host(10);
    Asm b;
    b.push({"o", "a", 1, "b", 2, "undefined", 3, 3}).op(Op::InitObject).op(Op::SetVariable);
    // ASSetPropFlags(o, names, 1, 0): arguments are pushed last to first.
    b.push({0, 1});
    GetParam().names(b);
    b.push("o").op(Op::GetVariable).push({4, "ASSetPropFlags"}).op(Op::CallFunction).op(Op::Pop);
    // The names for..in still sees.
    b.push("o").op(Op::GetVariable).op(Op::Enumerate2);
    b.label("loop").op(Op::PushDuplicate).push(Null{}).op(Op::Equals2).ifTrue("done");
    b.op(Op::Trace).jump("loop");
    b.label("done").op(Op::Pop);
    EXPECT_TRUE(runOn(host, b, 7));
    EXPECT_EQ(host.output, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Semantics, PropFlagsNames,
    ::testing::Values(
        PropFlagsCase{"Null", [](Asm& a) { a.push(Null{}); }, ""},
        PropFlagsCase{"Undefined", [](Asm& a) { a.push(Undef{}); }, "a\nb\n"},
        PropFlagsCase{"CommaString", [](Asm& a) { a.push("a,b"); }, "undefined\n"},
        PropFlagsCase{"ArrayOfNames", [](Asm& a) { a.push({"b", 1}).op(Op::InitArray); }, "a\nundefined\n"},
        // An object that is not an array is read through its toString.
        PropFlagsCase{"ObjectByString",
                      [](Asm& a) {
                          a.defineFunction("", {}, [](Asm& f) { f.push("a").op(Op::Return); });
                          a.push({"toString"}).op(Op::StackSwap).push(1).op(Op::InitObject);
                      },
                      "b\nundefined\n"}),
    [](const ::testing::TestParamInfo<PropFlagsCase>& i) { return std::string(i.param.name); });

} // namespace

namespace {

TEST(Functions, FunctionCalledWithoutNewReturnsItsArgument) {
    StubHost host(10);
    Asm a;
    a.push({5, 1, "Function"}).op(Op::CallFunction).op(Op::Trace);
    a.push({"x", "y", 2, "Function"}).op(Op::CallFunction).op(Op::Trace);
    // With no argument: an object with no prototype.
    a.push({0, "Function"}).op(Op::CallFunction).op(Op::PushDuplicate).op(Op::TypeOf).op(Op::Trace);
    a.push("__proto__").op(Op::GetMember).op(Op::TypeOf).op(Op::Trace);
    EXPECT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, "5\ny\nobject\nundefined\n");
}

TEST(Functions, AsNewTellsWhetherTheRunningFunctionWasCalledByNew) {
    StubHost host(10);
    Asm a;
    a.push({"asnew", 0, 2, 2, "ASnative"}).op(Op::CallFunction).op(Op::SetVariable);
    // f() { trace(asnew()); trace(asnew.call(null)); g(); } with g() { trace(asnew()); }
    a.defineFunction("g", {}, [](Asm& b) { b.push({0, "asnew"}).op(Op::CallFunction).op(Op::Trace); });
    a.defineFunction("f", {}, [](Asm& b) {
        b.push({0, "asnew"}).op(Op::CallFunction).op(Op::Trace);
        b.push({Null{}, 1, "asnew"}).op(Op::GetVariable).push("call").op(Op::CallMethod).op(Op::Trace);
        b.push({0, "g"}).op(Op::CallFunction).op(Op::Pop);
    });
    a.push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
    a.push({0, "f"}).op(Op::NewObject).op(Op::Pop);
    a.push({0, "asnew"}).op(Op::CallFunction).op(Op::Trace);
    EXPECT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, "false\nfalse\nfalse\ntrue\ntrue\nfalse\nfalse\n");
}

} // namespace

namespace {

// Before SWF 7 names match without case, the title-case digraphs included.
TEST(CaseFolding, DigraphsInAllThreeCasesMatchBeforeSwf7) {
    for (int version : {6, 7}) {
        StubHost host(version);
        Asm a;
        a.push({"o", 0}).op(Op::InitObject).op(Op::SetVariable);
        setMember(a, "o", "\u01C4x", 1); // DŽ
        traceMember(a, "o", "\u01C5x");  // Dž
        traceMember(a, "o", "\u01C6x");  // dž
        setMember(a, "o", "\u01F1", 2);  // DZ
        traceMember(a, "o", "\u01F2");   // Dz
        traceMember(a, "o", "\u01C7");   // LJ is another letter
        EXPECT_TRUE(runOn(host, a, version));
        EXPECT_EQ(host.output, version < 7 ? "1\n1\n2\nundefined\n" : "undefined\nundefined\nundefined\nundefined\n")
            << version;
    }
}

TEST(Super, AMovieClipAsPrototypeGivesSuperNothingToCall) {
    StubHost host(10);
    Asm a;
    // MovieClip.prototype.m = function() { trace("clip m") }
    a.push("MovieClip").op(Op::GetVariable).push("prototype").op(Op::GetMember).push("m");
    a.defineFunction("", {}, [](Asm& b) { b.trace("clip m"); });
    a.op(Op::SetMember);
    // o = {}; o.__proto__ = _root; o.m = function() { trace(super.m()); }
    newObject(a, "o");
    a.push("o").op(Op::GetVariable).push({"__proto__", "_root"}).op(Op::GetVariable).op(Op::SetMember);
    a.push("o").op(Op::GetVariable).push("m");
    a.defineFunction("", {}, [](Asm& b) {
        b.push({0, "super"}).op(Op::GetVariable).push("m").op(Op::CallMethod).op(Op::Trace);
    });
    a.op(Op::SetMember);
    a.push({0, "o"}).op(Op::GetVariable).push("m").op(Op::CallMethod).op(Op::Pop);
    EXPECT_TRUE(runOn(host, a, 7));
    EXPECT_EQ(host.output, "undefined\n");
}

} // namespace

namespace {

// String methods: positions wrap as 32-bit integers, and a call with no argument at all
// answers undefined where the player did.
struct StringCase {
    const char* call; // for the failure message
    std::vector<PushItem> args;
    const char* method;
    const char* expected;
};

class StringArgs : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringArgs, Result) {
    const StringCase& c = GetParam();
    StubHost host(10);
    Asm a;
    for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) a.push(*it);
    a.push({static_cast<int>(c.args.size()), "Hello test test"}).push(c.method).op(Op::CallMethod);
    a.op(Op::Trace);
    EXPECT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, std::string(c.expected) + "\n") << c.call;
}

INSTANTIATE_TEST_SUITE_P(
    Semantics, StringArgs,
    ::testing::Values(StringCase{"charAt(2^32+1)", {4294967297.0}, "charAt", "e"},
                      StringCase{"indexOf('test', 2^32+7)", {"test", 4294967303.0}, "indexOf", "11"},
                      StringCase{"indexOf()", {}, "indexOf", "undefined"},
                      StringCase{"lastIndexOf('test', undefined)", {"test", Undef{}}, "lastIndexOf", "11"},
                      StringCase{"lastIndexOf('test', null)", {"test", Null{}}, "lastIndexOf", "-1"},
                      StringCase{"lastIndexOf()", {}, "lastIndexOf", "undefined"},
                      StringCase{"slice(2^32, 2^32+2)", {4294967296.0, 4294967298.0}, "slice", "He"},
                      StringCase{"slice()", {}, "slice", "undefined"},
                      StringCase{"substr()", {}, "substr", "undefined"},
                      StringCase{"substring()", {}, "substring", "undefined"},
                      StringCase{"split(' ', -1)", {" ", -1}, "split", ""},
                      StringCase{"split(undefined, 0)", {Undef{}, 0}, "split", "Hello test test"},
                      StringCase{"split(' ', 2)", {" ", 2}, "split", "Hello,test"}));

} // namespace

namespace {

// "" + date: from SWF 6 a Date is converted by its toString; an object coming back is
// converted again as a whole, a missing toString gives undefined. SWF 5 asks valueOf.
struct DateAddCase {
    const char* name;
    int version;
    int toStringKind; // 0: returns "s", 1: returns {}, 2: not a function
    const char* expected;
};

class DateAdd : public ::testing::TestWithParam<DateAddCase> {};

TEST_P(DateAdd, Conversion) {
    const DateAddCase& c = GetParam();
    StubHost host(10);
    Asm a;
    a.push({"d", 0, "Date"}).op(Op::NewObject).op(Op::SetVariable);
    a.push("d").op(Op::GetVariable).push("valueOf");
    a.defineFunction("", {}, [](Asm& b) { b.trace("valueOf"); b.push("v").op(Op::Return); });
    a.op(Op::SetMember);
    a.push("d").op(Op::GetVariable).push("toString");
    if (c.toStringKind == 2) {
        a.push(Undef{});
    } else {
        const int kind = c.toStringKind;
        a.defineFunction("", {}, [kind](Asm& b) {
            b.trace("toString");
            if (kind == 0) b.push("s").op(Op::Return);
            else b.push(0).op(Op::InitObject).op(Op::Return);
        });
    }
    a.op(Op::SetMember);
    a.push({"", "d"}).op(Op::GetVariable).op(Op::Add2).op(Op::Trace);
    EXPECT_TRUE(runOn(host, a, c.version));
    EXPECT_EQ(host.output, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Semantics, DateAdd,
    ::testing::Values(DateAddCase{"Swf8String", 8, 0, "toString\ns\n"},
                      DateAddCase{"Swf8Object", 8, 1, "toString\ntoString\n[type Object]\n"},
                      DateAddCase{"Swf8Missing", 8, 2, "undefined\n"},
                      DateAddCase{"Swf5ValueOf", 5, 0, "valueOf\nv\n"}),
    [](const ::testing::TestParamInfo<DateAddCase>& i) { return std::string(i.param.name); });

TEST(Date, OneNumberIsKeptWholeAndMillisecondsAreWhole) {
    StubHost host(10);
    Asm b;
    b.push({"d", 5.5, 1, "Date"}).op(Op::NewObject).op(Op::SetVariable);
    b.push({0, "d"}).op(Op::GetVariable).push("getTime").op(Op::CallMethod).op(Op::Trace);
    b.push({0, "d"}).op(Op::GetVariable).push("getUTCMilliseconds").op(Op::CallMethod).op(Op::Trace);
    b.push({"d", 8640000000000001.0, 1, "Date"}).op(Op::NewObject).op(Op::SetVariable);
    b.push({0, "d"}).op(Op::GetVariable).push("getUTCMilliseconds").op(Op::CallMethod).op(Op::Trace);
    b.push({0, "d"}).op(Op::GetVariable).push("getUTCYear").op(Op::CallMethod).op(Op::Trace);
    b.push({"d", 0, 1, "Date"}).op(Op::NewObject).op(Op::SetVariable);
    b.push({0, "d"}).op(Op::GetVariable).push("getUTCYear").op(Op::CallMethod).op(Op::Trace);
    EXPECT_TRUE(runOn(host, b, 8));
    EXPECT_EQ(host.output, "5.5\n5\n1\n273860\n70\n");
}

} // namespace

namespace {

// SetProperty converts the value for the property even when the target does not exist:
// a number for numeric properties, text for _name, nothing for read-only texts.
TEST(TimelineOps, SetPropertyConvertsTheValueWithoutATarget) {
    StubHost host(10);
    Asm a;
    a.defineFunction("vo", {}, [](Asm& b) { b.trace("valueOf"); b.push(1).op(Op::Return); });
    a.defineFunction("ts", {}, [](Asm& b) { b.trace("toString"); b.push("s").op(Op::Return); });
    a.push({"o", "valueOf", "vo"}).op(Op::GetVariable).push({"toString", "ts"}).op(Op::GetVariable);
    a.push(2).op(Op::InitObject).op(Op::SetVariable);
    for (int index : {0, 13, 15}) {
        a.push({"nowhere", index, "o"}).op(Op::GetVariable).op(Op::SetProperty);
        a.trace("-");
    }
    EXPECT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, "valueOf\n-\ntoString\n-\n-\n");
}

TEST(TimelineOps, GotoFrame2ReadsAnObjectThroughToString) {
    StubHost host(10);
    Asm a;
    a.defineFunction("vo", {}, [](Asm& b) { b.trace("valueOf"); b.push(1).op(Op::Return); });
    a.defineFunction("ts", {}, [](Asm& b) { b.trace("toString"); b.push(1).op(Op::Return); });
    a.push({"o", "valueOf", "vo"}).op(Op::GetVariable).push({"toString", "ts"}).op(Op::GetVariable);
    a.push(2).op(Op::InitObject).op(Op::SetVariable);
    a.push("o").op(Op::GetVariable).gotoFrame2(false);
    EXPECT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, "toString\n");
}

} // namespace

namespace {

TEST(Super, NativeParentConstructorAnswersThis) {
    StubHost host(10);
    Asm a;
    // function A() { trace(super("x", "y")); trace(this.length); }  A extends Array
    a.defineFunction("A", {}, [](Asm& b) {
        b.push({"y", "x", 2, "super"}).op(Op::CallFunction).op(Op::Trace);
        b.push("this").op(Op::GetVariable).push("length").op(Op::GetMember).op(Op::Trace);
    });
    a.push("A").op(Op::GetVariable).push("Array").op(Op::GetVariable).op(Op::Extends);
    a.push({0, "A"}).op(Op::NewObject).op(Op::Pop);
    EXPECT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, "x,y\n2\n");
}

} // namespace

namespace {

TEST(SharedStack, FrameScriptsShareTheStackUntilTheFrameEnds) {
    StubHost host(10);
    Asm first;
    first.push("left over");
    Asm second;
    second.op(Op::Trace); // pops what the first script left
    second.push("again");
    // A function called by a script cannot reach below its own part of the stack.
    Asm third;
    third.defineFunction("f", {}, [](Asm& b) { b.op(Op::Trace); });
    third.push({0, "f"}).op(Op::CallFunction).op(Op::Pop);
    EXPECT_TRUE(runOn(host, first));
    EXPECT_TRUE(runOn(host, second));
    EXPECT_TRUE(runOn(host, third));
    host.vm().runTimers(0); // between frames
    Asm next;
    next.op(Op::Trace);
    EXPECT_TRUE(runOn(host, next));
    EXPECT_EQ(host.output, "left over\nundefined\nundefined\n");
}

} // namespace
