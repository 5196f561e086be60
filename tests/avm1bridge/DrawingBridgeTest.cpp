// The drawing methods and setMask as scripts call them on the real player: what setMask
// answers for each kind of argument, and the arguments the drawing methods take or refuse.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "Fixtures.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/player/Drawing.h"

namespace yx::avm1::bridge {
namespace {

using namespace yx::format;
using yx::avm1::testing::Asm;
using yx::avm1::testing::Null;
using yx::avm1::testing::Op;
using yx::avm1::testing::PushItem;
using yx::avm1::testing::Undef;
using yx::player::testing::movie;
using yx::player::testing::TraceLog;

using Lines = std::vector<std::string>;

// Routes the log into traces and installs the AVM1 engine before loading, so the script's traces
// are collected. The script goes into the movie's only frame, and a single advanceFrame runs it
// before the test reads anything.
struct Stage {
    Lines traces;
    player::Player p;
    explicit Stage(const Asm& script) {
        p.backends().setLog(std::make_unique<TraceLog>(traces));
        p.setScriptEngine(makeAvm1Engine(p));
        p.load(movie({}, {{DoAction{script.finish()}}}));
        p.advanceFrame();
    }
    // Looks the name up among the root's children and returns nullptr when nothing has that name.
    const player::MovieClip* clip(const char* name) const {
        const player::DisplayObject* o = p.root()->childByName(name, true);
        return o ? o->asMovieClip() : nullptr;
    }
};

// obj.method(args...) with its result left on the stack.
Asm& callMethod(Asm& a, const std::string& obj, const std::string& method,
                const std::vector<PushItem>& args) {
    // Arguments are pushed last-first so that args[0] sits just under the count. For {"a", 1}, the
    // stack from the bottom is 1, "a", 2, obj, method.
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(int(args.size())).push(obj).op(Op::GetVariable).push(method).op(Op::CallMethod);
    return a;
}

// Root clips "a" and "m" (depths 1 and 2) made by script.
Asm& twoClips(Asm& a) {
    // createEmptyMovieClip leaves the new clip on the stack, and Pop drops it so the later trace
    // reads only what follows.
    callMethod(a, "_root", "createEmptyMovieClip", {"a", 1}).op(Op::Pop);
    callMethod(a, "_root", "createEmptyMovieClip", {"m", 2}).op(Op::Pop);
    return a;
}

struct MaskCase {
    const char* what;
    std::vector<PushItem> args;
    // The text setMask's return value traces as.
    std::string result;
    bool masked; // a is masked by m afterwards
};
// Lets gtest show the case's description instead of its bytes when it prints a parameter.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.what; }

class SetMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SetMask, AnswersAndMasksAsFlashPlayerDoes) {
    const MaskCase& c = GetParam();
    Asm a;
    twoClips(a);
    // An args list holding the string "clip" is a marker, not a clip name. That case passes the
    // clip object m itself, with an argument count of 1.
    if (!c.args.empty() && std::get_if<std::string>(&c.args[0].v) &&
        std::get<std::string>(c.args[0].v) == "clip") {
        // The clip itself rather than its name.
        a.push("m").op(Op::GetVariable).push(1).push("a").op(Op::GetVariable)
            .push("setMask").op(Op::CallMethod).op(Op::Trace);
    } else {
        // Every other case, including the empty one, sends its args as they stand, so "m" and
        // "_level0.m" reach setMask as strings.
        callMethod(a, "a", "setMask", c.args).op(Op::Trace);
    }
    Stage s(a);
    // Exactly one trace is expected: setMask's answer.
    EXPECT_EQ(s.traces, Lines{c.result});
    ASSERT_NE(s.clip("a"), nullptr);
    // Compares by identity, so the mask must be m itself and not merely some object.
    EXPECT_EQ(s.clip("a")->maskObject() == s.clip("m"), c.masked);
    EXPECT_EQ(s.clip("m")->isMaskFor(), c.masked);
}

// The answer and the effect differ: null and undefined answer "true" yet leave no mask, an unknown
// name answers "false", and a call with no argument answers "undefined".
INSTANTIATE_TEST_SUITE_P(
    Clips, SetMask,
    ::testing::Values(MaskCase{"a clip", {"clip"}, "true", true},
                      MaskCase{"a name", {"m"}, "true", true},
                      MaskCase{"a path", {"_level0.m"}, "true", true},
                      MaskCase{"no such clip", {"nothing"}, "false", false},
                      MaskCase{"null", {Null{}}, "true", false},
                      MaskCase{"undefined", {Undef{}}, "true", false},
                      MaskCase{"no argument", {}, "undefined", false}));

// Two ways of ending a mask are checked. Null clears m as a's mask, and removing n ends n's
// masking. Afterwards a has no mask and m no longer reports masking.
TEST(DrawingMethods, NullRemovesAMaskAndRemovingTheMaskEndsTheMasking) {
    Asm a;
    twoClips(a);
    callMethod(a, "a", "setMask", {"m"}).op(Op::Pop);
    callMethod(a, "a", "setMask", {Null{}}).op(Op::Pop);
    callMethod(a, "_root", "createEmptyMovieClip", {"n", 3}).op(Op::Pop);
    callMethod(a, "a", "setMask", {"n"}).op(Op::Pop);
    callMethod(a, "n", "removeMovieClip", {}).op(Op::Pop);
    Stage s(a);
    EXPECT_EQ(s.clip("a")->maskObject(), nullptr);
    EXPECT_FALSE(s.clip("m")->isMaskFor());
}

TEST(DrawingMethods, TakeTheirArgumentsInPixelsAndSizeTheClip) {
    Asm a;
    twoClips(a);
    // The arguments are thickness 4, red, alpha 50, pixel hinting, scale mode "none", square caps,
    // miter joins and a miter limit of 2.
    callMethod(a, "a", "lineStyle", {4, 0xFF0000, 50, true, "none", "square", "miter", 2}).op(Op::Pop);
    callMethod(a, "a", "beginFill", {0x00FF00, 25}).op(Op::Pop);
    callMethod(a, "a", "lineTo", {100, 0}).op(Op::Pop);
    callMethod(a, "a", "curveTo", {100, 50, 50, 50}).op(Op::Pop);
    callMethod(a, "a", "lineTo", {100}).op(Op::Pop); // too few: ignored
    callMethod(a, "a", "endFill", {}).op(Op::Pop);
    a.push("a").op(Op::GetVariable).push("_width").op(Op::GetMember).op(Op::Trace);
    Stage s(a);
    // The path spans x from 0 to 100, and the 4-pixel line adds 2 on each side: 2 + 100 + 2 = 104.
    EXPECT_EQ(s.traces, Lines{"104"}) << "0..100 and half the 4-pixel line on each side";
    const auto& items = s.clip("a")->drawing()->items();
    // Fill and line are separate items, with the fill first.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].isFill);
    // An alpha of 25 percent becomes 64: 25 × 255 / 100 = 63.75, rounded.
    EXPECT_EQ(items[0].fill.color, (RGBA{0, 255, 0, 64}));
    // endFill closes the path back to its start, which makes four commands.
    EXPECT_EQ(items[0].commands.size(), 4u) << "move, line, curve, closing line";
    const LineStyle& line = items[1].line;
    // 4 pixels × 20 twips = 80. The red line's alpha of 50 gives 127.5, which rounds to 128.
    EXPECT_EQ(line.width, 80);
    EXPECT_EQ(line.color, (RGBA{255, 0, 0, 128}));
    EXPECT_TRUE(line.pixelHinting);
    EXPECT_TRUE(line.noHScale && line.noVScale);
    EXPECT_EQ(line.startCap, CapStyle::Square);
    EXPECT_EQ(line.join, JoinStyle::Miter);
    EXPECT_DOUBLE_EQ(line.miterLimit, 2);
}

TEST(DrawingMethods, GradientFocalPointsAreClampedAndNaNMeansNone) {
    // beginGradientFill("radial", [red, blue], [100, 100], [0, 255], matrix, "pad", "RGB", f)
    auto fill = [](PushItem focal) {
        Asm a;
        twoClips(a);
        // The last three arguments are pushed first: focal point, interpolation "RGB", spread
        // "pad".
        a.push({focal, "RGB", "pad"});
        // Six name/value pairs with the count on top; InitObject pops these to build the matrix.
        a.push({"a", 1, "b", 0, "c", 0, "d", 1, "tx", 0, "ty", 0, 6}).op(Op::InitObject);
        // InitArray pops the count and then the first element, so {255, 0, 2} builds [0, 255].
        a.push({255, 0, 2}).op(Op::InitArray).push({100, 100, 2}).op(Op::InitArray);
        a.push({0x0000FF, 0xFF0000, 2}).op(Op::InitArray);
        a.push({"radial", 8, "a"}).op(Op::GetVariable).push("beginGradientFill").op(Op::CallMethod);
        a.op(Op::Pop);
        callMethod(a, "a", "lineTo", {10, 0}).op(Op::Pop);
        callMethod(a, "a", "lineTo", {10, 10}).op(Op::Pop);
        Stage s(a);
        // at(0) throws if the fill made no item.
        return s.clip("a")->drawing()->items().at(0).fill;
    };
    // Each call builds a fresh Stage. A focal point of -7 is clamped to -1. "none" is not a
    // number, so it gives a plain radial gradient.
    EXPECT_EQ(fill(0.5).type, FillType::FocalRadialGradient);
    EXPECT_DOUBLE_EQ(fill(0.5).gradient.focalPoint, 0.5);
    EXPECT_DOUBLE_EQ(fill(-7).gradient.focalPoint, -1);
    EXPECT_EQ(fill("none").type, FillType::RadialGradient);
}

TEST(DrawingMethods, BeginBitmapFillTakesABitmapDatasPixels) {
    Asm a;
    twoClips(a);
    // This builds new flash.display.BitmapData(4, 4, false, 0x00FF00) and stores it as bd. The
    // count 4 is on top, and "bd" is pushed first for SetVariable.
    a.push("bd").push({0x00FF00, false, 4, 4, 4}).push("flash").op(Op::GetVariable);
    a.push("display").op(Op::GetMember).push("BitmapData").op(Op::NewMethod).op(Op::SetVariable);
    // a.beginBitmapFill(bd, {a: 2, b: 0, c: 0, d: 2, tx: 1, ty: 0}, false, true)
    a.push({true, false});
    a.push({"a", 2, "b", 0, "c", 0, "d", 2, "tx", 1, "ty", 0, 6}).op(Op::InitObject);
    a.push("bd").op(Op::GetVariable).push({4, "a"}).op(Op::GetVariable);
    a.push("beginBitmapFill").op(Op::CallMethod).op(Op::Pop);
    callMethod(a, "a", "lineTo", {10, 0}).op(Op::Pop);
    callMethod(a, "a", "lineTo", {10, 10}).op(Op::Pop);
    callMethod(a, "a", "beginBitmapFill", {"not a bitmap"}).op(Op::Pop); // ends the fill
    callMethod(a, "a", "lineTo", {0, 10}).op(Op::Pop);
    Stage s(a);
    const auto& items = s.clip("a")->drawing()->items();
    // The one item is the bitmap fill. The bad beginBitmapFill ends that fill, and the lineTo
    // after it leaves no further item.
    ASSERT_EQ(items.size(), 1u);
    ASSERT_NE(items[0].bitmap, nullptr);
    EXPECT_EQ(items[0].bitmap->width, 4);
    // Repeat is false, so the fill is the clipped kind.
    EXPECT_EQ(items[0].fill.type, FillType::ClippedBitmap);
    // Matrix a = 2 becomes 2 × 20 = 40, and tx = 1 pixel becomes 20 twips.
    EXPECT_DOUBLE_EQ(items[0].fill.matrix.scaleX, 40);
    EXPECT_EQ(items[0].fill.matrix.translateX, 20);
}

TEST(DrawingMethods, HugeCoordinatesAreHeldToWhatTwipsCanSay) {
    Asm a;
    twoClips(a);
    callMethod(a, "a", "beginFill", {0xFF0000}).op(Op::Pop);
    callMethod(a, "a", "lineTo", {1e300, 0.0}).op(Op::Pop);
    callMethod(a, "a", "lineTo", {0.0, 10}).op(Op::Pop);
    callMethod(a, "a", "endFill", {}).op(Op::Pop);
    a.push("a").op(Op::GetVariable).push("_width").op(Op::GetMember).op(Op::Trace);
    Stage s(a);
    // The traced width is 2147483647 twips divided by 20.
    EXPECT_EQ(s.traces, Lines{"107374182.35"});
}

struct GradientCase {
    const char* what;
    std::vector<PushItem> ratiosAndMore; // ratios (two), then arguments after the colours
    bool made;
};
void PrintTo(const GradientCase& c, std::ostream* os) { *os << c.what; }

class GradientArguments : public ::testing::TestWithParam<GradientCase> {};

// beginGradientFill("linear", [red, blue], [100, 100], [r0, r1], {a:1,...}, extra...)
TEST_P(GradientArguments, MakeAGradientOnlyWhenFlashPlayerWould) {
    const GradientCase& c = GetParam();
    Asm a;
    twoClips(a);
    // Everything after the two ratios is an extra argument following the matrix.
    std::vector<PushItem> extra(c.ratiosAndMore.begin() + 2, c.ratiosAndMore.end());
    for (auto it = extra.rbegin(); it != extra.rend(); ++it) a.push(*it);
    a.push({"a", 1, "b", 0, "c", 0, "d", 1, "tx", 0, "ty", 0, 6}).op(Op::InitObject);
    // ratios[0] ends up as the array's first element.
    a.push({c.ratiosAndMore[1], c.ratiosAndMore[0], 2}).op(Op::InitArray);
    a.push({100, 100, 2}).op(Op::InitArray);
    a.push({0x0000FF, 0xFF0000, 2}).op(Op::InitArray);
    // There are five fixed arguments. The "eight arguments" case adds three, and the "nine
    // arguments" case adds four, which is refused.
    a.push({"linear", int(5 + extra.size()), "a"}).op(Op::GetVariable).push("beginGradientFill");
    a.op(Op::CallMethod).op(Op::Pop);
    callMethod(a, "a", "lineTo", {10, 0}).op(Op::Pop);
    callMethod(a, "a", "lineTo", {10, 10}).op(Op::Pop);
    callMethod(a, "a", "endFill", {}).op(Op::Pop);
    Stage s(a);
    // A gradient counts as made when the drawing holds any item.
    EXPECT_EQ(!s.clip("a")->drawing()->items().empty(), c.made);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, GradientArguments,
    ::testing::Values(GradientCase{"plain", {0, 255}, true},
                      GradientCase{"fractions cut off", {-0.99, 255.9}, true},
                      GradientCase{"ratio below 0", {-1, 255}, false},
                      GradientCase{"ratio above 255", {0, 256}, false},
                      GradientCase{"eight arguments", {0, 255, "pad", "RGB", 0}, true},
                      GradientCase{"nine arguments", {0, 255, "pad", "RGB", 0, "x"}, false}));

} // namespace
} // namespace yx::avm1::bridge
