// Hostile scripts: native work done on a script's behalf that recurses without end, data
// nested far deeper than the thread's stack, and scripts that run past their time limit.
// Each must end with the player's answer (the script stopped, a reason given), never a
// crash or a hang.
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

bool runOn(StubHost& host, const Asm& a, int version = 10) {
    auto bytes = a.finish();
    return host.vm().runScript(bytes.data(), bytes.size(), version, &host.root());
}

// ---- small bytecode pieces ----

void getVar(Asm& a, const char* name) { a.push(name).op(Op::GetVariable); }

// name = [];
void newArray(Asm& a, const char* name) { a.push({name, 0}).op(Op::InitArray).op(Op::SetVariable); }

// obj.method(arg) with the result left on the stack.
void callWithVar(Asm& a, const char* obj, const char* method, const char* arg) {
    getVar(a, arg);
    a.push(1);
    getVar(a, obj);
    a.push(method).op(Op::CallMethod);
}

// name = {}; name.toString = String.prototype.toString (and valueOf too when asked).
void objectWithStringMethods(Asm& a, const char* name, bool valueOfToo) {
    a.push({name, 0}).op(Op::InitObject).op(Op::SetVariable);
    auto install = [&](const char* member) {
        getVar(a, name);
        a.push(member);
        getVar(a, "String");
        a.push("prototype").op(Op::GetMember).push("toString").op(Op::GetMember);
        a.op(Op::SetMember);
    };
    install("toString");
    if (valueOfToo) install("valueOf");
}

// d = []; repeat `levels` times: d = [d];
void nestArrays(Asm& a, int levels) {
    newArray(a, "d");
    a.push({"i", 0}).op(Op::SetVariable);
    a.label("nest");
    a.push("d");
    getVar(a, "d");
    a.push(1).op(Op::InitArray).op(Op::SetVariable);
    a.push("i");
    getVar(a, "i");
    a.op(Op::Increment).op(Op::SetVariable);
    getVar(a, "i");
    a.push(levels).op(Op::Less2).ifTrue("nest");
}

struct RecursionAttack {
    const char* name;
    std::function<void(Asm&)> build; // ends with the conversion that recurses
};

class NativeRecursion : public ::testing::TestWithParam<RecursionAttack> {};

// The conversion stops with the recursion limit's message, the rest of the script does not
// run, and neither does any later script of the movie.
TEST_P(NativeRecursion, StopsTheScriptsWithTheRecursionMessage) {
    StubHost host(10);
    Asm a;
    GetParam().build(a);
    a.trace("after");
    EXPECT_FALSE(runOn(host, a));
    EXPECT_EQ(host.output.find("after"), std::string::npos) << host.output;
    ASSERT_EQ(host.aborts.size(), 1u);
    EXPECT_EQ(host.aborts[0].rfind("256 levels of recursion were exceeded in one action list.", 0), 0u)
        << host.aborts[0];
    EXPECT_NE(host.aborts[0].find("Further execution of actions has been disabled in this movie."),
              std::string::npos);
    EXPECT_TRUE(host.vm().scriptsDisabled());

    Asm next;
    next.trace("next");
    EXPECT_FALSE(runOn(host, next));
    EXPECT_EQ(host.output.find("next"), std::string::npos);
}

void selfArray(Asm& a) {
    newArray(a, "a");
    callWithVar(a, "a", "push", "a");
    a.op(Op::Pop);
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, NativeRecursion,
    ::testing::Values(
        RecursionAttack{"trace_of_array_holding_itself",
                        [](Asm& a) {
                            selfArray(a);
                            getVar(a, "a");
                            a.op(Op::Trace);
                        }},
        RecursionAttack{"join_of_array_holding_itself",
                        [](Asm& a) {
                            selfArray(a);
                            a.push("-");
                            a.push(1);
                            getVar(a, "a");
                            a.push("join").op(Op::CallMethod).op(Op::Trace);
                        }},
        RecursionAttack{"String_of_array_holding_itself",
                        [](Asm& a) {
                            selfArray(a);
                            getVar(a, "a");
                            a.push({1, "String"}).op(Op::CallFunction).op(Op::Trace);
                        }},
        RecursionAttack{"string_concatenation_with_array_holding_itself",
                        [](Asm& a) {
                            selfArray(a);
                            a.push("x");
                            getVar(a, "a");
                            a.op(Op::StringAdd).op(Op::Trace);
                        }},
        RecursionAttack{"trace_of_object_with_String_toString",
                        [](Asm& a) {
                            objectWithStringMethods(a, "o", false);
                            getVar(a, "o");
                            a.op(Op::Trace);
                        }},
        RecursionAttack{"comparison_of_object_with_String_valueOf",
                        [](Asm& a) {
                            objectWithStringMethods(a, "o", true);
                            getVar(a, "o");
                            a.push(1).op(Op::Less2).op(Op::Trace);
                        }},
        RecursionAttack{"equality_of_object_with_String_valueOf",
                        [](Asm& a) {
                            objectWithStringMethods(a, "o", true);
                            getVar(a, "o");
                            a.push("x").op(Op::Equals2).op(Op::Trace);
                        }},
        RecursionAttack{"sort_comparator_sorting_again",
                        [](Asm& a) {
                            a.push({2, 1, 2}).op(Op::InitArray);
                            a.push("a").op(Op::StackSwap).op(Op::SetVariable);
                            a.defineFunction("cmp", {"x", "y"}, [](Asm& b) {
                                callWithVar(b, "a", "sort", "cmp");
                                b.op(Op::Pop).push(0).op(Op::Return);
                            });
                            callWithVar(a, "a", "sort", "cmp");
                            a.op(Op::Pop);
                        }},
        RecursionAttack{"array_nested_300000_levels_converted",
                        [](Asm& a) {
                            nestArrays(a, 300000);
                            getVar(a, "d");
                            a.op(Op::ToString).op(Op::Trace);
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// The movie may raise the limit (ScriptLimits takes up to 65535): the thread's stack then
// runs out first, and the script is stopped all the same instead of the program.
TEST(NativeRecursionLimit, ARaisedLimitStillEndsBeforeTheStackDoes) {
    StubHost host(10);
    host.vm().limits.maxRecursion = 65535;
    Asm a;
    nestArrays(a, 300000);
    getVar(a, "d");
    a.op(Op::Trace);
    a.trace("after");
    EXPECT_FALSE(runOn(host, a));
    ASSERT_EQ(host.aborts.size(), 1u);
    EXPECT_EQ(host.aborts[0].rfind("65535 levels of recursion were exceeded", 0), 0u) << host.aborts[0];
    EXPECT_EQ(host.output.find("after"), std::string::npos);
}

// Built-ins called from the deepest function still work; only further nesting counts as
// recursion.
TEST(NativeRecursionLimit, BuiltinsWorkAtTheDeepestLevel) {
    StubHost host(10);
    host.vm().limits.maxRecursion = 4;
    Asm a;
    // f(n): n > 1 ? f(n - 1) : trace(Math.max(n, 7) + [1, 2].join("+"))
    a.defineFunction("f", {"n"}, [](Asm& b) {
        getVar(b, "n");
        b.push(1).op(Op::Greater).op(Op::Not).ifTrue("leaf");
        getVar(b, "n");
        b.op(Op::Decrement).push({1, "f"}).op(Op::CallFunction).op(Op::Return);
        b.label("leaf");
        b.push(7);
        getVar(b, "n");
        b.push(2);
        getVar(b, "Math");
        b.push("max").op(Op::CallMethod);
        b.push("+").push(1).push({2, 1, 2}).op(Op::InitArray).push("join").op(Op::CallMethod);
        b.op(Op::Add2).op(Op::Trace);
    });
    a.push({3, 1, "f"}).op(Op::CallFunction).op(Op::Pop);
    a.trace("done");
    EXPECT_TRUE(runOn(host, a));
    EXPECT_EQ(host.output, "71+2\ndone\n");
    EXPECT_TRUE(host.aborts.empty());
}

// XML trees nested as deep print and copy in full: their walk keeps no native stack.
TEST(DeepData, XmlNested100000LevelsPrintsAndClones) {
    constexpr int kLevels = 100000; // far more than the thread's stack could take recursively
    StubHost host(10);
    host.vm().limits.timeoutMs = 0;
    Asm a;
    // x = new XMLNode(1, "a"); repeat: p = new XMLNode(1, "a"); p.appendChild(x); x = p;
    auto newNode = [](Asm& b, const char* name) {
        b.push(name).push({"a", 1, 2, "XMLNode"}).op(Op::NewObject).op(Op::SetVariable);
    };
    newNode(a, "x");
    a.push({"i", 0}).op(Op::SetVariable);
    a.label("nest");
    newNode(a, "p");
    callWithVar(a, "p", "appendChild", "x");
    a.op(Op::Pop);
    a.push("x");
    getVar(a, "p");
    a.op(Op::SetVariable);
    a.push("i");
    getVar(a, "i");
    a.op(Op::Increment).op(Op::SetVariable);
    getVar(a, "i");
    a.push(kLevels).op(Op::Less2).ifTrue("nest");
    // trace(x.toString().length); trace(x.cloneNode(true).toString().length);
    a.push(0);
    getVar(a, "x");
    a.push("toString").op(Op::CallMethod).push("length").op(Op::GetMember).op(Op::Trace);
    a.push(0).push(true).push(1);
    getVar(a, "x");
    a.push("cloneNode").op(Op::CallMethod).push("toString").op(Op::CallMethod);
    a.push("length").op(Op::GetMember).op(Op::Trace);
    EXPECT_TRUE(runOn(host, a));
    // Every node but the innermost prints "<a>" and "</a>"; the innermost "<a />".
    const std::string length = std::to_string(kLevels * 7 + 5);
    EXPECT_EQ(host.output, length + "\n" + length + "\n");
    EXPECT_TRUE(host.aborts.empty());
}

// ---- the script time limit ----

// while (true) { n++ }
Asm endlessLoop() {
    Asm a;
    a.push({"n", 0}).op(Op::SetVariable);
    a.label("top");
    a.push("n");
    getVar(a, "n");
    a.op(Op::Increment).op(Op::SetVariable).jump("top");
    return a;
}

struct SlowCase {
    const char* name;
    double timeoutMs;             // the movie's limit
    std::vector<bool> answers;    // the user's answers to the question
    int questions;                // questions asked before the script ends
};

class ScriptTimeLimit : public ::testing::TestWithParam<SlowCase> {};

// Each reading of the clock moves it by one second: the question comes after the limit's
// worth of readings, and the script stops when the user says so. Later scripts still run.
TEST_P(ScriptTimeLimit, AsksThenStopsTheScriptAndTheMovieGoesOn) {
    const SlowCase& c = GetParam();
    StubHost host(10);
    host.scriptClockStepMs = 1000;
    host.vm().limits.timeoutMs = c.timeoutMs;
    host.slowScriptAnswers = c.answers;
    EXPECT_FALSE(runOn(host, endlessLoop()));
    EXPECT_EQ(host.slowScriptQuestions, c.questions);
    ASSERT_EQ(host.aborts.size(), 1u);
    EXPECT_NE(host.aborts[0].find("run slowly"), std::string::npos) << host.aborts[0];
    EXPECT_FALSE(host.vm().scriptsDisabled());

    Asm next;
    next.trace("next");
    EXPECT_TRUE(runOn(host, next));
    EXPECT_EQ(host.output, "next\n");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ScriptTimeLimit,
    ::testing::Values(SlowCase{"default_15s_user_stops", 15000, {true}, 1},
                      SlowCase{"user_lets_it_run_twice", 15000, {false, false, true}, 3},
                      SlowCase{"movie_limit_of_1s", 1000, {}, 1},
                      SlowCase{"movie_limit_of_60s_then_stop", 60000, {false, true}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A script that finishes within its limit is never asked about, however many actions it
// takes; the limit starts again with each script.
TEST(ScriptTimeLimitQuiet, ScriptsWithinTheLimitRunToTheEnd) {
    StubHost host(10);
    host.scriptClockStepMs = 1000; // 10 readings in each run: 10 s, under the 15 s limit
    Asm a;
    a.push({"n", 0}).op(Op::SetVariable);
    a.label("top");
    a.push("n");
    getVar(a, "n");
    a.op(Op::Increment).op(Op::SetVariable);
    getVar(a, "n");
    a.push(1000).op(Op::Less2).ifTrue("top");
    getVar(a, "n");
    a.op(Op::Trace);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(runOn(host, a));
    EXPECT_EQ(host.output, "1000\n1000\n1000\n");
    EXPECT_EQ(host.slowScriptQuestions, 0);
}

} // namespace

namespace {

// ---- arrays claiming a billion elements ----

class HugeArray : public ::testing::TestWithParam<const char*> {};

// a = new Array(1e9); a.<method>(): the native walk over every element is refused before it
// starts (it would take minutes and gigabytes), and the script stops.
TEST_P(HugeArray, NativeWorkOverEveryElementIsRefused) {
    StubHost host(10);
    Asm a;
    a.push("a").push({1e9, 1, "Array"}).op(Op::NewObject).op(Op::SetVariable);
    a.push(0);
    getVar(a, "a");
    a.push(GetParam()).op(Op::CallMethod).op(Op::Pop);
    a.trace("after");
    EXPECT_FALSE(runOn(host, a));
    EXPECT_EQ(host.output, "");
    ASSERT_EQ(host.aborts.size(), 1u);
    EXPECT_NE(host.aborts[0].find("array"), std::string::npos) << host.aborts[0];
}

INSTANTIATE_TEST_SUITE_P(Methods, HugeArray,
                         ::testing::Values("join", "toString", "reverse", "shift", "unshift", "slice",
                                           "sort", "concat"));

} // namespace
