// yxswf's case-file reader and judges: the TOML subset case files use, the trace rules
// (exact, bare numbers, number patterns) and the image rule (tolerance, outlier budget).

#include <gtest/gtest.h>

#include <QImage>

#include "support/Judge.h"
#include "support/Toml.h"

namespace yxswf {
namespace {

TEST(Toml, ReadsACaseFile) {
    TomlResult r = parseToml(R"toml(source = "ruffle-rs/ruffle tests/x"   # where from
frames = 12
fps = 24.0
stage = { width = 550.0, height = 400.0 }
needs_audio = true
approx = { epsilon = 1e-14, number_patterns = ["(\\d+\\.\\d+)", 'lit\d'] }

[[image]]
name = "output"
at = "last_frame"
checks = [{ tolerance = 0, max_outliers = 0 }, { tolerance = 16, max_outliers = 1_300 }]

[[image]]
name = "second"
at = 5
)toml");
    ASSERT_TRUE(r.ok()) << r.error;
    const TomlValue& c = r.root;
    EXPECT_EQ(c.str("source"), "ruffle-rs/ruffle tests/x");
    EXPECT_EQ(c.num("frames", 0), 12);
    EXPECT_TRUE(c.flag("needs_audio", false));
    EXPECT_EQ(c.get("stage")->num("height", 0), 400);
    const TomlValue* patterns = c.get("approx")->get("number_patterns");
    ASSERT_EQ(patterns->array.size(), 2u);
    EXPECT_EQ(patterns->array[0].string, "(\\d+\\.\\d+)");
    EXPECT_EQ(patterns->array[1].string, "lit\\d");
    const TomlValue* images = c.get("image");
    ASSERT_EQ(images->array.size(), 2u);
    EXPECT_EQ(images->array[0].get("checks")->array[1].num("max_outliers", 0), 1300);
    EXPECT_EQ(images->array[1].num("at", 0), 5);
    EXPECT_EQ(c.str("missing", "fallback"), "fallback");
}

TEST(Toml, ErrorsNameTheLine) {
    for (const char* bad : {"a = 1\nb = \"open\n", "a = 1\na = 2\n", "a = 1\n= 3\n", "a = 1\nb = [1, 2 x]\n",
                            "a = 1\n[t\n", "a = 1\nb = nope\n"}) {
        TomlResult r = parseToml(bad);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error.rfind("line 2:", 0), 0u) << r.error;
    }
}

struct TraceCase {
    const char* name;
    std::string actual, expected;
    const char* approx; // TOML for the approx table, or null
    bool matches;
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class TraceRules : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceRules, Judge) {
    const TraceCase& c = GetParam();
    TomlResult approx;
    if (c.approx) {
        approx = parseToml(std::string("approx = ") + c.approx + "\n");
        ASSERT_TRUE(approx.ok()) << approx.error;
    }
    std::string reason;
    bool ok = traceMatches(c.actual, c.expected, c.approx ? approx.root.get("approx") : nullptr, reason);
    EXPECT_EQ(ok, c.matches) << reason;
    if (!ok) {
        EXPECT_FALSE(reason.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Yxswf, TraceRules,
    ::testing::Values(
        TraceCase{"Exact", "a\nb\n", "a\nb\n", nullptr, true},
        TraceCase{"ExpectedCrLf", "a\nb\n", "a\r\nb\r\n", nullptr, true},
        TraceCase{"NulDropped", std::string("a\0b\n", 4), "ab\n", nullptr, true},
        TraceCase{"MissingLastNewline", "a\n", "a", nullptr, false},
        TraceCase{"OneLineDiffers", "a\nb\n", "a\nc\n", nullptr, false},
        TraceCase{"BareNumbersWithinEpsilon", "1.00001\nx\n", "1\nx\n", "{ epsilon = 0.001, bare_numbers = true }", true},
        TraceCase{"BareNumbersTooFar", "1.01\n", "1\n", "{ epsilon = 0.001, bare_numbers = true }", false},
        TraceCase{"BareNaNEqualsNaN", "NaN\n", "NaN\n", "{ epsilon = 0.1, bare_numbers = true }", true},
        TraceCase{"BareTextStillExact", "abc\n", "abd\n", "{ epsilon = 5.0, bare_numbers = true }", false},
        TraceCase{"LineCountMustMatch", "1\n2\n", "1\n", "{ epsilon = 5.0, bare_numbers = true }", false},
        TraceCase{"RelativeTolerance", "1000001\n", "1000000\n", "{ max_relative = 1e-5, bare_numbers = true }", true},
        TraceCase{"DefaultEpsilonIsTight", "0.30000000000000004\n", "0.3\n", "{ bare_numbers = true }", true},
        TraceCase{"PatternNumbers", "angle=1.0004 deg\n", "angle=1.0 deg\n", R"j({ epsilon = 0.001, number_patterns = ["angle=([\\d.]+)"] })j", true},
        TraceCase{"PatternRestMustMatch", "angle=1.0 rad\n", "angle=1.0 deg\n", R"j({ epsilon = 0.001, number_patterns = ["angle=([\\d.]+)"] })j", false},
        TraceCase{"PatternMissingFallsBackToExact", "no angle\n", "no angle\n", R"j({ epsilon = 0.001, number_patterns = ["angle=([\\d.]+)"] })j", true},
        TraceCase{"PatternEveryMatchCounts", "1.0 2.5\n", "1.0 2.0\n", R"j({ epsilon = 0.1, number_patterns = ["(\\d+\\.\\d+)"] })j", false}),
    [](const auto& info) { return std::string(info.param.name); });

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

TEST(ImageRule, ToleranceAndOutliersCountChannels) {
    QImage expected = solid(4, 4, qRgba(100, 100, 100, 255));
    QImage actual = expected;
    actual.setPixel(0, 0, qRgba(103, 100, 96, 255)); // two channels off, by 3 and 4
    std::string reason;
    EXPECT_FALSE(imageMatches(actual, expected, {2, 1}, reason));
    EXPECT_NE(reason.find("2 channel outliers"), std::string::npos) << reason;
    EXPECT_TRUE(imageMatches(actual, expected, {2, 2}, reason));
    EXPECT_TRUE(imageMatches(actual, expected, {4, 0}, reason));
    EXPECT_FALSE(imageMatches(solid(4, 5, 0), expected, {255, 1000}, reason));
    EXPECT_NE(reason.find("size"), std::string::npos);
}

TEST(ImageRule, PremultipliedRenderingsCompareAsPlainRgba) {
    QImage expected = solid(2, 2, qRgba(255, 0, 0, 128));
    QImage actual = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::string reason;
    EXPECT_TRUE(imageMatches(actual, expected, {1, 0}, reason)) << reason;
}

} // namespace
} // namespace yxswf
