// TextFormat and TextField from script: the conversions Flash Player applied when properties
// are written, and the prototype's behaviour on objects that are not fields.
#include "TestUtil.h"

#include <gtest/gtest.h>
#include <limits>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

// f = new TextFormat(); f[prop] = value; trace(f[prop])
std::string setAndRead(const char* prop, PushItem value, int version) {
    Asm a;
    a.push("f").push(0).push("TextFormat").op(Op::NewObject).op(Op::DefineLocal);
    a.push("f").op(Op::GetVariable).push(prop).push(value).op(Op::SetMember);
    a.push("f").op(Op::GetVariable).push(prop).op(Op::GetMember).op(Op::Trace);
    return run(a, version);
}

struct Conversion {
    const char* name;
    const char* prop;
    PushItem value;
    int version;
    const char* expected;
};
std::ostream& operator<<(std::ostream& os, const Conversion& c) { return os << c.name; }
class TextFormatConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(TextFormatConversion, StoresWhatFlashStored) {
    const Conversion& c = GetParam();
    EXPECT_EQ(setAndRead(c.prop, c.value, c.version), std::string(c.expected) + "\n");
}

const Conversion kConversions[] = {
    // Sizes and indents round half to even from SWF 8, and are cut toward zero before.
    {"SizeHalfEvenDown", "size", 2.5, 8, "2"},
    {"SizeHalfEvenUp", "size", 3.5, 8, "4"},
    {"SizeNegativeHalf", "size", -2.5, 8, "-2"},
    {"SizeTruncatedBeforeSwf8", "size", 1.9, 7, "1"},
    {"SizeOutOfRange", "size", 4294967295.0, 8, "-2147483648"},
    {"IndentNegativeSwf8", "indent", -3.5, 8, "-4"},
    {"IndentNeverNegativeBeforeSwf8", "indent", -3.0, 7, "0"},
    // Margins never go below zero.
    {"MarginClamped", "leftMargin", -3.0, 8, "0"},
    {"MarginInfinity", "rightMargin", std::numeric_limits<double>::infinity(), 8, "-2147483648"},
    // Colours are unsigned 32-bit, cut toward zero.
    {"ColorNegative", "color", -3.5, 8, "4294967293"},
    {"ColorFraction", "color", 3.5, 8, "3"},
    {"LetterSpacingKept", "letterSpacing", 2.5, 8, "2.5"},
    {"BoldFromString", "bold", "test", 8, "true"},
    {"NullClears", "font", Null{}, 8, "null"},
    {"AlignInvalidIgnored", "align", "middle", 8, "null"},
    {"AlignCaseFolded", "align", "CENTER", 8, "center"},
    {"DisplayUnknownIsBlock", "display", "Inline", 8, "block"},
};
INSTANTIATE_TEST_SUITE_P(Text, TextFormatConversion, ::testing::ValuesIn(kConversions),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TextFormat, ConstructorCutsNumbersAndKeepsArgumentOrder) {
    Asm a;
    // new TextFormat("Arial", 10.9, -1, true, false, true, "u", "t", "right", -5.5, 2, 3, 4)
    const PushItem args[] = {"Arial", 10.9, -1, true, false, true, "u", "t", "right", -5.5, 2, 3, 4};
    a.push("f");
    for (int i = 12; i >= 0; --i) a.push(args[i]);
    a.push(13).push("TextFormat").op(Op::NewObject).op(Op::DefineLocal);
    for (const char* p : {"font", "size", "color", "bold", "italic", "underline", "url", "target",
                          "align", "leftMargin", "rightMargin", "indent", "leading", "tabStops"})
        a.push("f").op(Op::GetVariable).push(p).op(Op::GetMember).op(Op::Trace);
    EXPECT_EQ(run(a, 8), "Arial\n10\n4294967295\ntrue\nfalse\ntrue\nu\nt\nright\n-5\n2\n3\n4\nnull\n");
}

TEST(TextFormat, TabStopsRoundEachItem) {
    Asm a;
    a.push("f").push(0).push("TextFormat").op(Op::NewObject).op(Op::DefineLocal);
    a.push("f").op(Op::GetVariable).push("tabStops");
    a.push(3.5).push(2.5).push(-1.5).push(3).op(Op::InitArray).op(Op::SetMember);
    a.push("f").op(Op::GetVariable).push("tabStops").op(Op::GetMember).op(Op::Trace);
    EXPECT_EQ(run(a, 8), "-2,2,4\n");
}

// TextField.prototype's accessors answer undefined on objects that are not fields, so a
// write lands nowhere; properties newer than the movie are plain slots it can overwrite.
TEST(TextField, PrototypeOnPlainObject) {
    for (int version : {6, 8}) {
        Asm a;
        a.push("o").push(0).push("TextField").op(Op::NewObject).op(Op::DefineLocal);
        for (const char* p : {"text", "antiAliasType"}) {
            a.push("o").op(Op::GetVariable).push(p).push("x").op(Op::SetMember);
            a.push("o").op(Op::GetVariable).push(p).op(Op::GetMember).op(Op::Trace);
        }
        a.push("o").op(Op::GetVariable).push("replaceText").op(Op::GetMember).op(Op::TypeOf).op(Op::Trace);
        EXPECT_EQ(run(a, version), version >= 8 ? "undefined\nundefined\nfunction\n"
                                                : "undefined\nx\nundefined\n")
            << "SWF " << version;
    }
}

} // namespace
