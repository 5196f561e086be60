// Hostile scripts against the machine's limits: endless loops stopped by the time limit (the
// first error catchable, the second not), recursion through script calls and through native
// work (printing, comparing, sorting) ending in a stack overflow error instead of a crash,
// and strings that grow without end.
#include <gtest/gtest.h>

#include <functional>

#include "VmTestUtil.h"

namespace yx::avm2::test {
namespace {

constexpr const char* kTimeout =
    "ScriptTimeoutError: Error #1502: A script has executed for longer than the default timeout "
    "period of 15 seconds.";
constexpr const char* kOverflow = "StackOverflowError: Error #1023: Stack overflow occurred.";
constexpr const char* kOutOfMemory = "MemoryError: Error #1000: The system is out of memory.";

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A machine whose clock moves by `stepMs` at every reading, so a script "runs" for as long as
// it reads the clock, without waiting.
struct Machine {
    Vm vm;
    double clock = 0, stepMs = 1000;
    std::vector<double> asked;
    std::function<bool()> answer = [] { return true; };
    std::vector<std::string> stops;

    Machine() {
        vm.scriptClockMs = [this] { return clock += stepMs; };
        vm.abortSlowScript = [this] {
            asked.push_back(clock);
            return answer();
        };
        vm.scriptStopped = [this](std::string_view reason) { stops.emplace_back(reason); };
    }
    RunResult run(const std::vector<uint8_t>& abc) { return runAbc(abc, &vm); }
};

std::vector<uint8_t> endlessLoop() {
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope);
    const size_t top = c.size();
    c.op(ops::label).branch(ops::jump, top);
    return AbcBuilder::scriptOnly(b, c);
}

std::vector<uint8_t> traceText(const std::string& text) {
    AbcBuilder b;
    CodeBuilder c;
    const uint32_t trace = b.publicName("trace");
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, trace);
    c.op(ops::pushstring, b.string(text)).op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    return AbcBuilder::scriptOnly(b, c);
}

// ---- the time limit ----

struct TimeoutCase {
    const char* name;
    double limitMs;
};

class ScriptTime : public ::testing::TestWithParam<TimeoutCase> {};

// The question comes once the entry has run for its limit; the script ends with Flash
// Player's error and the embedder is told; the next entry runs normally.
TEST_P(ScriptTime, AnEndlessLoopIsStoppedAtItsLimit) {
    Machine m;
    m.vm.limits.timeoutMs = GetParam().limitMs;
    RunResult r = m.run(endlessLoop());
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(firstLine(r.trace), kTimeout);
    ASSERT_EQ(m.asked.size(), 1u);
    // The entry's first reading is at stepMs; the question follows the reading past the limit.
    EXPECT_GE(m.asked[0] - m.stepMs, GetParam().limitMs);
    EXPECT_LE(m.asked[0] - m.stepMs, GetParam().limitMs + m.stepMs);
    ASSERT_EQ(m.stops.size(), 1u);
    EXPECT_NE(m.stops[0].find("run slowly"), std::string::npos);
    EXPECT_EQ(m.run(traceText("after")).trace, "after\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, ScriptTime,
                         ::testing::Values(TimeoutCase{"default_15s", 15000},
                                           TimeoutCase{"script_limits_2s", 2000},
                                           TimeoutCase{"script_limits_60s", 60000}),
                         [](const auto& info) { return std::string(info.param.name); });

// "否" grants the script another full period; the question comes again after it.
TEST(ScriptTimeAnswer, NoLetsTheScriptRunAnotherPeriod) {
    Machine m;
    int questions = 0;
    m.answer = [&] { return ++questions > 1; };
    RunResult r = m.run(endlessLoop());
    EXPECT_EQ(firstLine(r.trace), kTimeout);
    ASSERT_EQ(m.asked.size(), 2u);
    EXPECT_GE(m.asked[1] - m.asked[0], 15000);
}

// try { for (;;) {} } catch (e) { trace("caught " + e.errorID); for (;;) {} }: the first error
// is the script's to catch; the second, a moment later, no handler sees.
TEST(ScriptTimeAnswer, TheSecondErrorCannotBeCaught) {
    AbcBuilder b;
    CodeBuilder c;
    const uint32_t trace = b.publicName("trace");
    c.op(ops::getlocal0).op(ops::pushscope);
    const size_t from = c.size();
    const size_t loop = c.size();
    c.op(ops::label).branch(ops::jump, loop);
    const size_t to = c.size();
    c.op(ops::returnvoid);
    const size_t handler = c.size();
    c.op(ops::setlocal1).op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, trace);
    c.op(ops::pushstring, b.string("caught ")).op(ops::getlocal1).op(ops::getproperty, b.publicName("errorID"));
    c.op(ops::add).op(ops::callpropvoid, trace, 1).branch(ops::jump, loop);
    const uint32_t init = b.method();
    b.body(init, 4, 2, 0, 2, c, {{uint32_t(from), uint32_t(to), uint32_t(handler), 0, 0}});
    b.script(init);
    Machine m;
    RunResult r = m.run(b.bytes());
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(count(r.trace, "caught 1502"), 1u) << r.trace;
    EXPECT_NE(r.trace.find(std::string("caught 1502\n") + kTimeout), std::string::npos) << r.trace;
    EXPECT_EQ(m.asked.size(), 1u);
    EXPECT_EQ(m.stops.size(), 1u);
}

// A fuzzing cap on backward branches ends the entry at once, however it handles errors.
TEST(ScriptTimeAnswer, TheBranchCapEndsTheEntryWithoutAQuestion) {
    Machine m;
    m.vm.limits.timeoutMs = 0;
    m.vm.branchBudget = 5000;
    RunResult r = m.run(endlessLoop());
    EXPECT_EQ(firstLine(r.trace), kTimeout);
    EXPECT_TRUE(m.asked.empty());
}

// ---- recursion ----

// function f() { n++; f(); } called from a handler that traces n once the stack overflows.
std::vector<uint8_t> recurseAndCount() {
    AbcBuilder b;
    const uint32_t trace = b.publicName("trace"), f = b.publicName("f"), n = b.publicName("n");
    const uint32_t fn = b.method();
    CodeBuilder fc;
    fc.op(ops::getlocal0).op(ops::getlocal0).op(ops::getproperty, n).op(ops::increment);
    fc.op(ops::setproperty, n).op(ops::findpropstrict, f).op(ops::callpropvoid, f, 0).op(ops::returnvoid);
    b.body(fn, 3, 1, 0, 1, fc);
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::getlocal0).op(ops::pushbyte).u8(0).op(ops::setproperty, n);
    const size_t from = c.size();
    c.op(ops::findpropstrict, f).op(ops::callpropvoid, f, 0);
    const size_t to = c.size();
    c.op(ops::returnvoid);
    const size_t handler = c.size();
    c.op(ops::setlocal1).op(ops::getlocal0).op(ops::pushscope).op(ops::findpropstrict, trace);
    c.op(ops::getlocal1).op(ops::callpropvoid, trace, 1);
    c.op(ops::findpropstrict, trace).op(ops::getlex, n).op(ops::callpropvoid, trace, 1).op(ops::returnvoid);
    const uint32_t init = b.method();
    b.body(init, 4, 2, 0, 2, c, {{uint32_t(from), uint32_t(to), uint32_t(handler), 0, 0}});
    b.script(init, {TraitSpec{f, 1, 0, fn}});
    return b.bytes();
}

struct DepthCase {
    const char* name;
    int maxRecursion;
};

class Recursion : public ::testing::TestWithParam<DepthCase> {};

// The script itself is the first level; every call of f one more.
TEST_P(Recursion, StopsAtTheMoviesLimitWithACatchableError) {
    Machine m;
    m.vm.limits.maxRecursion = GetParam().maxRecursion;
    RunResult r = m.run(recurseAndCount());
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(r.trace, std::string(kOverflow) + "\n" + std::to_string(GetParam().maxRecursion - 1) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, Recursion,
                         ::testing::Values(DepthCase{"default_256", 256}, DepthCase{"small_20", 20},
                                           DepthCase{"script_limits_1000", 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// However high a movie sets its limit, the native stack ends the recursion first.
TEST(RecursionNativeStack, AHugeLimitStillEndsInTheError) {
    Machine m;
    m.vm.limits.maxRecursion = 10'000'000;
    RunResult r = m.run(recurseAndCount());
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(firstLine(r.trace), kOverflow);
}

// Native work that calls back into scripts or into itself counts against the same depth.
struct NativeCase {
    const char* name;
    std::function<void(AbcBuilder&, CodeBuilder&)> body; // after getlocal0 pushscope
    int maxRecursion = 256;
};

class NativeRecursion : public ::testing::TestWithParam<NativeCase> {};

TEST_P(NativeRecursion, EndsInAStackOverflowErrorNotACrash) {
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope);
    GetParam().body(b, c);
    c.op(ops::returnvoid);
    Machine m;
    m.stepMs = 0; // building a deep array takes many steps, but no time
    m.vm.limits.maxRecursion = GetParam().maxRecursion;
    RunResult r = m.run(AbcBuilder::scriptOnly(b, c, 8, 4));
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(firstLine(r.trace), kOverflow) << r.trace.substr(0, 300);
    // The machine is fine afterwards.
    EXPECT_EQ(m.run(traceText("after")).trace, "after\n");
}

void traceLocal1(AbcBuilder& b, CodeBuilder& c) {
    const uint32_t trace = b.publicName("trace");
    c.op(ops::findpropstrict, trace).op(ops::getlocal1).op(ops::callpropvoid, trace, 1);
}

// a = []; for (i = 0; i < depth; i++) a = [a]; — built without recursion, printed with it.
void nestedArray(AbcBuilder& b, CodeBuilder& c, int32_t depth) {
    c.op(ops::newarray, 0).op(ops::setlocal1).op(ops::pushbyte).u8(0).op(ops::setlocal, 2);
    const size_t top = c.size();
    c.op(ops::label).op(ops::getlocal1).op(ops::newarray, 1).op(ops::setlocal1);
    c.op(ops::getlocal, 2).op(ops::increment).op(ops::convert_i).op(ops::setlocal, 2);
    c.op(ops::getlocal, 2).op(ops::pushint, b.intConst(depth)).branch(ops::iflt, top);
}

// An object whose valueOf compares the object itself: `this < 1`.
void selfComparingValueOf(AbcBuilder& b, CodeBuilder& c) {
    const uint32_t fn = b.method();
    CodeBuilder fc;
    fc.op(ops::getlocal0).op(ops::pushbyte).u8(1).op(ops::lessthan).op(ops::returnvalue);
    b.body(fn, 2, 1, 0, 1, fc);
    c.op(ops::newobject, 0).op(ops::dup).op(ops::newfunction, fn).op(ops::setproperty, b.publicName("valueOf"));
    c.op(ops::pushbyte).u8(1).op(ops::lessthan).op(ops::pop);
}

// arr.sort(cmp) where cmp sorts arr again with itself.
void reentrantSort(AbcBuilder& b, CodeBuilder& c) {
    const uint32_t arr = b.publicName("arr"), cmp = b.publicName("cmp"), sort = b.publicName("sort");
    const uint32_t fn = b.method(2);
    CodeBuilder fc;
    fc.op(ops::getlex, arr).op(ops::getlex, cmp).op(ops::callproperty, sort, 1).op(ops::pop);
    fc.op(ops::pushbyte).u8(0).op(ops::returnvalue);
    b.body(fn, 3, 3, 0, 1, fc);
    c.op(ops::getlocal0).op(ops::pushbyte).u8(2).op(ops::pushbyte).u8(1).op(ops::newarray, 2).op(ops::setproperty, arr);
    c.op(ops::getlocal0).op(ops::newfunction, fn).op(ops::setproperty, cmp);
    c.op(ops::getlex, arr).op(ops::getlex, cmp).op(ops::callpropvoid, sort, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, NativeRecursion,
    ::testing::Values(
        NativeCase{"array_containing_itself_traced",
                   [](AbcBuilder& b, CodeBuilder& c) {
                       c.op(ops::newarray, 0).op(ops::setlocal1);
                       c.op(ops::getlocal1).op(ops::getlocal1).op(ops::callpropvoid, b.publicName("push"), 1);
                       traceLocal1(b, c);
                   }},
        NativeCase{"array_containing_itself_joined",
                   [](AbcBuilder& b, CodeBuilder& c) {
                       c.op(ops::newarray, 0).op(ops::setlocal1);
                       c.op(ops::getlocal1).op(ops::getlocal1).op(ops::callpropvoid, b.publicName("push"), 1);
                       c.op(ops::getlocal1).op(ops::pushstring, b.string("-")).op(ops::callpropvoid, b.publicName("join"), 1);
                   }},
        NativeCase{"array_nested_300000_deep",
                   [](AbcBuilder& b, CodeBuilder& c) {
                       nestedArray(b, c, 300000);
                       traceLocal1(b, c);
                   }},
        NativeCase{"array_nested_300000_deep_with_a_huge_limit",
                   [](AbcBuilder& b, CodeBuilder& c) {
                       nestedArray(b, c, 300000);
                       c.op(ops::getlocal1).op(ops::convert_s).op(ops::pop);
                   },
                   65535},
        NativeCase{"value_of_comparing_its_own_object", selfComparingValueOf},
        NativeCase{"sort_comparator_sorting_again", reentrantSort}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- strings ----

// s = "0123456789"; for (;;) s = s + s;
std::vector<uint8_t> doublingString() {
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::pushstring, b.string("0123456789")).op(ops::setlocal1);
    const size_t top = c.size();
    c.op(ops::label).op(ops::getlocal1).op(ops::getlocal1).op(ops::add).op(ops::setlocal1).branch(ops::jump, top);
    return AbcBuilder::scriptOnly(b, c);
}

TEST(Strings, ADoublingStringEndsInAMemoryErrorAtTheLongestString) {
    Machine m;
    m.vm.limits.maxStringUnits = 1 << 20;
    RunResult r = m.run(doublingString());
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(firstLine(r.trace), kOutOfMemory);
    EXPECT_FALSE(m.vm.stopped());
    EXPECT_LE(m.vm.heap.textBytes(), uint64_t(4) << 20); // nothing longer was built
}

// s = ""; for (;;) s = s + <1000 characters>: each step's garbage stays until the script
// returns; past the strings' budget the movie is stopped, with every later script.
TEST(Strings, ConcatenatingForeverStopsTheMovieAtTheBudget) {
    AbcBuilder b;
    CodeBuilder c;
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::pushstring, b.string("")).op(ops::setlocal1);
    const size_t top = c.size();
    c.op(ops::label).op(ops::getlocal1).op(ops::pushstring, b.string(std::string(1000, 'x'))).op(ops::add);
    c.op(ops::setlocal1).branch(ops::jump, top);
    Machine m;
    m.vm.limits.stringHeapBytes = 8 << 20;
    int told = 0;
    m.vm.stringBudgetExceeded = [&] { ++told; };
    RunResult r = m.run(AbcBuilder::scriptOnly(b, c));
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(m.vm.stopped());
    EXPECT_LE(m.vm.heap.textBytes(), uint64_t(9) << 20);
    EXPECT_TRUE(m.stops.empty()); // the budget's own message, not the time limit's
    EXPECT_EQ(m.run(traceText("after")).trace, "");
}

// Joining builds no string longer than the longest allowed, whatever the array holds.
TEST(Strings, AJoinPastTheLongestStringIsRefusedBeforeItIsBuilt) {
    AbcBuilder b;
    CodeBuilder c;
    // a = [s, s, s ...] with s of 100000 characters, joined.
    c.op(ops::getlocal0).op(ops::pushscope).op(ops::pushstring, b.string(std::string(100000, 'y'))).op(ops::setlocal1);
    for (int i = 0; i < 20; ++i) c.op(ops::getlocal1);
    c.op(ops::newarray, 20).op(ops::callpropvoid, b.publicName("join"), 0).op(ops::returnvoid);
    Machine m;
    m.vm.limits.maxStringUnits = 1'000'000;
    RunResult r = m.run(AbcBuilder::scriptOnly(b, c, 24, 4));
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(firstLine(r.trace), kOutOfMemory);
}

} // namespace
} // namespace yx::avm2::test
