// A media stream's sound (FLV audio tags fed with their times) through the engine and mixer:
// where each tag is heard, seeks, late tags, gaps, damaged and unsupported tags.

#include "AudioTestUtil.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SoundDecode.h"

#include <gtest/gtest.h>

namespace yx::audio {
namespace {

using namespace test;

constexpr uint64_t kStream = 7;
constexpr size_t kTagFrames = 441; // 10 ms at 44.1 kHz

int16_t marker(int k) { return int16_t(500 + k * 100); }

// An FLV audio tag: the header byte, then the data.
std::vector<uint8_t> tag(uint8_t header, std::vector<uint8_t> data) {
    data.insert(data.begin(), header);
    return data;
}

// 10 ms of 44 kHz 16-bit mono PCM (little-endian) at one level.
std::vector<uint8_t> pcmTag(int16_t level, size_t frames = kTagFrames) {
    return tag(0x3E, pcmBytes(std::vector<int16_t>(frames, level), true));
}

class MediaStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.setLog([this](const std::string& l) { log.push_back(l); });
    }
    std::vector<int16_t> render(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        engine.render(out.data(), frames);
        return out;
    }
    void feed(double ms, const std::vector<uint8_t>& t) { engine.mediaAudio(kStream, ms, t); }
    AudioEngine engine;
    std::vector<std::string> log;
};

TEST_F(MediaStreamTest, TagsAreHeardAtTheirTimesFedAhead) {
    // 100 tags of 10 ms, with a 200 ms hole (tags 40..59 missing), handed over in batches a
    // second ahead of the clock the way the player feeds them.
    engine.mediaStart(kStream, 0);
    std::vector<int16_t> heard;
    int next = 0;
    for (int quarter = 0; quarter < 5; ++quarter) {
        for (; next < 100 && next * 10 <= quarter * 250 + 1000; ++next)
            if (next < 40 || next >= 60) feed(next * 10, pcmTag(marker(next)));
        const auto out = render(44100 / 4);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    for (int k = 0; k < 100; ++k) {
        const size_t mid = k * kTagFrames + kTagFrames / 2;
        const int16_t want = k >= 40 && k < 60 ? 0 : marker(k);
        ASSERT_EQ(heard[2 * mid], want) << "tag " << k;
        ASSERT_EQ(heard[2 * mid + 1], want) << "tag " << k; // mono to both sides
    }
    EXPECT_EQ(heard[2 * 100 * kTagFrames], 0); // the end: silence
    EXPECT_TRUE(log.empty());
}

TEST_F(MediaStreamTest, TagsLongerThanTheirSpacingStayInStep) {
    // 10 ms tags stamped every 9 ms: the queue would run 1 ms further behind with each.
    engine.mediaStart(kStream, 0);
    for (int k = 0; k < 200; ++k)
        feed(k * 9, pcmTag(marker(k % 50)));
    const auto out = render(200 * kTagFrames);
    for (int k = 100; k < 190; k += 7) {
        const size_t at = size_t(k * 9 * 44.1) + kTagFrames / 2;
        // Heard within the tolerance of its time: the tag itself or a neighbour.
        const int16_t got = out[2 * at];
        EXPECT_TRUE(got == marker(k % 50) || got == marker((k - 1) % 50) || got == marker((k - 2) % 50) ||
                    got == marker((k - 3) % 50))
            << "tag " << k << " heard " << got;
    }
}

TEST_F(MediaStreamTest, StartInsideATagAndStop) {
    // A seek to 1005 ms: the tag of 1000 ms plays from its middle.
    engine.mediaStart(kStream, 1005);
    for (int k = 0; k < 5; ++k)
        feed(1000 + k * 10, pcmTag(marker(k)));
    auto out = render(3 * kTagFrames);
    EXPECT_EQ(out[0], marker(0));
    EXPECT_EQ(out[2 * (kTagFrames / 2 - 2)], marker(0));
    EXPECT_EQ(out[2 * (kTagFrames / 2 + 2)], marker(1));
    EXPECT_EQ(out[2 * (kTagFrames + kTagFrames / 2 + 2)], marker(2));

    engine.mediaStop(kStream); // pause: silent at once, the queued sound is gone
    out = render(kTagFrames);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0);
    engine.mediaStart(kStream, 1030); // resume where the clock stands
    feed(1030, pcmTag(marker(3)));
    EXPECT_EQ(render(10)[0], marker(3));
}

TEST_F(MediaStreamTest, TagFedAfterItsTimeLosesThePastPart) {
    engine.mediaStart(kStream, 0);
    render(kTagFrames); // 10 ms played with nothing queued
    std::vector<int16_t> ramp(2 * kTagFrames);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(i);
    feed(0, tag(0x3E, pcmBytes(ramp, true)));
    const auto out = render(kTagFrames);
    EXPECT_EQ(out[0], int16_t(kTagFrames));
    EXPECT_EQ(out[2 * (kTagFrames - 1)], int16_t(2 * kTagFrames - 1));
}

TEST_F(MediaStreamTest, DamagedAndUnsupportedTagsAreToldAndPlaybackGoesOn) {
    engine.mediaStart(kStream, 0);
    feed(0, pcmTag(marker(0)));
    feed(10, tag(0x16, {0x00}));               // ADPCM that ends in its packet header
    feed(20, {});                              // no header byte at all
    feed(30, tag(0x72, {0xAF, 0x01, 0x21}));   // G.711: no decoder
    feed(40, tag(0x72, {0xAF, 0x01, 0x21}));   // ... said once
    feed(50, pcmTag(marker(5)));
    feed(60, tag(0x36, {0x00, 0x80, 0x00}));  // 16-bit PCM with half a sample
    feed(70, pcmTag(marker(7)));
    const auto out = render(8 * kTagFrames);
    EXPECT_EQ(out[2 * (kTagFrames / 2)], marker(0));
    EXPECT_EQ(out[2 * (2 * kTagFrames + kTagFrames / 2)], 0);
    EXPECT_EQ(out[2 * (5 * kTagFrames + kTagFrames / 2)], marker(5)); // still at its time
    EXPECT_EQ(out[2 * (7 * kTagFrames + kTagFrames / 2)], marker(7));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[0].find("ADPCM"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("empty"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("G.711"), std::string::npos) << log[2];
    EXPECT_NE(log[3].find("at 60 ms"), std::string::npos) << log[3];
}

struct FormatCase {
    const char* name;
    uint8_t header;
    size_t sourceFrames; // per tag
    int rate;
};

class MediaStreamFormats : public ::testing::TestWithParam<FormatCase> {};

// (Tag sizes chosen so that no ADPCM tag ends in pad bits that read as one more sample.)
// The header byte picks the decoder, rate and layout: 10 tags of a sine come out as one
// unbroken sine at the output rate, whatever the tags' size.
TEST_P(MediaStreamFormats, DecodesToOneUnbrokenSignal) {
    const FormatCase c = GetParam();
    const bool stereo = c.header & 1, is16 = c.header & 2;
    const int channels = stereo ? 2 : 1;
    const auto src = sine(440, c.rate, c.sourceFrames * 10, 12000, channels);
    AudioEngine engine;
    std::vector<std::string> log;
    engine.setLog([&](const std::string& l) { log.push_back(l); });
    engine.mediaStart(kStream, 0);
    for (size_t k = 0; k < 10; ++k) {
        std::span<const int16_t> part(src.data() + k * c.sourceFrames * channels, c.sourceFrames * channels);
        std::vector<uint8_t> data = (c.header >> 4) == 1
                                        ? encodeAdpcm(part, stereo, 4)
                                        : pcmBytes(part, is16);
        engine.mediaAudio(kStream, double(k * c.sourceFrames) * 1000 / c.rate, tag(c.header, data));
    }
    const size_t outFrames = c.sourceFrames * 10 * 44100 / c.rate;
    std::vector<int16_t> out(outFrames * 2);
    engine.render(out.data(), outFrames);
    EXPECT_TRUE(log.empty()) << log.front();
    // The "5.5 kHz" rate is 5512.5 Hz: the sine comes out a little higher.
    const auto ref = sine(c.rate == 5512 ? 440 * 5512.5 / 5512 : 440, 44100, outFrames - 8, 12000);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_GT(bestSnrDb(out, ch, ref, 8), is16 ? 25 : 18) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, MediaStreamFormats,
    ::testing::Values(FormatCase{"Pcm16Mono44k", 0x3E, 441, 44100},
                      FormatCase{"Pcm16Stereo22kNativeEndian", 0x0B, 2205, 22050},
                      FormatCase{"Pcm8Mono11k", 0x34, 1102, 11025},
                      FormatCase{"AdpcmStereo22k", 0x1B, 2205, 22050},
                      FormatCase{"AdpcmMono11k", 0x16, 1101, 11025},
                      FormatCase{"Pcm16Mono5k", 0x32, 1000, 5512}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaStreamTest, Mp3FramesAsTagsDecodeAsTheWholeFile) {
    // Fixture: mono 22 kHz MP3; each MPEG frame becomes a tag at its time.
    const auto mp3 = readFixture("mono22k.mp3");
    const auto frames = mp3Frames(mp3);
    ASSERT_GT(frames.size(), 5u);
    engine.mediaStart(kStream, 0);
    double ms = 0;
    for (const Mp3Frame& f : frames) {
        feed(ms, tag(0x2A, std::vector<uint8_t>(mp3.begin() + f.offset, mp3.begin() + f.offset + f.size)));
        ms += f.samples * 1000.0 / 22050;
    }
    const auto whole = decodeMp3File(mp3);
    const size_t n = whole.clip->frames();
    const auto out = render(n);
    std::vector<int16_t> ref;
    for (size_t i = 0; i + 8 < n; ++i)
        ref.push_back(whole.clip->samples[2 * i]);
    size_t shift = 99;
    EXPECT_GT(bestSnrDb(out, 0, ref, 4, &shift), 40);
    EXPECT_EQ(shift, 0u);
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace yx::audio
