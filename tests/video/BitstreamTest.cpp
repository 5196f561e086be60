// The bit reader and the code tables the H.263 decoder reads with.

#include <gtest/gtest.h>

#include "BitWriterMsb.h"
#include "engine/video/Bits.h"
#include "engine/video/H263Tables.h"
#include "engine/video/Yuv.h"

namespace yx::video {
namespace {

using testing::MsbWriter;

TEST(VideoBits, ReadsPastTheEndAsZerosAndSaysSo) {
    const uint8_t data[] = {0xB5, 0x0F};
    Bits b(data);
    EXPECT_EQ(b.read(3), 0b101u);
    EXPECT_EQ(b.readSigned(5), -11) << "1 0101, two's complement";
    EXPECT_FALSE(b.overrun());
    EXPECT_EQ(b.read(12), 0x0F0u) << "the last four bits, then zeros";
    EXPECT_TRUE(b.overrun());
}

struct CodeCase {
    const char* table;
    const char* code;
    int value;
};

const Vlc& tableNamed(std::string_view name) {
    if (name == "mcbpcIntra") return h263::mcbpcIntra();
    if (name == "mcbpcInter") return h263::mcbpcInter();
    if (name == "cbpy") return h263::cbpy();
    if (name == "mvd") return h263::mvd();
    return h263::tcoef();
}

class H263Codes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(H263Codes, DecodeToTheirValueAndConsumeExactlyTheirBits) {
    const CodeCase& c = GetParam();
    // The code, then a marker the next read must find intact.
    auto bytes = MsbWriter().code(c.code).code("1011 0").bytes();
    Bits b(bytes);
    EXPECT_EQ(tableNamed(c.table).read(b), c.value) << c.table << " " << c.code;
    EXPECT_EQ(b.read(5), 0b10110u) << "bits consumed by " << c.code;
}

constexpr int tc(int last, int run, int level) { return (last << 12) | (run << 6) | level; }

INSTANTIATE_TEST_SUITE_P(
    Tables, H263Codes,
    ::testing::Values(CodeCase{"mcbpcIntra", "1", 3 << 2}, CodeCase{"mcbpcIntra", "0000 11", (4 << 2) | 3},
                      CodeCase{"mcbpcIntra", "0000 0000 1", h263::kStuffing},
                      CodeCase{"mcbpcInter", "1", 0}, CodeCase{"mcbpcInter", "010", 2 << 2},
                      CodeCase{"mcbpcInter", "0000 011", (3 << 2) | 3},
                      CodeCase{"mcbpcInter", "0000 0001 0", (4 << 2) | 3},
                      CodeCase{"cbpy", "11", 15}, CodeCase{"cbpy", "0011", 0}, CodeCase{"cbpy", "0000 10", 6},
                      CodeCase{"mvd", "1", 0}, CodeCase{"mvd", "011", -1}, CodeCase{"mvd", "0000 0101 10", 8},
                      CodeCase{"mvd", "0000 0000 0011 1", -31},
                      CodeCase{"tcoef", "10", tc(0, 0, 1)}, CodeCase{"tcoef", "0000 0100 000", tc(0, 0, 12)},
                      CodeCase{"tcoef", "0111", tc(1, 0, 1)}, CodeCase{"tcoef", "0000 0101 1111", tc(1, 40, 1)},
                      CodeCase{"tcoef", "0000 0101 0111", tc(0, 26, 1)},
                      CodeCase{"tcoef", "0000 011", h263::kEscape}));

TEST(VideoBits, CodesOutsideATableAreRefused) {
    auto bytes = MsbWriter().code("0000 0000 0000 0000").bytes();
    Bits b(bytes);
    EXPECT_EQ(h263::tcoef().read(b), Vlc::kInvalid);
    EXPECT_EQ(b.position(), 0u) << "nothing consumed";
    EXPECT_EQ(h263::mcbpcIntra().read(b), Vlc::kInvalid);
}

// Studio-range luma and chroma as Flash Player shows them (grey levels read off its output).
TEST(VideoYuv, StudioRangeLumaAndChroma) {
    struct {
        int y, u, v;
        uint32_t argb;
    } cases[] = {
        {16, 128, 128, 0xFF000000}, {235, 128, 128, 0xFFFFFFFF}, {20, 128, 128, 0xFF050505},
        {128, 128, 128, 0xFF828282}, {7, 128, 128, 0xFF000000},  {250, 128, 128, 0xFFFFFFFF},
        {81, 90, 255, 0xFFFF0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(yuvToArgb(c.y, c.u, c.v), c.argb) << c.y << "," << c.u << "," << c.v;
}

} // namespace
} // namespace yx::video
