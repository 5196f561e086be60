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

// A tellTarget to a clip that is not there leaves no timeline in every version: its
// properties read undefined (the root's would read "" and 0).
class TellTargetUnknown : public ::testing::TestWithParam<int> {};

TEST_P(TellTargetUnknown, PropertiesReadUndefined) {
    const int version = GetParam();
    StubHost host(version);
    Asm a;
    a.push({1, "k", 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
    a.setTarget("k").push({"", 13}).op(Op::GetProperty).op(Op::Trace).setTarget("");
    a.setTarget("nowhere").push({"", 13}).op(Op::GetProperty).op(Op::TypeOf).op(Op::Trace).setTarget("");
    a.setTarget("nowhere").push({"", 0}).op(Op::GetProperty).op(Op::TypeOf).op(Op::Trace).setTarget("");
    ASSERT_TRUE(runOn(host, a, version));
    EXPECT_EQ(host.output, "k\nundefined\nundefined\n");
}

INSTANTIATE_TEST_SUITE_P(Display, TellTargetUnknown, ::testing::Values(6, 7, 8, 10));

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

namespace {

// SWF 4 target paths: '/' and '..' only; no dot syntax, no _root or _parent names, no ':'
// between clips, and a level ("_levelN", the older "_flashN") only at the path's start,
// read up to its last digit.
struct Swf4PathCase {
    const char* path;
    const char* x; // GetProperty(path, _x) as SWF 4 traces it; "" when the path names no clip
};

class Swf4TargetPath : public ::testing::TestWithParam<Swf4PathCase> {};

TEST_P(Swf4TargetPath, NamesTheSameClipAsFlash4) {
    StubHost host(4);
    Asm setup; // a clip "a" at x = 2, made by a later-version script
    setup.push({1, "a", 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
    setup.push({"a", 0, 2}).op(Op::SetProperty);
    ASSERT_TRUE(runOn(host, setup, 6));
    Asm a;
    // Joined to a string, as SWF 4 movies print values: undefined becomes "".
    a.push({"x:", GetParam().path, 0}).op(Op::GetProperty).op(Op::StringAdd).op(Op::Trace);
    a.setTarget(GetParam().path).push({"x:", "", 0}).op(Op::GetProperty).op(Op::StringAdd).op(Op::Trace).setTarget("");
    ASSERT_TRUE(runOn(host, a, 4));
    const std::string x = GetParam().x;
    EXPECT_EQ(host.output, "x:" + x + "\nx:" + x + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Swf4TargetPath,
    ::testing::Values(Swf4PathCase{"/", "0"}, Swf4PathCase{"//", ""}, Swf4PathCase{"/a", "2"},
                      Swf4PathCase{"a/", "2"}, Swf4PathCase{"a/..", "0"}, Swf4PathCase{"a/..:", ""},
                      Swf4PathCase{"a/..:a", ""}, Swf4PathCase{"../a", ""}, Swf4PathCase{"a:x", ""},
                      Swf4PathCase{"_level0", "0"}, Swf4PathCase{"_level0/a", "2"},
                      Swf4PathCase{"_level0:v", "0"}, Swf4PathCase{"/_level0", ""},
                      Swf4PathCase{"_level0/_level0", ""}, Swf4PathCase{"_flash0/a", "2"},
                      Swf4PathCase{"_root", ""}, Swf4PathCase{"_root/a", ""}, Swf4PathCase{"a.b", ""}));

// Dots join variable paths from SWF 5; in SWF 4 "a.v" is one name, and ":v" names no timeline.
struct VariablePathCase {
    int version;
    const char* name;
    const char* expected;
};

class VariablePathByVersion : public ::testing::TestWithParam<VariablePathCase> {};

TEST_P(VariablePathByVersion, ReadsTheVariable) {
    StubHost host(GetParam().version);
    Asm setup;
    setup.push({1, "a", 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
    setup.push("a").op(Op::GetVariable).push({"v", "in a"}).op(Op::SetMember);
    setup.push({"rv", "on root"}).op(Op::SetVariable);
    ASSERT_TRUE(runOn(host, setup, 6));
    Asm a;
    a.push({"v:", GetParam().name}).op(Op::GetVariable).op(Op::StringAdd).op(Op::Trace);
    ASSERT_TRUE(runOn(host, a, GetParam().version));
    EXPECT_EQ(host.output, "v:" + std::string(GetParam().expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Paths, VariablePathByVersion,
                         ::testing::Values(VariablePathCase{4, "a.v", ""}, VariablePathCase{5, "a.v", "in a"},
                                           VariablePathCase{4, "a:v", "in a"}, VariablePathCase{4, "/a:v", "in a"},
                                           VariablePathCase{4, ":rv", ""}, VariablePathCase{4, "/:rv", "on root"},
                                           VariablePathCase{5, ":rv", "on root"}));

} // namespace

namespace {

// Clip references name clips by path: two same-named siblings compare equal (both ways of
// comparing) while each still answers for itself; differently named clips do not.
struct ClipEqualityCase {
    const char* secondName;
    const char* expected;
};

class ClipEquality : public ::testing::TestWithParam<ClipEqualityCase> {};

TEST_P(ClipEquality, ComparesByPath) {
    StubHost host(8);
    Asm a;
    a.push({1, "k", 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
    a.push({2, GetParam().secondName, 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
    a.push({"a", 1, 1}).push("this").op(Op::GetVariable).push("getInstanceAtDepth").op(Op::CallMethod).op(Op::SetVariable);
    a.push({"b", 2, 1}).push("this").op(Op::GetVariable).push("getInstanceAtDepth").op(Op::CallMethod).op(Op::SetVariable);
    a.push({"a", "b"}).op(Op::GetVariable).op(Op::StackSwap).op(Op::GetVariable).op(Op::Equals2).op(Op::Trace);
    a.push({"a", "b"}).op(Op::GetVariable).op(Op::StackSwap).op(Op::GetVariable).op(Op::StrictEquals).op(Op::Trace);
    a.push({0, "b"}).op(Op::GetVariable).push("getDepth").op(Op::CallMethod).op(Op::Trace);
    ASSERT_TRUE(runOn(host, a, 8));
    EXPECT_EQ(host.output, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Display, ClipEquality,
                         ::testing::Values(ClipEqualityCase{"k", "true\ntrue\n2\n"},
                                           ClipEqualityCase{"j", "false\nfalse\n2\n"}));

} // namespace

namespace {

// A script whose own clip is removed while it runs: its variables are read from the
// movie's root, and it reaches no timeline by a path any more (its parent and root are gone).
TEST(RemovedTimeline, VariablesComeFromTheRootAndPathsFindNothing) {
    StubHost host(8);
    Asm setup;
    setup.push({1, "k", 2}).push("this").op(Op::GetVariable).push("createEmptyMovieClip").op(Op::CallMethod).op(Op::Pop);
    setup.push({"foo", "root foo"}).op(Op::SetVariable);
    ASSERT_TRUE(runOn(host, setup, 8));
    DisplayObject* k = host.root().childByName("k", true);
    ASSERT_NE(k, nullptr);
    Asm a;
    a.push("/k").op(Op::RemoveSprite); // an action, not a call: the script goes on
    a.push("foo").op(Op::GetVariable).op(Op::Trace);
    a.setTarget("_root").push({"", 11}).op(Op::GetProperty).op(Op::TypeOf).op(Op::Trace).setTarget("");
    a.setTarget("/").push({"", 11}).op(Op::GetProperty).op(Op::TypeOf).op(Op::Trace).setTarget("");
    auto bytes = a.finish();
    ASSERT_TRUE(host.vm().runScript(bytes.data(), bytes.size(), 8, k));
    EXPECT_EQ(host.output, "root foo\nundefined\nundefined\n");
}

} // namespace
