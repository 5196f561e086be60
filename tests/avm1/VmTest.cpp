// Machine-level behaviour: limits on runaway scripts, the heap, display objects
// going away under script references, and malformed bytecode.
#include "TestUtil.h"

#include <gtest/gtest.h>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

bool runOn(StubHost& host, const Asm& a, int version = 10) {
    auto bytes = a.finish();
    return host.vm().runScript(bytes.data(), bytes.size(), version, &host.root());
}

TEST(Limits, InfiniteLoopIsStoppedAndTheNextScriptRuns) {
    StubHost host(10);
    host.vm().limits.maxActions = 100000;
    Asm loop;
    loop.label("top").trace("spin").jump("top");
    EXPECT_FALSE(runOn(host, loop));
    Asm next;
    next.trace("next");
    EXPECT_TRUE(runOn(host, next));
    EXPECT_EQ(host.output.substr(host.output.size() - 5), "next\n");
}

TEST(Limits, RecursionLimitFromScriptLimits) {
    StubHost host(10);
    host.vm().limits.maxRecursion = 5;
    Asm a;
    a.defineFunction("r", {}, [](Asm& b) { b.trace("in").push({0, "r"}).op(Op::CallFunction); });
    a.tryBlock([](Asm& t) { t.push({0, "r"}).op(Op::CallFunction); }, "e",
               [](Asm& c) { c.trace("caught"); }, nullptr);
    EXPECT_FALSE(runOn(host, a));
    // Four nested calls fit under the top-level script; the error cannot be caught.
    EXPECT_EQ(host.output, "in\nin\nin\nin\n");
}

TEST(Limits, SetterRecursionIsCutOffQuietly) {
    StubHost host(10);
    Asm a;
    a.push({"o", 0}).op(Op::InitObject).op(Op::SetVariable);
    a.defineFunction("g", {}, [](Asm&) {});
    a.defineFunction("s", {"v"}, [](Asm& b) {
        b.push("this").op(Op::GetVariable).push({"p", 1}).op(Op::SetMember);
    });
    a.push("s").op(Op::GetVariable).push("g").op(Op::GetVariable).push({"p", 3}).push("o").op(Op::GetVariable)
        .push("addProperty").op(Op::CallMethod).op(Op::Pop);
    a.push("o").op(Op::GetVariable).push({"p", 1}).op(Op::SetMember);
    a.trace("end");
    EXPECT_TRUE(runOn(host, a));
    EXPECT_EQ(host.output, "end\n");
}

TEST(Heap, UnreachableCyclesAreCollected) {
    StubHost host(10);
    const size_t before = host.vm().liveCells();
    Asm a;
    // Build 1000 pairs of objects pointing at each other, keep none.
    a.push({"i", 0}).op(Op::SetVariable);
    a.label("top").push("i").op(Op::GetVariable).push(1000).op(Op::Less2).op(Op::Not).ifTrue("end");
    a.push({"a", 0}).op(Op::InitObject).op(Op::SetVariable);
    a.push({"b", "peer"}).push("a").op(Op::GetVariable).push(1).op(Op::InitObject).op(Op::SetVariable);
    a.push("a").op(Op::GetVariable).push("peer").push("b").op(Op::GetVariable).op(Op::SetMember);
    a.push({"i", "i"}).op(Op::GetVariable).op(Op::Increment).op(Op::SetVariable).jump("top");
    a.label("end");
    a.push({"a", Undef{}}).op(Op::SetVariable).push({"b", Undef{}}).op(Op::SetVariable);
    ASSERT_TRUE(runOn(host, a));
    EXPECT_GT(host.vm().liveCells(), before + 2000);
    host.vm().collectGarbage();
    EXPECT_LT(host.vm().liveCells(), before + 50);
}

TEST(Heap, ReachableObjectsSurviveCollection) {
    StubHost host(10);
    Asm a;
    a.push({"keep", "v", "alive", 1}).op(Op::InitObject).op(Op::SetVariable);
    a.defineFunction("f", {}, [](Asm& b) { b.push("keep").op(Op::GetVariable).push("v").op(Op::GetMember).op(Op::Trace); });
    ASSERT_TRUE(runOn(host, a));
    host.vm().collectGarbage();
    Asm b;
    b.push({0, "f"}).op(Op::CallFunction);
    ASSERT_TRUE(runOn(host, b));
    EXPECT_EQ(host.output, "alive\n");
}

TEST(Display, ReferencesToRemovedClipsGoQuiet) {
    StubHost host(10);
    Asm a;
    a.push({"c", 5, "kid", 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod)
        .op(Op::SetVariable);
    a.push("c").op(Op::GetVariable); a.op(Op::Trace);
    a.push(0).push("c").op(Op::GetVariable).push("removeMovieClip").op(Op::CallMethod).op(Op::Pop);
    a.push("c").op(Op::GetVariable).push("_name").op(Op::GetMember).op(Op::Trace);
    a.push("kid").op(Op::GetVariable).op(Op::TypeOf).op(Op::Trace);
    ASSERT_TRUE(runOn(host, a));
    EXPECT_EQ(host.output, "_level0.kid\nundefined\nundefined\n");
}

TEST(Display, ClipPropertiesAndPaths) {
    StubHost host(10);
    Asm a;
    a.push({1, "k", 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
    a.push({"k", 0, 30}).op(Op::SetProperty);                       // setProperty("k", _x, 30)
    a.push({"k", 0}).op(Op::GetProperty).op(Op::Trace);
    a.push({"/k", 11}).op(Op::GetProperty).op(Op::Trace);           // _target
    a.push({"/k:v", 9}).op(Op::SetVariable);
    a.push("_root.k.v").op(Op::GetVariable).op(Op::Trace);
    ASSERT_TRUE(runOn(host, a));
    EXPECT_EQ(host.output, "30\n/k\n9\n");
}

TEST(Paths, DottedPathsTryEachScope) {
    // _global.a.b.c exists; the timeline's a.b is a string, so a.b.c comes from _global.
    StubHost host(10);
    Asm a;
    a.push("_global").op(Op::GetVariable).push({"a", "b", "c", "global c", 1}).op(Op::InitObject)
        .push(1).op(Op::InitObject).op(Op::SetMember);
    a.push({"a", "b", "timeline b", 1}).op(Op::InitObject).op(Op::SetVariable);
    a.push("a.b.c").op(Op::GetVariable).op(Op::Trace);
    a.push("a.b").op(Op::GetVariable).op(Op::Trace);
    ASSERT_TRUE(runOn(host, a));
    EXPECT_EQ(host.output, "global c\ntimeline b\n");
}

TEST(Display, TellTargetFallsBackToRootBeforeSwf7) {
    StubHost host(6);
    Asm a;
    a.push({1, "k", 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
    a.setTarget("k").push({"", 13}).op(Op::GetProperty).op(Op::Trace).setTarget("");
    a.setTarget("nowhere").push({"", 13}).op(Op::GetProperty).op(Op::Trace).setTarget("");
    ASSERT_TRUE(runOn(host, a, 6));
    EXPECT_EQ(host.output, "k\n\n");
}

TEST(Malformed, GarbageNeverCrashes) {
    // Deterministic pseudo-random byte soup; each must run to completion or stop.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes(64 + round % 200);
        for (auto& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        StubHost host(round % 2 ? 10 : 5);
        host.vm().limits.maxActions = 20000;
        host.vm().runScript(bytes.data(), bytes.size(), round % 2 ? 10 : 5, &host.root());
    }
    SUCCEED();
}

} // namespace
