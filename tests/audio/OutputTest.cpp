// Offline output: per-frame sample counts and the WAV file.

#include "engine/audio/AudioEngine.h"
#include "engine/audio/FrameAudio.h"
#include "engine/audio/WavWriter.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace yx::audio {
namespace {

// Per-frame sample counts must sum to frames × 44100 / fps with no drift: 12 fps for one frame
// gives 3675, and 29970 frames at 29.97 fps give exactly 1000 s.
TEST(FrameAudio, FrameSharesAddUpWithoutDrift) {
    struct Case {
        double fps;
        uint64_t frames, expected;
    } cases[] = {{24, 24, 44100},
                 {12, 1, 3675},
                 {30, 3, 4410},
                 {29.97, 29970, 44100000},
                 {7, 7 * 3600, 44100 * 3600}};
    for (const Case& c : cases) {
        AudioEngine engine;
        FrameAudio audio(engine, c.fps);
        uint64_t total = 0;
        // Rendering is capped at 2000 frames for speed. Longer cases check only framesAfter.
        for (uint64_t i = 0; i < std::min<uint64_t>(c.frames, 2000); ++i)
            total += audio.renderFrame().size() / 2;
        if (c.frames <= 2000) {
            EXPECT_EQ(total, c.expected) << c.fps;
        }
        EXPECT_EQ(FrameAudio::framesAfter(c.frames, c.fps), c.expected) << c.fps;
    }
}

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit value at a byte offset.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

TEST(WavWriter, WritesAHeaderThatMatchesTheData) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("out.wav").toStdString();
    WavWriter w;
    ASSERT_TRUE(w.open(path));
    const std::vector<int16_t> a = {1, -1, 300, -300};
    const std::vector<int16_t> b = {32767, -32768};
    ASSERT_TRUE(w.write(a));
    ASSERT_TRUE(w.write(b));
    ASSERT_TRUE(w.close());
    const auto f = slurp(path);
    // A 44-byte header plus 6 samples × 2 bytes. The RIFF size at offset 4 counts everything after
    // its own 8 bytes, so it is 36 + 12.
    ASSERT_EQ(f.size(), 44u + 12u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    EXPECT_EQ(le32(f, 4), 36u + 12u);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(f, 24), 44100u);
    EXPECT_EQ(f[22], 2);  // channels
    EXPECT_EQ(f[34], 16); // bits
    EXPECT_EQ(le32(f, 40), 12u);
    // Sample 1 is -1, at bytes 46 and 47. The sample -32768 is sample 5, at bytes 54 and 55.
    EXPECT_EQ(f[44 + 2], 0xFF); // -1 little-endian
    EXPECT_EQ(f[44 + 3], 0xFF);
    EXPECT_EQ(f[44 + 10], 0x00); // -32768
    EXPECT_EQ(f[44 + 11], 0x80);
}

TEST(WavWriter, UnwritablePathIsAnError) {
    WavWriter w;
    std::string error;
    EXPECT_FALSE(w.open("/nonexistent-dir/x.wav", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
    // After a failed open, write must fail, while close still returns true.
    EXPECT_FALSE(w.write(std::vector<int16_t>{1, 2}, &error));
    EXPECT_TRUE(w.close());
}

} // namespace
} // namespace yx::audio
