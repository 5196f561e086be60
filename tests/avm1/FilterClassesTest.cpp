// flash.filters: what a property reads back after a script sets it (the player's clamping
// and conversion rules), and that clone() copies the settings into a separate object.
#include "TestUtil.h"

#include <gtest/gtest.h>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

// f = new flash.filters.<cls>(); f.<prop> = value; trace(f.<prop>)
struct FilterCase {
    const char* name;
    const char* cls;
    const char* prop;
    PushItem value;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const FilterCase& c) { return os << c.name; }
class FilterProps : public ::testing::TestWithParam<FilterCase> {};

void newFilter(Asm& a, const char* cls) {
    a.push({"f", 0, "flash"}).op(Op::GetVariable).push("filters").op(Op::GetMember);
    a.push(cls).op(Op::NewMethod).op(Op::SetVariable);
}
void traceProp(Asm& a, const char* var, const char* prop) {
    a.push(var).op(Op::GetVariable).push(prop).op(Op::GetMember).op(Op::Trace);
}

TEST_P(FilterProps, ReadsBackConverted) {
    const FilterCase& c = GetParam();
    Asm a;
    newFilter(a, c.cls);
    a.push("f").op(Op::GetVariable).push(c.prop).push(c.value).op(Op::SetMember);
    traceProp(a, "f", c.prop);
    EXPECT_EQ(run(a, 8), std::string(c.expected) + "\n");
}

const FilterCase kFilterCases[] = {
    {"AngleWrapsAtFullTurn", "BevelFilter", "angle", 366, "6"},
    {"NegativeAngleKeepsSign", "DropShadowFilter", "angle", -1, "-1"},
    {"AlphaStoredAsByte", "GlowFilter", "alpha", 0.5, "0.498039215686275"},
    {"AlphaClampedHigh", "ConvolutionFilter", "alpha", 1.5, "1"},
    {"ColorDropsHighByte", "GlowFilter", "color", -305419896, "13347208"},
    {"QualityTruncatedAndCapped", "BlurFilter", "quality", 100, "15"},
    {"QualityNotNegative", "BlurFilter", "quality", -1, "0"},
    {"BlurKeepsFractionCapsAt255", "BlurFilter", "blurX", 256, "255"},
    {"StrengthNotNegative", "DropShadowFilter", "strength", -1, "0"},
    {"UnknownBevelTypeIsFull", "BevelFilter", "type", "INNER", "full"},
    {"UnknownModeIsWrap", "DisplacementMapFilter", "mode", "Color", "wrap"},
    {"ScaleCapped", "DisplacementMapFilter", "scaleX", -65536, "-65535"},
    {"ComponentTruncated", "DisplacementMapFilter", "componentX", -234.5, "-234"},
    {"NullFlagIsFalse", "DropShadowFilter", "knockout", Null{}, "false"},
    {"ShortColourMatrixPadsWithNaN", "ColorMatrixFilter", "matrix", "AB",
     "NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN"},
    {"MapPointWithoutCoordinatesIsOrigin", "DisplacementMapFilter", "mapPoint", Null{}, "(x=0, y=0)"},
};
INSTANTIATE_TEST_SUITE_P(Filters, FilterProps, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gradient stops: the colours set the count, ratios can only shorten it, alphas round.
TEST(FilterClasses, GradientStopsFollowColours) {
    Asm a;
    newFilter(a, "GradientGlowFilter");
    auto setArray = [&](const char* prop, std::initializer_list<PushItem> items) {
        a.push("f").op(Op::GetVariable).push(prop);
        for (auto it = std::rbegin(items); it != std::rend(items); ++it) a.push(*it);
        a.push(static_cast<int>(items.size())).op(Op::InitArray).op(Op::SetMember);
    };
    setArray("colors", {-305419896, 10, 20});
    setArray("alphas", {0.5, 1.5});
    setArray("ratios", {500, 50.5});
    traceProp(a, "f", "colors");
    traceProp(a, "f", "alphas");
    traceProp(a, "f", "ratios");
    EXPECT_EQ(run(a, 8), "13347208,10\n0.501960784313725,1\n255,50\n");
}

TEST(FilterClasses, CloneCopiesIntoSeparateObject) {
    Asm a;
    newFilter(a, "BlurFilter");
    a.push("f").op(Op::GetVariable).push({"blurX", 7}).op(Op::SetMember);
    a.push({"g", 0, "f"}).op(Op::GetVariable).push("clone").op(Op::CallMethod).op(Op::SetVariable);
    a.push("f").op(Op::GetVariable).push({"blurX", 1}).op(Op::SetMember);
    traceProp(a, "g", "blurX");
    a.push("g").op(Op::GetVariable).push("flash").op(Op::GetVariable).push("filters").op(Op::GetMember);
    a.push("BlurFilter").op(Op::GetMember).op(Op::InstanceOf).op(Op::Trace);
    EXPECT_EQ(run(a, 8), "7\ntrue\n");
}

} // namespace
