// Clips as scripts see them, on the real player: goto arguments, target paths, the Color
// class, blendMode, depth lookups, point conversion and scripts of removed clips.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Assembler.h"
#include "Fixtures.h"
#include "engine/avm1/bridge/Avm1Engine.h"

namespace yx::avm1::bridge {
namespace {

using namespace yx::format;
using yx::avm1::testing::Asm;
using yx::avm1::testing::Null;
using yx::avm1::testing::Undef;
using yx::avm1::testing::Op;
using yx::avm1::testing::PushItem;
using yx::player::testing::movie;
using yx::player::testing::place;
using yx::player::testing::rectShape;
using yx::player::testing::removeAt;
using yx::player::testing::sprite;
using yx::player::testing::TraceLog;

using Lines = std::vector<std::string>;

DoAction code(const Asm& a) { return DoAction{a.finish()}; }

struct Stage {
    Lines traces;
    player::Player p;
    explicit Stage(std::vector<uint8_t> file) {
        p.backends().setLog(std::make_unique<TraceLog>(traces));
        p.setScriptEngine(makeAvm1Engine(p));
        p.load(std::move(file));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) p.advanceFrame();
    }
};

PlaceObject named(int depth, uint16_t id, const std::string& name, int x = 0, int y = 0) {
    PlaceObject p = place(depth, id, x, y);
    p.name = name;
    return p;
}

// obj.method(args...) with its result left on the stack; `obj` is a variable or path.
Asm& callMethod(Asm& a, const std::string& obj, const std::string& method,
                const std::vector<PushItem>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(int(args.size())).push(obj).op(Op::GetVariable).push(method).op(Op::CallMethod);
    return a;
}

// trace(eval(path)).
Asm& traceVar(Asm& a, const std::string& path) {
    return a.push(path).op(Op::GetVariable).op(Op::Trace);
}

// Root frame 1 holds "mc": five frames, each stopping, "L" labelling frame 4.
std::vector<uint8_t> clipMovie(const Asm& script) {
    Asm stop;
    stop.op(Op::Stop);
    DefineSprite mc = sprite(2, {{code(stop)}, {}, {}, {FrameLabel{"L"}}, {}});
    return movie({mc}, {{named(1, 2, "mc"), code(script)}});
}

// ---- goto arguments ----

struct GotoCase {
    const char* what;
    PushItem frame;
    std::string expected; // mc._currentframe after going there from frame 2
};
void PrintTo(const GotoCase& c, std::ostream* os) { *os << c.what; }

class GotoMethod : public ::testing::TestWithParam<GotoCase> {};

TEST_P(GotoMethod, LandsOnTheFrameFlashPlayerPicks) {
    const GotoCase& c = GetParam();
    Asm a;
    callMethod(a, "mc", "gotoAndStop", {2}).op(Op::Pop);
    callMethod(a, "mc", "gotoAndStop", {c.frame}).op(Op::Pop);
    a.push("mc").op(Op::GetVariable).push("_currentframe").op(Op::GetMember).op(Op::Trace);
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, Lines{c.expected}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, GotoMethod,
    ::testing::Values(GotoCase{"a frame", 4, "4"}, GotoCase{"past the end", 999, "5"},
                      GotoCase{"frame 0 is ignored", 0, "2"},
                      GotoCase{"negative is ignored", -3, "2"},
                      GotoCase{"wraps at 2^32", 4294967300.0, "4"},
                      GotoCase{"-2^31 wraps to the top", -2147483648.0, "5"},
                      GotoCase{"fraction truncates", 3.9, "3"},
                      GotoCase{"NaN is ignored", std::nan(""), "2"},
                      GotoCase{"numeric text", "3", "3"}, GotoCase{"label", "L", "4"},
                      GotoCase{"label in any case", "l", "4"},
                      GotoCase{"unknown label", "nowhere", "2"},
                      GotoCase{"null names no frame", Null{}, "2"}));

class GotoAction : public ::testing::TestWithParam<GotoCase> {};

TEST_P(GotoAction, TakesTheFrameAsTextWithAPath) {
    // GotoFrame2 on the root timeline, with mc the target of the paths.
    const GotoCase& c = GetParam();
    Asm a;
    callMethod(a, "mc", "gotoAndStop", {2}).op(Op::Pop);
    a.setTarget("mc").push(c.frame).gotoFrame2(false).setTarget("");
    a.push("mc").op(Op::GetVariable).push("_currentframe").op(Op::GetMember).op(Op::Trace);
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, Lines{c.expected}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, GotoAction,
    ::testing::Values(GotoCase{"a number", 3, "3"}, GotoCase{"wraps at 2^32", 4294967297.0, "1"},
                      GotoCase{"frame 0 is ignored", 0, "2"},
                      GotoCase{"a fraction reads as a path \"4\"", 4.5, "2"},
                      GotoCase{"label", "L", "4"},
                      GotoCase{"absolute path and frame", "/mc:5", "5"},
                      GotoCase{"dotted path and frame", "_root.mc.3", "3"},
                      GotoCase{"path to nothing", "/nothing:3", "2"}));

TEST(Clips, GotoSceneBiasAppliesToLabelsToo) {
    Asm a;
    callMethod(a, "mc", "gotoAndStop", {1}).op(Op::Pop);
    // GotoFrame2 with a scene bias of 1, play off (the assembler has no bias form).
    a.setTarget("mc").push("L").raw({0x9F, 0x03, 0x00, 0x02, 0x01, 0x00}).setTarget("");
    a.push("mc").op(Op::GetVariable).push("_currentframe").op(Op::GetMember).op(Op::Trace);
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, Lines{"5"});
}

TEST(Clips, TimelineActionsInAFunctionAddressTheClipItWasDefinedOn) {
    // mc.run = function () { gotoAndStop(3); } defined on the root, called as mc's method.
    Asm a;
    a.push("mc").op(Op::GetVariable).push("run");
    a.defineFunction("", {}, [](Asm& f) { f.push(3).gotoFrame2(false); });
    a.op(Op::SetMember);
    callMethod(a, "mc", "run", {}).op(Op::Pop);
    traceVar(a, "_root._currentframe");
    traceVar(a, "mc._currentframe");
    Stage s(movie({sprite(2, {{code(Asm().op(Op::Stop))}, {}, {}})}, {{named(1, 2, "mc"), code(a)}, {}, {}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"3", "1"}));
}

// ---- target paths ----

struct PathCase {
    const char* path;
    std::string target; // _target after tellTarget(path), "undefined" when it fails
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class TellTargetPath : public ::testing::TestWithParam<PathCase> {};

// Root holds a (sprite 3), which holds b (sprite 4).
std::vector<uint8_t> pathMovie(const Asm& script) {
    DefineSprite b = sprite(4, {{}});
    DefineSprite a = sprite(3, {{named(1, 4, "b")}});
    return movie({b, a}, {{named(1, 3, "a"), code(script)}});
}

TEST_P(TellTargetPath, ResolvesAsFlashPlayerDoes) {
    const PathCase& c = GetParam();
    Asm a;
    a.push(c.path).op(Op::SetTarget2);
    a.push({"", 11}).op(Op::GetProperty).op(Op::Trace);
    a.setTarget("");
    Stage s(pathMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, Lines{c.target}) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, TellTargetPath,
    ::testing::Values(PathCase{"a", "/a"}, PathCase{"a.b", "/a/b"}, PathCase{"a:b", "/a/b"},
                      PathCase{"a/b", "/a/b"}, PathCase{"/a/b", "/a/b"},
                      PathCase{"::a", "/a"}, PathCase{"a:b:", "/a/b"},
                      PathCase{"a:b::", "undefined"}, PathCase{"a/b/..", "/a"},
                      PathCase{"a/b/../b", "/a/b"}, PathCase{"_root/a/b/_parent", "/a"},
                      PathCase{"a.b/..", "/a"},
                      // After a slash a dot belongs to the name, except after _root etc.
                      PathCase{"/a.b", "undefined"}, PathCase{"a/b.", "undefined"},
                      PathCase{"a/_root.a", "/a"}, PathCase{"a...b", "undefined"},
                      PathCase{"nothing", "undefined"}, PathCase{"_level0:a", "/a"}));

struct VarCase {
    const char* path;
    std::string value;
};
void PrintTo(const VarCase& c, std::ostream* os) { *os << c.path; }

class VariablePath : public ::testing::TestWithParam<VarCase> {};

TEST_P(VariablePath, SplitsAtTheLastColonOrDot) {
    const VarCase& c = GetParam();
    Asm a;
    a.push({"a.v", "in a"}).op(Op::SetVariable);
    a.push({"a.b.v", "in b"}).op(Op::SetVariable);
    traceVar(a, c.path);
    Stage s(pathMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, Lines{c.value}) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, VariablePath,
    ::testing::Values(VarCase{"a.b.v", "in b"}, VarCase{"a/b:v", "in b"},
                      VarCase{"a:b.v", "in b"}, VarCase{"/a:v", "in a"},
                      VarCase{"a/b/../b:v", "in b"}, VarCase{"a.b", "_level0.a.b"},
                      // The last dot is that of "..": the name after it is "/b".
                      VarCase{"a/b/../b", "undefined"}, VarCase{"a/b", "_level0.a.b"}));

TEST(Clips, AVariableNamedLikeAChildDoesNotHideItFromPaths) {
    Asm a;
    a.push({"a", "text"}).op(Op::SetVariable);
    a.push({"a.b.v", "in b"}).op(Op::SetVariable);
    traceVar(a, "a");
    traceVar(a, "a.b.v");
    Stage s(pathMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"text", "in b"}));
}

// ---- Color ----

struct ColorCase {
    const char* what;
    std::vector<std::pair<std::string, PushItem>> fields;
    std::string expected; // ra ga ba aa rb gb bb ab after setTransform
};
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.what; }

class ColorTransformCase : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorTransformCase, KeepsValuesAsThePlayerStoresThem) {
    const ColorCase& c = GetParam();
    Asm a;
    a.push({"c", "mc", 1, "Color"}).op(Op::NewObject).op(Op::SetVariable);
    a.push({"o", 0}).op(Op::InitObject).op(Op::SetVariable);
    // An inherited field is not the object's own and is ignored.
    a.push("Object").op(Op::GetVariable).push("prototype").op(Op::GetMember);
    a.push({"ab", 99}).op(Op::SetMember);
    for (const auto& [name, v] : c.fields) {
        a.push("o").op(Op::GetVariable).push(name).push(v).op(Op::SetMember);
    }
    a.push("o").op(Op::GetVariable);
    a.push(1).push("c").op(Op::GetVariable).push("setTransform").op(Op::CallMethod).op(Op::Pop);
    a.push("t");
    a.push(0).push("c").op(Op::GetVariable).push("getTransform").op(Op::CallMethod);
    a.op(Op::SetVariable);
    a.push("");
    for (const char* f : {"ra", "ga", "ba", "aa", "rb", "gb", "bb", "ab"}) {
        a.push("t").op(Op::GetVariable).push(f).op(Op::GetMember).op(Op::Add2);
        a.push(" ").op(Op::Add2);
    }
    a.op(Op::Trace);
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, Lines{c.expected}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ColorTransformCase,
    ::testing::Values(
        ColorCase{"nothing set", {}, "100 100 100 100 0 0 0 0 "},
        ColorCase{"plain values", {{"ra", 50}, {"gb", -20}, {"aa", 25}},
                  "50 100 100 25 0 -20 0 0 "},
        ColorCase{"8.8 multipliers truncate", {{"ra", 1}}, "0.78125 100 100 100 0 0 0 0 "},
        ColorCase{"odd values", {{"ga", std::nan("")}, {"ba", "0x10"}, {"rb", true}},
                  "100 0 15.625 100 1 0 0 0 "},
        ColorCase{"16-bit wrap", {{"ra", 12800}, {"rb", 65546}, {"gb", -32832}},
                  "-12800 100 100 100 10 32704 0 0 "}));

TEST(Clips, ColorSetRgbKeepsAlphaAndGetRgbPacksTheOffsets) {
    Asm a;
    a.push({"c", "mc", 1, "Color"}).op(Op::NewObject).op(Op::SetVariable);
    callMethod(a, "c", "setRGB", {0x123456}).op(Op::Pop);
    callMethod(a, "c", "getRGB", {}).op(Op::Trace);
    a.push("mc").op(Op::GetVariable).push("_alpha").op(Op::GetMember).op(Op::Trace);
    // A Color whose target is gone answers undefined.
    a.push({"d", "nothing", 1, "Color"}).op(Op::NewObject).op(Op::SetVariable);
    callMethod(a, "d", "getRGB", {}).op(Op::Trace);
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"1193046", "100", "undefined"}));
    const player::DisplayObject* mc = s.p.root()->childAtDepth(1);
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(mc->colorTransform().rMul, 0);
    EXPECT_EQ(mc->colorTransform().gAdd, 0x34);
}

// ---- Flash 8 properties ----

struct BlendCase {
    PushItem value;
    std::string expected; // after first setting "invert"
};
void PrintTo(const BlendCase& c, std::ostream* os) { *os << "to " << c.expected; }

class BlendModeCase : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendModeCase, AcceptsNamesAndNumbersOnly) {
    Asm a;
    a.push("mc").op(Op::GetVariable).push({"blendMode", "invert"}).op(Op::SetMember);
    a.push("mc").op(Op::GetVariable).push("blendMode").push(GetParam().value).op(Op::SetMember);
    traceVar(a, "mc.blendMode");
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, Lines{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(Clips, BlendModeCase,
                         ::testing::Values(BlendCase{"layer", "layer"}, BlendCase{"LAYER", "invert"},
                                           BlendCase{3, "multiply"}, BlendCase{259, "multiply"},
                                           BlendCase{3.5, "multiply"}, BlendCase{-1, "invert"},
                                           BlendCase{0, "invert"}, BlendCase{Null{}, "normal"},
                                           BlendCase{true, "invert"}));

TEST(Clips, DefaultsOfTheFlash8Properties) {
    Asm a;
    for (const char* p : {"mc.blendMode", "mc.cacheAsBitmap", "mc.enabled", "mc.useHandCursor",
                          "mc.filters.length"})
        traceVar(a, p);
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"normal", "false", "true", "true", "0"}));
}

// mc.<prop> = value, the value already on the stack below.
Asm& setClipProp(Asm& a, const char* prop, const std::function<void(Asm&)>& value) {
    a.push("mc").op(Op::GetVariable).push(prop);
    value(a);
    return a.op(Op::SetMember);
}

TEST(Clips, ScrollRectReadsAsANewRectangleOrUndefined) {
    Asm a;
    traceVar(a, "mc.scrollRect");
    setClipProp(a, "scrollRect", [](Asm& a) {
        a.push({40, 30, 2, 1, 4, "flash"}).op(Op::GetVariable).push("geom").op(Op::GetMember);
        a.push("Rectangle").op(Op::NewMethod);
    });
    traceVar(a, "mc.scrollRect");
    // Each read is a copy: changing it leaves the clip's rectangle as it was.
    a.push("mc").op(Op::GetVariable).push("scrollRect").op(Op::GetMember).push({"x", 99});
    a.op(Op::SetMember);
    a.push("mc.scrollRect").op(Op::GetVariable).push("mc.scrollRect").op(Op::GetVariable);
    a.op(Op::StrictEquals).op(Op::Trace);
    traceVar(a, "mc.scrollRect.x");
    // Any object with the four fields will do; null removes the rectangle.
    setClipProp(a, "scrollRect", [](Asm& a) {
        a.push({"x", 5, "y", 6, "width", 7.5, "height", 8, 4}).op(Op::InitObject);
    });
    traceVar(a, "mc.scrollRect");
    setClipProp(a, "scrollRect", [](Asm& a) { a.push(Null{}); });
    traceVar(a, "mc.scrollRect");
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"undefined", "(x=1, y=2, w=30, h=40)", "false", "1",
                               "(x=5, y=6, w=7.5, h=8)", "undefined"}));
}

TEST(Clips, OpaqueBackgroundIsAColourOrUndefined) {
    Asm a;
    traceVar(a, "mc.opaqueBackground");
    setClipProp(a, "opaqueBackground", [](Asm& a) { a.push(0xFF8000); });
    traceVar(a, "mc.opaqueBackground");
    setClipProp(a, "opaqueBackground", [](Asm& a) { a.push(Undef{}); });
    traceVar(a, "mc.opaqueBackground");
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"undefined", "16744448", "undefined"}));
}

// ---- depths, points, removed clips ----

TEST(Clips, InstanceAtADepthHoldingAShapeIsItsClip) {
    Asm a;
    for (int depth : {-16383, -16382, 5}) {
        callMethod(a, "_root", "getInstanceAtDepth", {depth}).op(Op::Trace);
    }
    Stage s(movie({rectShape(1, 0, 0, 10, 10, {0, 0, 255}), sprite(2, {{}})},
                  {{place(1, 1), named(2, 2, "mc"), code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"_level0", "_level0.mc", "undefined"}));
}

TEST(Clips, LocalToGlobalConvertsOnlyPointsOfOwnNumbers) {
    Asm a;
    auto convert = [&](const std::vector<std::pair<std::string, PushItem>>& fields) {
        a.push({"p", 0}).op(Op::InitObject).op(Op::SetVariable);
        for (const auto& [name, v] : fields)
            a.push("p").op(Op::GetVariable).push(name).push(v).op(Op::SetMember);
        a.push("p").op(Op::GetVariable);
        a.push(1).push("mc").op(Op::GetVariable).push("localToGlobal").op(Op::CallMethod);
        a.op(Op::Pop);
        a.push("p").op(Op::GetVariable).push("x").op(Op::GetMember);
        a.push(",").op(Op::Add2);
        a.push("p").op(Op::GetVariable).push("y").op(Op::GetMember).op(Op::Add2).op(Op::Trace);
    };
    convert({{"x", 1}, {"y", 2}});
    convert({{"x", 1}, {"y", "2"}});
    convert({{"x", 1}});
    convert({{"x", 0.123}, {"y", 0}});
    Stage s(movie({sprite(2, {{}})}, {{named(1, 2, "mc", 10, 20), code(a)}}));
    s.frames(1);
    // Results come in whole twips.
    EXPECT_EQ(s.traces, (Lines{"11,22", "1,2", "1,undefined", "10.1,20"}));
}

TEST(Clips, AScriptStopsAtItsNextCallOnceItsClipIsRemoved) {
    // kid's frame script sends the root to frame 2, which removes kid: the rest of kid's
    // script does not run, while the root's own script goes on.
    Asm kid;
    kid.trace("kid before");
    callMethod(kid, "_parent", "gotoAndStop", {2}).op(Op::Pop);
    kid.trace("kid after");
    Asm root;
    root.op(Op::Stop);
    Stage s(movie({sprite(2, {{code(kid)}})},
                  {{named(1, 2, "kid"), code(root)}, {removeAt(1), code(Asm().trace("root 2"))}}));
    s.frames(2);
    EXPECT_EQ(s.traces, (Lines{"kid before", "root 2"}));
}

TEST(Clips, ARemovedClipsScriptRunsOnUntilItsNextCallOrNew) {
    // tellTarget("_root") { nextFrame(); } removes kid without a call: the script goes on
    // to its next `new`, and no further.
    Asm kid;
    kid.trace("kid before").setTarget("_root").op(Op::NextFrame).setTarget("");
    kid.trace("kid still");
    kid.push({0, "Object"}).op(Op::NewObject).op(Op::Pop);
    kid.trace("kid after");
    Stage s(movie({sprite(2, {{code(kid)}})},
                  {{named(1, 2, "kid"), code(Asm().op(Op::Stop))},
                   {removeAt(1), code(Asm().trace("root 2"))}}));
    s.frames(2);
    EXPECT_EQ(s.traces, (Lines{"kid before", "kid still", "root 2"}));
}

TEST(Clips, ANamedShapeAnswersTheClipHoldingIt) {
    Asm a;
    traceVar(a, "outline");
    traceVar(a, "_root.outline._name");
    PlaceObject shape = place(1, 1);
    shape.name = "outline";
    Stage s(movie({rectShape(1, 0, 0, 10, 10, {0, 0, 255})}, {{shape, code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"_level0", ""}));
}

TEST(Clips, AFailedTellTargetReadsNothingAndSendsTimelineActionsToTheRoot) {
    // tellTarget("nowhere") { trace(_x); gotoAndStop(2); }
    Asm a;
    a.op(Op::Stop).setTarget("nowhere");
    a.push({"", 0}).op(Op::GetProperty).op(Op::Trace);
    a.push(2).gotoFrame2(false).setTarget("");
    traceVar(a, "_root._currentframe");
    Stage s(movie({}, {{code(a)}, {}, {}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"undefined", "2"}));
}

TEST(Clips, Swf4ScriptsSeeNoClipValues) {
    Asm a;
    traceVar(a, "mc");
    traceVar(a, "/mc");
    a.push("mc:v").push("set").op(Op::SetVariable);
    traceVar(a, "mc:v");
    Stage s(movie({sprite(2, {{}}, 4)}, {{named(1, 2, "mc"), code(a)}}, 24, 4));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"undefined", "undefined", "set"}));
}

TEST(Clips, PropertiesByPathStartAtTheTargetOnly) {
    // In tellTarget(mc), "other" is not mc's child; a variable of that name elsewhere does
    // not count.
    Asm a;
    a.push({"other", "text"}).op(Op::SetVariable);
    a.setTarget("mc");
    a.push({"other", 0}).op(Op::GetProperty).op(Op::Trace);
    a.push({"/other", 0}).op(Op::GetProperty).op(Op::Trace);
    a.setTarget("");
    Stage s(movie({sprite(2, {{}})},
                  {{named(1, 2, "mc"), named(2, 2, "other", 7, 0), code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"undefined", "7"}));
}

struct SetXCase {
    PushItem value;
    std::string expected; // _x after setting 1, then the value
};
void PrintTo(const SetXCase& c, std::ostream* os) { *os << "to " << c.expected; }

class SetPropertyX : public ::testing::TestWithParam<SetXCase> {};

TEST_P(SetPropertyX, KeepsWholeTwipsAndIgnoresNothing) {
    Asm a;
    a.push({"mc", 0, 1}).op(Op::SetProperty);
    a.push({"mc", 0}).push(GetParam().value).op(Op::SetProperty);
    a.push({"mc", 0}).op(Op::GetProperty).op(Op::Trace);
    Stage s(clipMovie(a));
    s.frames(1);
    EXPECT_EQ(s.traces, Lines{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Clips, SetPropertyX,
    ::testing::Values(SetXCase{5, "5"}, SetXCase{Undef{}, "1"}, SetXCase{Null{}, "1"},
                      SetXCase{std::nan(""), "1"}, SetXCase{false, "0"},
                      SetXCase{std::numeric_limits<double>::infinity(), "-107374182.4"},
                      SetXCase{-std::numeric_limits<double>::infinity(), "-107374182.4"},
                      SetXCase{2e8, "-107374182.4"}));

struct WaitCase {
    PushItem frame;
    bool loaded;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << (c.loaded ? "loaded" : "not loaded"); }

class WaitForFrame2 : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitForFrame2, TreatsFramesAsThePlayerDoes) {
    // A two-frame movie, all loaded: the trace after the wait runs only for loaded frames.
    Asm a;
    a.push(GetParam().frame).raw({0x8D, 0x01, 0x00, 0x02}); // skips the next two
    a.push("loaded").op(Op::Trace);
    a.op(Op::Stop);
    Stage s(movie({}, {{code(a)}, {}}));
    s.frames(1);
    EXPECT_EQ(s.traces, GetParam().loaded ? Lines{"loaded"} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Clips, WaitForFrame2,
    ::testing::Values(WaitCase{2, true}, WaitCase{0, true}, WaitCase{-5, true},
                      WaitCase{16001, true}, WaitCase{16002, false},
                      WaitCase{2147483647, false}, WaitCase{2147483649.0, true},
                      WaitCase{"nolabel", true}, WaitCase{16002.5, true}, WaitCase{Undef{}, true}));

TEST(Clips, DepthArgumentsWrapAndStopAtTheLastDepth) {
    Asm a;
    // 2^32 wraps to depth 0 and replaces the clip made there first.
    callMethod(a, "_root", "createEmptyMovieClip", {"first", 0}).op(Op::Pop);
    callMethod(a, "_root", "createEmptyMovieClip", {"second", 4294967296.0}).op(Op::Pop);
    traceVar(a, "first");
    traceVar(a, "second");
    // The last depth scripts can use, and one past it.
    callMethod(a, "_root", "createEmptyMovieClip", {"last", 2130690044}).op(Op::Trace);
    callMethod(a, "_root", "createEmptyMovieClip", {"past", 2130690045}).op(Op::Trace);
    // CloneSprite counts depths from the bottom of the script range.
    a.push({"second", "copy", 16385}).op(Op::CloneSprite);
    callMethod(a, "copy", "getDepth", {}).op(Op::Trace);
    // Removing works below 2130690032 only.
    callMethod(a, "last", "removeMovieClip", {}).op(Op::Pop);
    traceVar(a, "last");
    Stage s(movie({}, {{code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"undefined", "_level0.second", "_level0.last", "undefined", "1",
                               "_level0.last"}));
}

TEST(Clips, HitTestPointsAreInTheRootsCoordinates) {
    // A 10x10 square at (0,0) in mc; the root moved by (100, 0): (5, 5) still hits.
    Asm a;
    a.push({"_root", 0, 100}).op(Op::SetProperty);
    callMethod(a, "mc", "hitTest", {5, 5, true}).op(Op::Trace);
    callMethod(a, "mc", "hitTest", {105, 5, true}).op(Op::Trace);
    Stage s(movie({rectShape(1, 0, 0, 10, 10, {0, 0, 255}), sprite(2, {{place(1, 1)}})},
                  {{named(1, 2, "mc"), code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"true", "false"}));
}

TEST(Clips, TransformShowsAndSetsTheClipsMatrix) {
    Asm a;
    a.push("t").push("mc").op(Op::GetVariable).push("transform").op(Op::GetMember);
    a.op(Op::SetVariable);
    traceVar(a, "t.matrix");
    // m = t.matrix; m.a = 2; t.matrix = m;
    a.push("m").push("t").op(Op::GetVariable).push("matrix").op(Op::GetMember);
    a.op(Op::SetVariable);
    a.push("m").op(Op::GetVariable).push({"a", 2}).op(Op::SetMember);
    a.push("t").op(Op::GetVariable).push("matrix").push("m").op(Op::GetVariable);
    a.op(Op::SetMember);
    traceVar(a, "mc._xscale");
    traceVar(a, "t.colorTransform.alphaMultiplier");
    traceVar(a, "mc._focusrect");
    Stage s(movie({sprite(2, {{}})}, {{named(1, 2, "mc", 10, 20), code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (Lines{"(a=1, b=0, c=0, d=1, tx=10, ty=20)", "200", "1", "null"}));
}

// _focusrect: one setting for the movie, read through the root. SWF 5 shows it as 1/0 on
// every clip and any clip sets it; later versions show a boolean on the root and let other
// clips keep their own value (null until set).
struct FocusRectCase {
    const char* name;
    uint8_t version;
    std::vector<std::pair<const char*, PushItem>> sets; // (clip path, value) in order
    Lines expected;                                     // _root._focusrect, mc._focusrect
};

class FocusRect : public ::testing::TestWithParam<FocusRectCase> {};

TEST_P(FocusRect, ReadsBack) {
    Asm a;
    for (const auto& [path, value] : GetParam().sets)
        a.push(path).op(Op::GetVariable).push("_focusrect").push(value).op(Op::SetMember);
    traceVar(a, "_root._focusrect");
    traceVar(a, "mc._focusrect");
    const uint8_t v = GetParam().version;
    Stage s(movie({sprite(2, {{}}, v)}, {{named(1, 2, "mc", 0, 0), code(a)}}, 24, v));
    s.frames(1);
    EXPECT_EQ(s.traces, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FocusRect,
    ::testing::Values(
        FocusRectCase{"Swf5Default", 5, {}, {"1", "1"}},
        FocusRectCase{"Swf5AnyClipSetsTheMovie", 5, {{"mc", 0}}, {"0", "0"}},
        FocusRectCase{"Swf5NaNTextCountsAsOn", 5, {{"_root", 0}, {"_root", "test"}}, {"1", "1"}},
        FocusRectCase{"Swf5FalseTurnsOff", 5, {{"_root", false}}, {"0", "0"}},
        FocusRectCase{"Swf5NullLeavesIt", 5, {{"_root", 0}, {"mc", Null{}}}, {"0", "0"}},
        FocusRectCase{"Swf6Default", 6, {}, {"true", "null"}},
        FocusRectCase{"Swf6RootSetting", 6, {{"_root", 0}}, {"false", "null"}},
        FocusRectCase{"Swf6ClipKeepsItsOwn", 6, {{"mc", 1}}, {"true", "true"}},
        FocusRectCase{"Swf6ClipTextIsANumber", 6, {{"mc", "test"}}, {"true", "false"}},
        FocusRectCase{"Swf7ClipTextIsNonEmpty", 7, {{"mc", "test"}}, {"true", "true"}}),
    [](const ::testing::TestParamInfo<FocusRectCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace yx::avm1::bridge
