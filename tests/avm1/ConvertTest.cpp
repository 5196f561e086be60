// Number <-> text conversions as the player formats and parses them.
#include "engine/avm1/Convert.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace yx::avm1;

struct NumberText {
    double value;
    const char* text;
};

class NumberToStringTest : public ::testing::TestWithParam<NumberText> {};

TEST_P(NumberToStringTest, Formats) { EXPECT_EQ(numberToString(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Table, NumberToStringTest,
    ::testing::Values(NumberText{0.1 + 0.2, "0.3"}, NumberText{1e21, "1e+21"},
                      NumberText{1e15, "1e+15"}, NumberText{123456789012345.0, "123456789012345"},
                      NumberText{-0.0, "0"}, NumberText{NAN, "NaN"},
                      NumberText{-INFINITY, "-Infinity"}, NumberText{0.0001, "0.0001"},
                      NumberText{0.00001, "0.00001"}, NumberText{1.5e-7, "1.5e-7"},
                      NumberText{4.9406564584124654e-324, "4.94065645841247e-324"},
                      NumberText{1.7976931348623157e308, "1.79769313486231e+308"},
                      NumberText{8.64e15, "8.64e+15"}, NumberText{-2.5, "-2.5"},
                      NumberText{1.0 / 3, "0.333333333333333"}, NumberText{100, "100"}));

TEST(Convert, RadixStringsUseSignedIntegers) {
    EXPECT_EQ(numberToRadix(255, 16), "ff");
    EXPECT_EQ(numberToRadix(-255, 2), "-11111111");
    // NaN and out-of-range values go through INT_MIN, digits and all.
    EXPECT_EQ(numberToRadix(NAN, 2), "-/0000000000000000000000000000000");
    EXPECT_EQ(numberToRadix(-2147483647.9, 36), "-zik0zj");
    EXPECT_EQ(numberToRadix(35, 36), "z");
}

struct ParseCase {
    const char* text;
    int version;
    double value; // NaN compares as NaN
};

class StringToNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StringToNumberTest, Parses) {
    double v = stringToNumber(GetParam().text, GetParam().version);
    if (std::isnan(GetParam().value))
        EXPECT_TRUE(std::isnan(v)) << v;
    else
        EXPECT_EQ(v, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringToNumberTest,
    ::testing::Values(ParseCase{"12", 7, 12}, ParseCase{" 12", 7, 12}, ParseCase{"12 ", 7, NAN},
                      ParseCase{"", 7, NAN}, ParseCase{"0x1F", 6, 31}, ParseCase{"0x1F", 5, NAN},
                      ParseCase{"010", 6, 8}, ParseCase{"010", 5, 10}, ParseCase{"09", 7, 9},
                      ParseCase{"-0x10", 7, -16}, ParseCase{"1e3", 7, 1000},
                      ParseCase{"Infinity", 7, NAN}, ParseCase{"abc", 5, NAN},
                      ParseCase{"abc", 4, 0}, ParseCase{"12abc", 4, 12}, ParseCase{".5", 7, 0.5}));

class ParseIntTest : public ::testing::TestWithParam<std::tuple<const char*, int, double>> {};

TEST_P(ParseIntTest, Parses) {
    auto [text, radix, expected] = GetParam();
    double v = parseIntString(text, radix, radix != 0, 10);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(v)) << v;
    else
        EXPECT_EQ(v, expected);
}

// radix 0 in the table means "not given".
INSTANTIATE_TEST_SUITE_P(
    Table, ParseIntTest,
    ::testing::Values(std::make_tuple("0x123", 0, 291.0), std::make_tuple("-0100", 0, -64.0),
                      std::make_tuple("-0100z", 0, -100.0), std::make_tuple("  077", 0, 77.0),
                      std::make_tuple("077", 0, 63.0), std::make_tuple("0x100", 36, 1296.0),
                      std::make_tuple(" 0x100", 36, 1540944.0),
                      std::make_tuple("-0x100", 0, NAN), std::make_tuple("0x-100", 0, -256.0),
                      std::make_tuple("12aaa", 0, 12.0), std::make_tuple("100", 1, NAN),
                      std::make_tuple("0x", 0, NAN)));

TEST(Convert, ArrayElementIndexWrapsLikeThePlayer) {
    int32_t i = 0;
    ASSERT_TRUE(arrayElementIndex("2147483648", i));
    EXPECT_EQ(i, INT32_MIN);
    ASSERT_TRUE(arrayElementIndex("-5", i));
    EXPECT_EQ(i, -5);
    EXPECT_FALSE(arrayElementIndex("1.5", i));
    EXPECT_FALSE(arrayElementIndex("", i));
}

TEST(Convert, Utf16RoundTrip) {
    std::string s = "A\xC4\x80\xE3\x81\x82\xF0\x9F\x98\x80";
    auto u = toUtf16(s);
    EXPECT_EQ(u.size(), 5u); // A, U+0100, U+3042 and a surrogate pair
    EXPECT_EQ(toUtf8(u), s);
    EXPECT_EQ(utf16Length(s), 5u);
}
