// BitmapData: the pixel rules on their own (rounding of the premultiplied store, clipping,
// return values), then the script class over bytecode.
#include "TestUtil.h"

#include "engine/avm1/BitmapOps.h"

#include <functional>
#include <gtest/gtest.h>

using namespace yx::avm1;
using namespace yx::avm1::testing;
namespace bm = yx::avm1::bitmap;
using yx::player::BitmapPixels;

namespace {

// A 3x3 bitmap filled with `fill` (straight ARGB), changed by `op`, then read back.
struct PixelCase {
    const char* name;
    bool transparent;
    uint32_t fill;
    std::function<void(BitmapPixels&)> op;
    int x, y;
    uint32_t expected; // getPixel32 at (x, y)
};
// Lets gtest print the case name, rather than raw bytes, when a parameter fails.
std::ostream& operator<<(std::ostream& os, const PixelCase& c) { return os << c.name; }
class PixelOps : public ::testing::TestWithParam<PixelCase> {};

// Fills the whole bitmap, applies the case's operation, then reads back one pixel.
TEST_P(PixelOps, ReadsBack) {
    const PixelCase& c = GetParam();
    BitmapPixels b(3, 3, c.transparent, 0);
    bm::fillRect(b, {0, 0, 3, 3}, c.fill);
    uint64_t before = b.version;
    c.op(b);
    uint32_t got = bm::getPixel32(b, c.x, c.y);
    // An opaque bitmap's alpha is forced to FF here, so expected values can always be written with
    // full alpha.
    if (!b.transparent) got |= 0xFF000000u;
    EXPECT_EQ(got, c.expected) << std::hex << got;
    // The operation must not lower the version counter. GE also admits operations that change
    // nothing.
    EXPECT_GE(b.version, before);
}

// Under the stated rule, blue 0xDD at alpha 0xAA stores 147 and reads back as 220.5, rounded down
// to 0xDC. Red 0xBB stores 125 and reads back as 187.5, giving 0xBB. Green 0xCC divides exactly
// both ways.
const PixelCase kPixelCases[] = {
    // Premultiplied storage: rounded on the way in, halves rounded down on the way out.
    {"FillRoundsThroughAlpha", true, 0xAABBCCDD, [](BitmapPixels&) {}, 1, 1, 0xAABBCCDC},
    {"SetPixel32LowAlpha", true, 0, [](BitmapPixels& b) { bm::setPixel32(b, 1, 2, 0x12345678); }, 1, 2,
     0x12395571},
    {"ZeroAlphaLosesColour", true, 0, [](BitmapPixels& b) { bm::setPixel32(b, 0, 0, 0x00FFFFFF); }, 0, 0, 0},
    {"OpaqueDropsAlpha", false, 0x12345678, [](BitmapPixels&) {}, 2, 2, 0xFF345678},
    {"SetPixelKeepsAlpha", true, 0x80000000, [](BitmapPixels& b) { bm::setPixel(b, 0, 0, 0xFFFFFF); }, 0, 0,
     0x80FFFFFF},
    {"OutsideIsIgnored", true, 0xFF102030, [](BitmapPixels& b) { bm::setPixel32(b, 3, 0, 0xFFFFFFFF); }, 2, 0,
     0xFF102030},
    {"FillClipsToBitmap", true, 0, [](BitmapPixels& b) { bm::fillRect(b, {-5, -5, 7, 7}, 0xFF00FF00); }, 1, 1,
     0xFF00FF00},
    {"FillNegativeSizeReachesBack", true, 0,
     [](BitmapPixels& b) { bm::fillRect(b, {3, 3, -1, -1}, 0xFF0000FF); }, 2, 2, 0xFF0000FF},
    {"FloodFillStopsAtOtherColour", true, 0xFFFFFFFF,
     [](BitmapPixels& b) {
         // The black column at x=1 splits the white bitmap, so the fill from (0,0) stays in column
         // 0 and (2,0) remains white.
         bm::fillRect(b, {1, 0, 1, 3}, 0xFF000000);
         bm::floodFill(b, 0, 0, 0xFFFF0000);
     },
     2, 0, 0xFFFFFFFF},
    {"ScrollMovesAndKeepsUncovered", true, 0xFF000000,
     [](BitmapPixels& b) {
         bm::setPixel32(b, 0, 0, 0xFFFFFFFF);
         // The white pixel moves from (0,0) to (1,1), and the uncovered row and column keep their
         // black.
         bm::scroll(b, 1, 1);
     },
     1, 1, 0xFFFFFFFF},
    {"ColorTransformMultipliesAndOffsets", true, 0xFF804020,
     [](BitmapPixels& b) {
         bm::ColorXform x;
         x.rm = 0.5;
         // Red 0x80 times 0.5 gives 0x40, green 0x40 is untouched, and blue 0x20 plus 300 clamps
         // to 0xFF, giving 0xFF4040FF.
         x.bo = 300; // clamps
         bm::colorTransform(b, {0, 0, 3, 3}, x);
     },
     0, 0, 0xFF4040FF},
    {"CopyChannelGreenToBlue", false, 0xFF123456,
     [](BitmapPixels& b) {
         BitmapPixels src = b;
         // Channel 2 (green, 0x34) is copied into channel 4 (blue), replacing 0x56.
         bm::copyChannel(b, src, {0, 0, 3, 3}, 0, 0, 2, 4);
     },
     1, 1, 0xFF123434},
    {"MergeWeighsBySixtyFourths", false, 0xFF000000,
     [](BitmapPixels& b) {
         BitmapPixels src(3, 3, false, 0xFFFFFFFF);
         // Red at 128 of 256 lands halfway from 0x00 to 0xFF, which gives 0x7F. Green at 0 keeps
         // the destination's 0, and blue at 256 takes the source's 0xFF.
         bm::merge(b, src, {0, 0, 3, 3}, 0, 0, 128, 0, 256, 256);
     },
     0, 0, 0xFF7F00FF},
    // copyPixels as the player rounds it.
    {"CopyMergeTruncatesTheDestinationShare", true, 0x45112233,
     [](BitmapPixels& b) {
         BitmapPixels src(3, 3, true, 0);
         bm::fillRect(src, {0, 0, 3, 3}, 0x22445566);
         bm::copyPixels(b, src, {0, 0, 3, 3}, 0, 0, nullptr, 0, 0, true);
     },
     1, 1, 0x5D243147},
    {"CopyOntoOpaqueAlwaysBlends", false, 0xFF000000,
     [](BitmapPixels& b) {
         BitmapPixels src(3, 3, true, 0);
         bm::fillRect(src, {0, 0, 3, 3}, 0xF00E0E0E);
         // A nearly opaque grey over black reads back as 0x0D in each channel.
         bm::copyPixels(b, src, {0, 0, 3, 3}, 0, 0, nullptr, 0, 0, false);
     },
     1, 1, 0xFF0D0D0D},
    {"CopyAlphaBitmapRescalesTheStraightColour", false, 0xFFFF0000,
     [](BitmapPixels& b) {
         BitmapPixels src(3, 3, true, 0), mask(3, 3, true, 0);
         bm::fillRect(src, {0, 0, 3, 3}, 0xAA2288DD);
         bm::fillRect(mask, {0, 0, 3, 3}, 0xEE8844DD);
         bm::copyPixels(b, src, {0, 0, 3, 3}, 0, 0, &mask, 0, 0, false);
     },
     1, 1, 0xFF775589},
    {"CopyLeavesPixelsTheAlphaBitmapMisses", false, 0xFFFF0000,
     [](BitmapPixels& b) {
         BitmapPixels src(3, 3, false, 0xFF0000FF), mask(1, 1, true, 0xFF000000);
         // The 1x1 alpha bitmap only covers (0,0), so (1,1) keeps its red.
         bm::copyPixels(b, src, {0, 0, 3, 3}, 0, 0, &mask, 0, 0, false);
     },
     1, 1, 0xFFFF0000},
    {"CopyIgnoresAnOpaqueAlphaBitmap", false, 0xFFFF0000,
     [](BitmapPixels& b) {
         BitmapPixels src(3, 3, false, 0xFF0000FF), mask(1, 1, false, 0);
         // An opaque alpha bitmap is ignored, so the plain copy turns (1,1) blue.
         bm::copyPixels(b, src, {0, 0, 3, 3}, 0, 0, &mask, 0, 0, false);
     },
     1, 1, 0xFF0000FF},
    // pixelDissolve writes the pixel its seed stands on, and one more per numPixels.
    {"DissolveWritesTheSeedPixel", false, 0xFF000000,
     [](BitmapPixels& b) { bm::pixelDissolve(b, b, {0, 0, 3, 3}, 0, 0, 0, 0, 0xFFFF0000); }, 0, 0,
     0xFFFF0000},
    {"ColorTransformOnlyRaisingAlphaDoesNothing", true, 0x40FFFFFF,
     [](BitmapPixels& b) {
         bm::ColorXform x;
         x.am = 2;
         // Only the alpha multiplier is raised, so the pixel stays 0x40FFFFFF.
         bm::colorTransform(b, {0, 0, 3, 3}, x);
     },
     0, 0, 0x40FFFFFF},
};
// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(BitmapData, PixelOps, ::testing::ValuesIn(kPixelCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BitmapOps, CopyPixelsClipsAgainstBothBitmaps) {
    BitmapPixels src(2, 2, false, 0xFFFF0000);
    BitmapPixels dst(3, 3, false, 0xFF000000);
    bm::copyPixels(dst, src, {-1, 0, 3, 2}, 2, 2, nullptr, 0, 0, false);
    // The source's first column is missing, so the copy starts one pixel further right.
    EXPECT_EQ(bm::getPixel32(dst, 2, 2), 0xFF000000u);
    // The full 2x2 copy at (2,2) leaves only its top-left pixel inside the 3x3 destination; (1,1)
    // lies outside the target and stays black.
    bm::copyPixels(dst, src, {0, 0, 2, 2}, 2, 2, nullptr, 0, 0, false);
    EXPECT_EQ(bm::getPixel32(dst, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(bm::getPixel32(dst, 1, 1), 0xFF000000u);
}

TEST(BitmapOps, FloodFillAndThresholdReportWork) {
    BitmapPixels b(4, 1, true, 0);
    EXPECT_FALSE(bm::floodFill(b, 9, 0, 0xFFFFFFFF)); // outside
    EXPECT_TRUE(bm::floodFill(b, 0, 0, 0xFFFFFFFF));
    EXPECT_FALSE(bm::floodFill(b, 0, 0, 0xFFFFFFFF)); // already that colour
    bm::setPixel32(b, 3, 0, 0xFF000010);
    // After the flood fill all four pixels are 0xFFFFFFFF, and pixel 3 is then set to 0xFF000010.
    // Under the full mask the three white pixels exceed 0xFF000020 and turn green, so n is 3;
    // pixel 3 is below the threshold and keeps its value.
    int n = bm::threshold(b, b, {0, 0, 4, 1}, 0, 0, bm::ThresholdOp::Greater, 0xFF000020, 0xFF00FF00,
                          0xFFFFFFFF, false);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(bm::getPixel32(b, 3, 0), 0xFF000010u);
    EXPECT_EQ(bm::getPixel32(b, 0, 0), 0xFF00FF00u);
}

TEST(BitmapOps, ColorBoundsAndHitTests) {
    BitmapPixels b(5, 5, true, 0);
    // Red covers (1,2) and (2,2), so the bounds are x 1, y 2, w 2, h 1.
    bm::fillRect(b, {1, 2, 2, 1}, 0xFFFF0000);
    bm::IRect r = bm::colorBoundsRect(b, 0xFFFFFFFF, 0xFFFF0000, true);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.w, 2);
    EXPECT_EQ(r.h, 1);
    // No pixel matches, which yields an empty rectangle.
    EXPECT_TRUE(bm::colorBoundsRect(b, 0xFFFFFFFF, 0x12345678, true).empty());
    // A lone match in the top left corner reads as nothing found, as in the player.
    BitmapPixels corner(3, 3, true, 0);
    bm::setPixel32(corner, 0, 0, 0xFFFF0000);
    EXPECT_TRUE(bm::colorBoundsRect(corner, 0xFFFFFFFF, 0xFFFF0000, true).empty());
    // A second match below the first makes a 1x2 rectangle, so the result is no longer empty.
    bm::setPixel32(corner, 0, 1, 0xFFFF0000);
    EXPECT_EQ(bm::colorBoundsRect(corner, 0xFFFFFFFF, 0xFFFF0000, true).h, 2);
    // A clear pixel never hits a point, even with threshold 0; a rectangle over red does.
    EXPECT_FALSE(bm::hitPoint(b, 0, 0, 0, 0, 0));
    // (2,2) is opaque red, which meets the alpha threshold of 255.
    EXPECT_TRUE(bm::hitPoint(b, 0, 0, 255, 2, 2));
    // The bitmap is placed at (10,10). The 5x5 rectangle covers all of it, red included, while the
    // 1x1 rectangle covers only clear (0,0).
    EXPECT_TRUE(bm::hitRect(b, 10, 10, 255, {10, 10, 5, 5}));
    EXPECT_FALSE(bm::hitRect(b, 10, 10, 255, {10, 10, 1, 1}));
    BitmapPixels other(2, 2, false, 0xFF000000);
    // other placed at (2,2) overlaps the red pixel at (2,2); placed at (3,3) it covers only clear
    // pixels.
    EXPECT_TRUE(bm::hitBitmaps(b, 0, 0, 1, other, 2, 2, 1));
    EXPECT_FALSE(bm::hitBitmaps(b, 0, 0, 1, other, 3, 3, 1));
}

// ---- the script class ----

void newBitmap(Asm& a, const char* var, std::vector<PushItem> args) {
    // Arguments go in last to first, so the first argument sits just below the count, where the
    // call pops it first.
    a.push(var);
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    a.push(static_cast<int>(args.size())).push("flash").op(Op::GetVariable).push("display").op(Op::GetMember);
    a.push("BitmapData").op(Op::NewMethod).op(Op::SetVariable);
}
void call(Asm& a, const char* var, const char* method, std::vector<PushItem> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.push(*it);
    // Every call's result is traced, so each call adds exactly one output line.
    a.push(static_cast<int>(args.size())).push(var).op(Op::GetVariable).push(method).op(Op::CallMethod);
    a.op(Op::Trace);
}
void traceMember(Asm& a, const char* var, const char* member) {
    a.push(var).op(Op::GetVariable).push(member).op(Op::GetMember).op(Op::Trace);
}

TEST(BitmapDataScript, ConstructorLimitsAndDispose) {
    Asm a;
    newBitmap(a, "ok", {3, 2});
    traceMember(a, "ok", "width");
    traceMember(a, "ok", "transparent");
    call(a, "ok", "getPixel32", {0, 0});
    newBitmap(a, "none", {0, 5});
    a.push("none").op(Op::GetVariable).op(Op::Trace);
    newBitmap(a, "huge", {2881, 1});
    a.push("huge").op(Op::GetVariable).op(Op::Trace);
    // The colour is passed as a double so that its value stays above the int range.
    call(a, "ok", "setPixel32", {1, 1, double(0x80FF0000u)});
    call(a, "ok", "getPixel32", {1, 1});
    call(a, "ok", "fillRect", {}); // missing arguments
    call(a, "ok", "dispose", {});
    traceMember(a, "ok", "width");
    call(a, "ok", "getPixel", {0, 0});
    call(a, "ok", "dispose", {});
    // SWF 9: 2880 pixels a side at most.
    EXPECT_EQ(run(a, 9), "3\ntrue\n-1\nundefined\nundefined\n0\n-2130771968\n-1\nundefined\n-1\n-1\n-1\n");
}

TEST(BitmapDataScript, CopyErrorsNameTheBadArgument) {
    Asm a;
    newBitmap(a, "dst", {2, 2});
    newBitmap(a, "gone", {2, 2});
    call(a, "gone", "dispose", {});
    // Arguments reversed give new flash.geom.Rectangle(0, 0, 2, 2), stored in r.
    a.push({"r", 2, 2, 0, 0, 4, "flash"}).op(Op::GetVariable).push("geom").op(Op::GetMember);
    a.push("Rectangle").op(Op::NewMethod).op(Op::SetVariable);
    // p is an empty object, built by InitObject with zero pairs.
    a.push({"p", 0}).op(Op::InitObject).op(Op::SetVariable);
    // Arguments, popped first to last: null source, r, p, channels 2 and 4.
    a.push({4, 2, "p"}).op(Op::GetVariable).push("r").op(Op::GetVariable).push(Null{}).push(5);
    a.push("dst").op(Op::GetVariable).push("copyChannel").op(Op::CallMethod).op(Op::Trace);
    a.push({4, 2, "p"}).op(Op::GetVariable).push("r").op(Op::GetVariable).push("gone").op(Op::GetVariable).push(5);
    a.push("dst").op(Op::GetVariable).push("copyChannel").op(Op::CallMethod).op(Op::Trace);
    a.push({4, 2, "p"}).op(Op::GetVariable).push(Null{}).push("dst").op(Op::GetVariable).push(5);
    a.push("dst").op(Op::GetVariable).push("copyChannel").op(Op::CallMethod).op(Op::Trace);
    // The first line is the trace of the dispose call on gone. The copyChannel calls with a null
    // source, a disposed source and a null rectangle each trace a different negative code.
    EXPECT_EQ(run(a, 10), "undefined\n-2\n-3\n-4\n");
}

} // namespace
