// Sorenson H.263: picture headers, coefficient blocks (both escape forms), whole small
// frames, skipped macroblocks of inter frames, and refusal of truncated or garbled frames.

#include <gtest/gtest.h>

#include "BitWriterMsb.h"
#include "engine/video/H263Decoder.h"
#include "engine/video/Yuv.h"

namespace yx::video {
namespace {

using testing::MsbWriter;

// Picture header up to the first macroblock. size: the 3-bit code; custom sizes follow it.
MsbWriter header(int version, int sizeCode, int w, int h, int type, int quant, int extraBytes = 0,
                 bool deblocking = false) {
    MsbWriter m;
    // A 17-bit start code of value 1, the 5-bit version, an 8-bit temporal reference of 7, then
    // the size code.
    m.bits(1, 17).bits(uint32_t(version), 5).bits(7, 8).bits(uint32_t(sizeCode), 3);
    // Size code 0 carries 8-bit width and height, and size code 1 carries 16-bit ones; other codes
    // carry none.
    if (sizeCode == 0) m.bits(uint32_t(w), 8).bits(uint32_t(h), 8);
    if (sizeCode == 1) m.bits(uint32_t(w), 16).bits(uint32_t(h), 16);
    // Two bits of picture type, the deblocking flag, then the 5-bit quantiser.
    m.bits(uint32_t(type), 2).bit(deblocking).bits(uint32_t(quant), 5);
    // Each extra-information byte is announced by a 1 bit, and the 0 bit after the loop ends the
    // list.
    for (int i = 0; i < extraBytes; ++i) m.bit(true).bits(0xAB, 8);
    m.bit(false);
    return m;
}

struct HeaderCase {
    int sizeCode, w, h, type, extra;
    int wantW, wantH;
};

class H263Header : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(H263Header, SizesTypesAndExtraInformation) {
    const HeaderCase& c = GetParam();
    // The 1010 marker follows the header, so reading it back shows readHeader consumed exactly the
    // header's bits, extra bytes included.
    auto bytes = header(1, c.sizeCode, c.w, c.h, c.type, 9, c.extra).code("1010").bytes();
    Bits b(bytes);
    auto h = H263Decoder::readHeader(b);
    ASSERT_TRUE(h.ok()) << h.error().message;
    EXPECT_EQ(h->width, c.wantW);
    EXPECT_EQ(h->height, c.wantH);
    EXPECT_EQ(int(h->type), c.type);
    EXPECT_EQ(h->quantizer, 9);
    EXPECT_EQ(h->version, 1);
    EXPECT_EQ(b.read(4), 0b1010u) << "reader stops at the first macroblock";
}

// Codes 2 to 6 give fixed sizes, so their w and h inputs are ignored; only codes 0 and 1 take them
// from the stream.
INSTANTIATE_TEST_SUITE_P(Sizes, H263Header,
                         ::testing::Values(HeaderCase{0, 200, 17, 0, 0, 200, 17},
                                           HeaderCase{1, 1000, 600, 1, 2, 1000, 600},
                                           HeaderCase{2, 0, 0, 2, 0, 352, 288},
                                           HeaderCase{3, 0, 0, 0, 1, 176, 144},
                                           HeaderCase{4, 0, 0, 0, 0, 128, 96},
                                           HeaderCase{5, 0, 0, 0, 0, 320, 240},
                                           HeaderCase{6, 0, 0, 0, 0, 160, 120}));

TEST(H263Header, BadHeadersAreErrors) {
    // Each case breaks one rule: size code 7, a 17-bit value of 3 where the start code belongs,
    // version 2, picture type 3, and a custom width of 0.
    auto reserved = header(0, 7, 0, 0, 0, 1).bytes();
    auto noStart = MsbWriter().bits(3, 17).bits(0, 40).bytes();
    auto badVersion = header(2, 6, 0, 0, 0, 1).bytes();
    auto badType = header(0, 6, 0, 0, 3, 1).bytes();
    auto zeroSize = header(0, 0, 0, 16, 0, 1).bytes();
    for (const auto* bytes : {&reserved, &noStart, &badVersion, &badType, &zeroSize}) {
        Bits b(*bytes);
        EXPECT_FALSE(H263Decoder::readHeader(b).ok());
    }
}

TEST(H263Block, IntraDcRunsLevelsAndDequantisation) {
    // DC 100; (run 0, level 1); (run 2, level -3); last (run 0, level 2) with quantiser 4.
    auto bytes = MsbWriter()
                     .bits(100, 8)
                     .code("10").bit(false)
                     .code("0000 0011 10").bit(true)
                     .code("0000 1100 1").bit(false)
                     .code("11") // not part of the block
                     .bytes();
    Bits b(bytes);
    int16_t coef[64];
    // The intra DC of 100 is scaled by 8 to 800; AC levels become q(2|l|+1), less one for an even
    // quantiser, so level 1 at quantiser 4 gives 11.
    ASSERT_TRUE(readH263Block(b, coef, true, true, 4, 0));
    EXPECT_EQ(coef[0], 800);
    EXPECT_EQ(coef[1], 4 * 3 - 1) << "zigzag 1; even quantiser takes one off";
    EXPECT_EQ(coef[9], -(4 * 7 - 1)) << "zigzag 4 -> raster 9";
    EXPECT_EQ(coef[2], 4 * 5 - 1) << "zigzag 5 -> raster 2";
    // The trailing 11 being read back shows the block stopped at its last coefficient.
    EXPECT_EQ(b.read(2), 0b11u);
}

TEST(H263Block, EscapesInBothVersions) {
    int16_t coef[64];
    // Version 0: last, run 6 bits, level 8 bits.
    auto v0 = MsbWriter().code("0000 011").bit(true).bits(3, 6).bits(uint8_t(-20), 8).bytes();
    Bits b0(v0);
    ASSERT_TRUE(readH263Block(b0, coef, false, true, 5, 0));
    // Run 3 puts the coefficient at zigzag 3, raster 16; level -20 at quantiser 5 gives -(5 * 41)
    // = -205.
    EXPECT_EQ(coef[16], -(5 * 41)) << "zigzag 3; odd quantiser: q(2|l|+1)";
    // Version 1: format bit, last, run, then 7 or 11 bits.
    auto v1 = MsbWriter()
                  .code("0000 011").bit(false).bit(false).bits(0, 6).bits(0x7F & uint32_t(-2), 7)
                  .code("0000 011").bit(true).bit(true).bits(1, 6).bits(1000, 11)
                  .bytes();
    Bits b1(v1);
    // The first escape's format bit 0 picks a 7-bit level, -2 at quantiser 1 giving -5 at position
    // 0. The second picks 11 bits and is last, and run 1 lands at zigzag 2 (raster 8) with 1 *
    // 2001.
    ASSERT_TRUE(readH263Block(b1, coef, false, true, 1, 1));
    EXPECT_EQ(coef[0], -5);
    EXPECT_EQ(coef[8], 2001) << "zigzag 2, eleven-bit level";
}

TEST(H263Block, RunsPastTheBlockAndForbiddenValuesFail) {
    int16_t coef[64];
    // The first escape's run of 63, with the intra DC already in place, leaves no position for the
    // coefficient.
    auto longRun = MsbWriter().code("0000 011").bit(false).bits(63, 6).bits(1, 8)
                       .code("0000 011").bit(true).bits(1, 6).bits(1, 8).bytes();
    Bits a(longRun);
    EXPECT_FALSE(readH263Block(a, coef, true, true, 1, 0)) << "intra: run 63 after the DC";
    // An escape whose level is 0 is refused.
    auto zeroLevel = MsbWriter().code("0000 011").bit(true).bits(0, 6).bits(0, 8).bytes();
    Bits z(zeroLevel);
    EXPECT_FALSE(readH263Block(z, coef, false, true, 1, 0));
    auto dc0 = MsbWriter().bits(0, 8).bytes();
    Bits d(dc0);
    // Here the block reads only an 8-bit DC, and a DC of 0 is refused.
    EXPECT_FALSE(readH263Block(d, coef, true, false, 1, 0));
    auto truncated = MsbWriter().code("10").bytes(); // sign bit then nothing: runs out
    // The span has length 0, so the very first read runs out.
    Bits t(std::span(truncated.data(), 0));
    EXPECT_FALSE(readH263Block(t, coef, false, true, 1, 0));
}

TEST(H263Transform, FlatBlockAndOneCosine) {
    int16_t block[64] = {};
    block[0] = 800; // DC 100 * 8
    // A DC of 800 turns into a flat 100 over all 64 pixels, matching the 8x DC scale used by the
    // block reader.
    inverseDct8x8(block);
    for (int16_t v : block) EXPECT_EQ(v, 100);
    int16_t wave[64] = {};
    wave[1] = 100; // first horizontal frequency: symmetric, largest at the edges
    inverseDct8x8(wave);
    // A single horizontal cosine is odd about the block's middle, so mirrored columns carry
    // opposite values.
    EXPECT_EQ(wave[0], -wave[7]);
    EXPECT_EQ(wave[3], -wave[4]);
    EXPECT_GT(wave[0], wave[3]);
    // Only row 0 of coefficients is set, so there is no vertical frequency and row 7 equals row 0.
    EXPECT_EQ(wave[0], wave[56]) << "every row the same";
}

// A 32x16 intra frame: two macroblocks, no coefficients beyond DC.
std::vector<uint8_t> flatIntra(int lumaDc, int cbDc, int crDc, int rightLumaDc = -1, int quant = 2,
                               bool deblocking = false) {
    // Size code 0 with 32x16 gives two 16x16 macroblocks side by side.
    MsbWriter m = header(0, 0, 32, 16, 0, quant, 0, deblocking);
    for (int mb = 0; mb < 2; ++mb) {
        m.code("1");    // MCBPC: intra, no chroma coefficients
        m.code("0011"); // CBPY: no luma coefficients
        // Only the right macroblock may take a different luma DC, which makes a vertical edge at x
        // = 16.
        const int dc = mb == 1 && rightLumaDc >= 0 ? rightLumaDc : lumaDc;
        // Four luma DCs follow, then one Cb and one Cr DC; no AC coefficients are coded.
        for (int k = 0; k < 4; ++k) m.bits(uint32_t(dc), 8);
        m.bits(uint32_t(cbDc), 8).bits(uint32_t(crDc), 8);
    }
    return m.bytes();
}

TEST(H263Frame, IntraFrameOfFlatMacroblocks) {
    H263Decoder dec;
    auto f = flatIntra(100, 60, 200);
    EXPECT_TRUE(H263Decoder::isKeyframe(f));
    ASSERT_TRUE(dec.decode(f).ok());
    EXPECT_EQ(dec.frame().y[5], 100);
    EXPECT_EQ(dec.frame().u[3], 60);
    EXPECT_EQ(dec.frame().v[15], 200);
    ASSERT_EQ(dec.picture().width, 32);
    ASSERT_EQ(dec.picture().height, 16);
    // The last pixel (31, 15) equals the conversion of the flat DCs, since both planes are
    // uniform.
    EXPECT_EQ(dec.picture().argb[31 + 15 * 32], yuvToArgb(100, 60, 200));
}

TEST(H263Frame, DeblockingSmoothsBlockEdgesWhenTheFrameOrStreamAsks) {
    // Luma 100 | 60 across x = 16 at quantiser 31 (strength 12): the step of -15 moves the
    // inner pixels by 9 and the outer ones by 5 (half of -9 rounds down to -5).
    const auto smoothed = [](H263Decoder& dec, const std::vector<uint8_t>& f) {
        EXPECT_TRUE(dec.decode(f).ok());
        const auto& y = dec.frame().y;
        // Pixels 13 to 18 straddle the macroblock edge at x = 16; pixels 7 and 8 straddle the
        // inner block edge, where both sides are 100.
        return std::vector<int>{y[13], y[14], y[15], y[16], y[17], y[18], y[7], y[8]};
    };
    H263Decoder frameAsks;
    EXPECT_EQ(smoothed(frameAsks, flatIntra(100, 128 + 1, 128 + 1, 60, 31, true)),
              (std::vector<int>{100, 95, 91, 69, 65, 60, 100, 100}));
    H263Decoder streamOff;
    // With setDeblocking(1) the frame's deblocking flag is overridden and the edge stays sharp.
    streamOff.setDeblocking(1);
    EXPECT_EQ(smoothed(streamOff, flatIntra(100, 129, 129, 60, 31, true)),
              (std::vector<int>{100, 100, 100, 60, 60, 60, 100, 100}));
    H263Decoder streamOn;
    // With setDeblocking(2) smoothing happens even though the frame does not ask for it.
    streamOn.setDeblocking(2);
    EXPECT_EQ(smoothed(streamOn, flatIntra(100, 129, 129, 60, 31, false))[2], 91);
    H263Decoder lowQuant; // strength 1 leaves a step this large alone
    EXPECT_EQ(smoothed(lowQuant, flatIntra(100, 129, 129, 60, 2, true))[2], 100);
}

TEST(H263Frame, SkippedMacroblocksOfAnInterFrameCopyTheFrameBefore) {
    H263Decoder dec;
    ASSERT_TRUE(dec.decode(flatIntra(100, 60, 200)).ok());
    // First macroblock skipped; the second coded as intra with new DCs.
    MsbWriter m = header(0, 0, 32, 16, 1, 2);
    // A COD bit of 1 skips the first macroblock.
    m.bit(true);
    m.bit(false).code("0001 1").code("0011"); // COD 0, MCBPC intra/cbpc 0, CBPY 0 (intra reading)
    for (int k = 0; k < 4; ++k) m.bits(50, 8);
    m.bits(128 + 1, 8).bits(128 + 1, 8);
    ASSERT_TRUE(dec.decode(m.bytes()).ok());
    EXPECT_FALSE(H263Decoder::isKeyframe(m.bytes()));
    // Pixel 3 lies in the skipped left macroblock and keeps the keyframe's 100; pixel 20 lies in
    // the right one, decoded fresh.
    EXPECT_EQ(dec.frame().y[3], 100) << "copied";
    EXPECT_EQ(dec.frame().y[20], 50) << "decoded";
    EXPECT_EQ(dec.frame().u[10], 129);
}

TEST(H263Frame, MotionVectorsMoveThePictureInHalfPixels) {
    H263Decoder dec;
    ASSERT_TRUE(dec.decode(flatIntra(100, 129, 129, 50)).ok()); // luma 100 | 50 at x = 16
    // Macroblock 0: INTER, no coefficients, vector (+7.5, 0) pixels; macroblock 1 skipped.
    MsbWriter m = header(0, 0, 32, 16, 1, 2);
    m.bit(false).code("1").code("11"); // COD 0, MCBPC inter/cbpc 0, CBPY 15 -> none coded
    m.code("0000 0011 010").code("1");  // MVD x = +15 half pixels, y = 0
    // The second macroblock is skipped with COD 1.
    m.bit(true);
    ASSERT_TRUE(dec.decode(m.bytes()).ok());
    const auto& y = dec.frame().y;
    // The +15 half-pixel vector (7.5 pixels) reads pixel 0 as the mean of reference columns 7 and
    // 8, both 100.
    EXPECT_EQ(y[0], 100) << "average of 7 and 8";
    EXPECT_EQ(y[8], 75) << "average of 15 and 16: (100 + 50 + 1) / 2";
    EXPECT_EQ(y[9], 50);
    EXPECT_EQ(y[15 * 32 + 15], 50) << "the whole macroblock moves, last row included";
    EXPECT_EQ(y[20], 50) << "skipped macroblock copied";
}

TEST(H263Frame, InterFrameWithoutAKeyframeAndCorruptFramesFail) {
    H263Decoder fresh;
    MsbWriter m = header(0, 0, 32, 16, 1, 2);
    // Both macroblocks are skipped, but a fresh decoder has no earlier frame to copy, so decoding
    // fails.
    m.bit(true).bit(true);
    EXPECT_FALSE(fresh.decode(m.bytes()).ok());

    H263Decoder dec;
    const auto good = flatIntra(100, 60, 200);
    ASSERT_TRUE(dec.decode(good).ok());
    const auto before = dec.picture().argb;
    // Every proper prefix of a good frame must be refused.
    for (size_t n = 0; n + 1 < good.size(); ++n)
        EXPECT_FALSE(dec.decode(std::span(good.data(), n)).ok()) << "cut at " << n;
    std::vector<uint8_t> garbage = good;
    // Overwriting starts at byte 5, so the start code and version survive and the garbage is
    // reached inside the picture.
    for (size_t i = 5; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 91 + 3);
    (void)dec.decode(garbage); // may or may not parse; must stay in bounds
    // Size code 1 with a 4000x4000 picture, then a single macroblock bit where the data ends.
    auto huge = MsbWriter().bits(1, 17).bits(0, 5).bits(0, 8).bits(1, 3).bits(4000, 16).bits(4000, 16)
               .bits(0, 2).bit(false).bits(1, 5).bit(false).code("1").bytes();
    EXPECT_FALSE(dec.decode(huge).ok()) << "a large picture whose data ends at once";
    H263Decoder after;
    // A fresh decoder must produce the same pixels from the good frame as the first decode did.
    ASSERT_TRUE(after.decode(good).ok());
    EXPECT_EQ(after.picture().argb, before);
}

} // namespace
} // namespace yx::video
