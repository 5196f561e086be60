// Decoding each SWF sound format to output-rate stereo, against known PCM.

#include "AudioTestUtil.h"
#include "engine/audio/Decoders.h"
#include "engine/audio/SoundDecode.h"

#include <gtest/gtest.h>
#include <random>

namespace yx::audio {
namespace {

using namespace test;
using format::SoundFormat;

struct PcmCase {
    const char* name;
    SoundFormat format;
    uint8_t rateCode;
    bool is16, stereo;
};

class PcmDecode : public ::testing::TestWithParam<PcmCase> {};

TEST_P(PcmDecode, UpsamplesExactlyAndKeepsChannels) {
    const PcmCase c = GetParam();
    const int channels = c.stereo ? 2 : 1;
    std::vector<int16_t> src;
    for (int i = 0; i < 300; ++i) {
        src.push_back(int16_t(i * 97 - 14000));
        if (c.stereo) src.push_back(int16_t(9000 - i * 53));
    }
    const auto d = decodeDefineSound(
        defineSound(uint8_t(c.format), c.rateCode, c.is16, c.stereo, 300, pcmBytes(src, c.is16)));
    ASSERT_TRUE(d.error.empty()) << d.error;
    const size_t factor = size_t(8) >> c.rateCode;
    ASSERT_EQ(d.clip->frames(), 300 * factor);
    // Output frame (i + 1) * factor lies exactly on input i (one input of delay when
    // interpolating; none at the output rate).
    const size_t delay = factor == 1 ? 0 : 1;
    for (size_t i = 0; i + 1 < 300; ++i)
        for (int ch = 0; ch < 2; ++ch) {
            int16_t want = src[i * size_t(channels) + size_t(c.stereo ? ch : 0)];
            if (!c.is16) want = int16_t((want >> 8) * 256);
            ASSERT_EQ(d.clip->samples[((i + delay) * factor) * 2 + size_t(ch)], want)
                << "input " << i << " ch " << ch;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PcmDecode,
    ::testing::Values(PcmCase{"native16mono44", SoundFormat::PcmNativeEndian, 3, true, false},
                      PcmCase{"native8stereo22", SoundFormat::PcmNativeEndian, 2, false, true},
                      PcmCase{"le16stereo11", SoundFormat::PcmLittleEndian, 1, true, true},
                      PcmCase{"le8mono5k", SoundFormat::PcmLittleEndian, 0, false, false},
                      PcmCase{"le16mono5k", SoundFormat::PcmLittleEndian, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcmDecode, SampleCountLimitsTheData) {
    const std::vector<int16_t> src(100, 1000);
    const auto d = decodeDefineSound(defineSound(3, 3, true, false, 40, pcmBytes(src, true)));
    EXPECT_EQ(d.clip->frames(), 40u);
}

TEST(AdpcmDecode, HandDecodedPacket) {
    // 4-bit codes, initial sample 0, index 0, then codes 7, 7, 15, 0.
    const std::vector<uint8_t> data = {0x80, 0x00, 0x00, 0x77, 0xF0};
    const DecodeResult r = decodeAdpcm(data, false);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.samples, (std::vector<int16_t>{0, 11, 41, -22, -13}));
}

TEST(AdpcmDecode, StereoPacketInterleavesLeftThenRight) {
    // 2-bit codes; left starts at 1000, right at -1000, both index 0; codes L=1 R=3 (up/down).
    // Layout: size(2) L sample(16) L index(6) R sample(16) R index(6) L code(2) R code(2).
    std::vector<bool> bits;
    auto put = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
    };
    put(0, 2);
    put(uint16_t(1000), 16);
    put(0, 6);
    put(uint16_t(int16_t(-1000)), 16);
    put(0, 6);
    put(1, 2);
    put(3, 2);
    std::vector<uint8_t> data((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        data[i / 8] |= uint8_t(bits[i] << (7 - i % 8));
    const DecodeResult r = decodeAdpcm(data, true);
    // step 7: magnitude 1 adds 7 to the half step 3. (The pad bits after may decode too;
    // a DefineSound's SampleCount trims them.)
    ASSERT_GE(r.samples.size(), 4u);
    EXPECT_EQ(std::vector<int16_t>(r.samples.begin(), r.samples.begin() + 4),
              (std::vector<int16_t>{1000, -1000, 1010, -1010}));
}

struct AdpcmCase {
    int bits;
    bool stereo;
    double minSnrDb;
};

class AdpcmRoundTrip : public ::testing::TestWithParam<AdpcmCase> {};

TEST_P(AdpcmRoundTrip, EncodedSineDecodesCloseToSource) {
    const AdpcmCase c = GetParam();
    // Longer than two packets so packet boundaries are crossed.
    const size_t frames = 9000;
    const auto src = sine(300, 22050, frames, 12000, c.stereo ? 2 : 1, 700);
    const auto bytes = encodeAdpcm(src, c.stereo, c.bits);
    const auto d = decodeDefineSound(defineSound(1, 2, true, c.stereo, uint32_t(frames), bytes));
    ASSERT_TRUE(d.error.empty()) << d.error;
    ASSERT_EQ(d.clip->frames(), frames * 2);
    for (int ch = 0; ch < (c.stereo ? 2 : 1); ++ch) {
        const auto ref = sine(ch == 0 ? 300 : 700, 44100, frames * 2 - 4, 12000);
        size_t shift = 99;
        EXPECT_GT(bestSnrDb(d.clip->samples, ch, ref, 4, &shift), c.minSnrDb) << "channel " << ch;
        EXPECT_LE(shift, 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(CodeSizes, AdpcmRoundTrip,
                         ::testing::Values(AdpcmCase{2, false, 8}, AdpcmCase{3, true, 14},
                                           AdpcmCase{4, false, 20}, AdpcmCase{5, true, 26}),
                         [](const auto& info) {
                             return std::to_string(info.param.bits) +
                                    (info.param.stereo ? "bitStereo" : "bitMono");
                         });

std::vector<uint8_t> withSeek(int16_t seek, const std::vector<uint8_t>& frames) {
    std::vector<uint8_t> d = {uint8_t(uint16_t(seek) & 0xFF), uint8_t(uint16_t(seek) >> 8)};
    d.insert(d.end(), frames.begin(), frames.end());
    return d;
}

// Fixture: 0.3 s of a 440 Hz sine at half scale, 22050 Hz mono, lame 32 kbit/s.
TEST(Mp3Decode, MonoFixtureMatchesTheSineItWasMadeFrom) {
    const auto mp3 = readFixture("mono22k.mp3");
    ASSERT_FALSE(mp3.empty());
    const auto d = decodeDefineSound(defineSound(2, 2, true, false, 6615, withSeek(0, mp3)));
    ASSERT_TRUE(d.error.empty()) << d.error;
    EXPECT_EQ(d.clip->frames(), 6615u * 2); // SampleCount cuts the encoder's tail padding
    const auto ref = sine(440, 44100, 8000, 16384);
    size_t shift = 0;
    EXPECT_GT(bestSnrDb(d.clip->samples, 0, ref, 3000, &shift), 15);
    EXPECT_GT(shift, 1000u); // encoder and decoder delay, before SeekSamples is applied

    // SeekSamples (source rate) removes that delay.
    const auto seeked =
        decodeDefineSound(defineSound(2, 2, true, false, 6615, withSeek(int16_t(shift / 2), mp3)));
    size_t shift2 = 99;
    EXPECT_GT(bestSnrDb(seeked.clip->samples, 0, ref, 40, &shift2), 15);
    EXPECT_LE(shift2, 4u);
}

// Fixture: 0.2 s, 44100 Hz stereo, 440 Hz left and 1000 Hz right, lame 64 kbit/s.
TEST(Mp3Decode, StereoFixtureKeepsLeftAndRight) {
    const auto mp3 = readFixture("stereo44k.mp3");
    const auto d = decodeDefineSound(defineSound(2, 3, true, true, 8820, withSeek(0, mp3)));
    ASSERT_TRUE(d.error.empty()) << d.error;
    ASSERT_EQ(d.clip->frames(), 8820u);
    // 0.1 s from the middle: 88 crossings at 440 Hz, 200 at 1000 Hz.
    EXPECT_NEAR(double(zeroCrossings(d.clip->samples, 0, 3000, 7410)), 88, 4);
    EXPECT_NEAR(double(zeroCrossings(d.clip->samples, 1, 3000, 7410)), 200, 4);
    EXPECT_GT(bestSnrDb(d.clip->samples, 1, sine(1000, 44100, 6000, 16384), 3000), 15);
}

TEST(Mp3Decode, WholeFileForScripts) {
    const auto d = decodeMp3File(readFixture("mono22k.mp3"));
    ASSERT_TRUE(d.error.empty()) << d.error;
    // Whole MP3 frames of 576 samples, twice over after upsampling.
    EXPECT_EQ(d.clip->frames() % 1152, 0u);
    EXPECT_GE(d.clip->frames(), 6615u * 2);
}

struct BadCase {
    const char* name;
    format::DefineSound sound;
    bool expectError;
    size_t maxFrames;
};

std::vector<BadCase> badCases() {
    const auto mp3 = readFixture("mono22k.mp3");
    std::vector<uint8_t> truncated(mp3.begin(), mp3.begin() + 700);
    std::vector<uint8_t> garbage(900);
    std::mt19937 rng(7);
    for (auto& b : garbage)
        b = uint8_t(rng() & 0xFE); // no 0xFF: no frame sync anywhere
    std::vector<uint8_t> pcmOdd = {1, 2, 3, 4, 5};
    return {
        {"mp3Truncated", defineSound(2, 2, true, false, 6615, withSeek(0, truncated)), false,
         6615 * 2 - 1},
        {"mp3Garbage", defineSound(2, 2, true, false, 6615, withSeek(0, garbage)), true, 0},
        {"mp3NoSeekField", defineSound(2, 2, true, false, 6615, {0x00}), true, 0},
        {"adpcmEmpty", defineSound(1, 2, true, false, 100, {}), true, 0},
        {"adpcmHeaderCut", defineSound(1, 2, true, true, 100, {0x40, 0x12, 0x34}), true, 0},
        {"pcmOddLength", defineSound(3, 3, true, false, 100, pcmOdd), true, 2},
        {"unknownFormat", defineSound(9, 2, true, false, 100, {1, 2, 3, 4}), true, 0},
    };
}

class MalformedSound : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedSound, DecodesWhatItCanWithoutCrashing) {
    const BadCase& c = GetParam();
    const auto d = decodeDefineSound(c.sound);
    ASSERT_NE(d.clip, nullptr);
    EXPECT_EQ(!d.error.empty(), c.expectError) << d.error;
    EXPECT_LE(d.clip->frames(), c.maxFrames);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedSound, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct LibraryCase {
    const char* name;
    uint8_t format, rateCode;
    uint32_t sampleCount;
    size_t dataBytes, frames;
    bool expectError;
};

class LibraryFormat : public ::testing::TestWithParam<LibraryCase> {};

// Nellymoser and Speex decode through the codec library: a sound is as long as its sample
// count, or as the whole codec frames its data holds when those are fewer. Speex data that is
// no Speex is reported, not played.
TEST_P(LibraryFormat, LengthIsTheSampleCountOrWhatTheDataHolds) {
    const LibraryCase c = GetParam();
    const auto d = decodeDefineSound(defineSound(c.format, c.rateCode, true, false, c.sampleCount,
                                                 std::vector<uint8_t>(c.dataBytes, 0x5A)));
    EXPECT_EQ(!d.error.empty(), c.expectError) << d.error;
    EXPECT_EQ(d.clip->frames(), c.frames);
}

// (64-byte Nellymoser frames of 256 samples; the 16 and 8 kHz formats ignore the rate code.)
INSTANTIATE_TEST_SUITE_P(Formats, LibraryFormat,
                         ::testing::Values(LibraryCase{"nellymoser22k", 6, 2, 2560, 640, 5120, false},
                                           LibraryCase{"nellymoser22kCountShorter", 6, 2, 1000, 640, 2000, false},
                                           LibraryCase{"nellymoser16kPartFrameLeft", 4, 3, 1600, 400, 4234, false},
                                           LibraryCase{"nellymoser8k", 5, 0, 768, 200, 4234, false},
                                           LibraryCase{"speexGarbage", 11, 1, 3200, 100, 0, true},
                                           LibraryCase{"hugeCountBoundByData", 6, 3, 0xFFFFFFFFu, 10, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MalformedSound, RandomBytesInEveryFormatNeverCrash) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(rng() % 600);
        for (auto& b : data)
            b = uint8_t(rng());
        if (round % 3 == 0 && data.size() > 6) { // look like an MP3 frame header now and then
            data[2] = 0xFF;
            data[3] = 0xF3;
        }
        const uint8_t formats[] = {0, 1, 2, 3, 6, 11};
        for (uint8_t f : formats) {
            const auto d = decodeDefineSound(defineSound(f, uint8_t(rng() & 3), rng() & 1,
                                                         rng() & 1, uint32_t(rng() % 5000), data));
            ASSERT_NE(d.clip, nullptr);
            ASSERT_LE(d.clip->frames(), 5000u * 8 + 8);
        }
    }
}

} // namespace
} // namespace yx::audio
