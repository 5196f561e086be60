// Stream sounds: in step with the timeline over long runs, frame dropping after stalls,
// restarts on goto/stop, damaged blocks, several timelines.

#include "AudioTestUtil.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/FrameAudio.h"
#include "engine/audio/SoundDecode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace yx::audio {
namespace {

using namespace test;
using player::kRootTimeline;

constexpr double kFps = 24;
constexpr int kRate = 22050;

// Samples the encoder gives frame k so that the total stays on the ideal.
uint32_t idealSamples(int k, int rate = kRate, double fps = kFps) {
    return uint32_t(std::llround((k + 1) * rate / fps) - std::llround(k * rate / fps));
}

int16_t marker(int k) {
    return int16_t(1000 + (k % 60) * 400);
}

format::SoundStreamHead head(uint8_t format, uint8_t rateCode = 2, bool stereo = false) {
    format::SoundStreamHead h;
    h.format = format;
    h.rate = rateCode;
    h.is16Bit = true;
    h.stereo = stereo;
    h.samplesPerBlock = uint16_t(std::lround(kRate / kFps));
    return h;
}

// Frame k's PCM block: the frame's marker value throughout.
format::SoundStreamBlock pcmBlock(int k) {
    const std::vector<int16_t> s(idealSamples(k), marker(k));
    return {pcmBytes(s, true)};
}

struct LongRunCase {
    const char* name;
    uint8_t format;
    int adpcmBits;
    int tolerance; // ADPCM only approaches the level
};

class LongRun : public ::testing::TestWithParam<LongRunCase> {};

TEST_P(LongRun, StreamStaysOnItsFramesForFiveMinutes) {
    const LongRunCase c = GetParam();
    AudioEngine engine;
    engine.setFrameRate(kFps);
    engine.streamHead(kRootTimeline, head(c.format));
    FrameAudio audio(engine, kFps);
    const int frames = int(5 * 60 * kFps);
    double worst = 0;
    for (int k = 0; k < frames; ++k) {
        format::SoundStreamBlock b = pcmBlock(k);
        if (c.format == 1) {
            const std::vector<int16_t> s(idealSamples(k), marker(k));
            b.data = encodeAdpcm(s, false, c.adpcmBits);
        }
        engine.streamBlock(kRootTimeline, k, b);
        const auto& out = audio.renderFrame();
        const size_t mid = out.size() / 4;
        ASSERT_NEAR(out[2 * mid], marker(k), c.tolerance) << "frame " << k;
        ASSERT_NEAR(out[2 * mid + 1], marker(k), c.tolerance) << "frame " << k;
        const auto at = engine.streamFrame(kRootTimeline);
        ASSERT_TRUE(at);
        worst = std::max(worst, std::abs(*at - (k + 1))); // the end of frame k
    }
    EXPECT_LE(worst, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, LongRun,
                         ::testing::Values(LongRunCase{"pcm", 3, 0, 0},
                                           LongRunCase{"adpcm4", 1, 4, 300},
                                           LongRunCase{"adpcm2", 1, 2, 1500}),
                         [](const auto& info) { return std::string(info.param.name); });

// MP3 blocks laid out as an authoring tool does: whole MP3 frames, never past the ideal
// sample count, SeekSamples = ideal minus written at the frame's start.
struct Mp3Stream {
    std::vector<uint8_t> file = readFixture("mono22k.mp3");
    std::vector<Mp3Frame> frames;
    size_t next = 0;
    int64_t written = 0;

    Mp3Stream() {
        const auto all = mp3Frames(file);
        // The middle frames are pure tone (the fixture has no bit reservoir, so any order decodes).
        frames.assign(all.begin() + 3, all.end() - 3);
    }
    format::SoundStreamBlock block(int k, std::vector<int>* counts = nullptr) {
        const int64_t idealStart = std::llround(k * kRate / kFps);
        const int64_t idealEnd = std::llround((k + 1) * kRate / kFps);
        const int16_t seek = int16_t(idealStart - written);
        std::vector<uint8_t> data(4);
        uint16_t count = 0;
        while (written + 576 <= idealEnd) {
            const Mp3Frame& f = frames[next++ % frames.size()];
            data.insert(data.end(), file.begin() + std::ptrdiff_t(f.offset),
                        file.begin() + std::ptrdiff_t(f.offset + f.size));
            written += 576;
            count += 576;
        }
        data[0] = uint8_t(count & 0xFF);
        data[1] = uint8_t(count >> 8);
        data[2] = uint8_t(uint16_t(seek) & 0xFF);
        data[3] = uint8_t(uint16_t(seek) >> 8);
        if (counts) counts->push_back(count);
        return {data};
    }
};

TEST(StreamSync, Mp3StreamPlaysWithoutGapsAndStaysInStep) {
    Mp3Stream mp3;
    ASSERT_GT(mp3.frames.size(), 4u);
    AudioEngine engine;
    engine.setFrameRate(kFps);
    engine.streamHead(kRootTimeline, head(2));
    FrameAudio audio(engine, kFps);
    const int frames = int(5 * 60 * kFps);
    int quietFrames = 0;
    double worst = 0;
    for (int k = 0; k < frames; ++k) {
        engine.streamBlock(kRootTimeline, k, mp3.block(k));
        const auto& out = audio.renderFrame();
        double energy = 0;
        for (size_t i = 0; i < out.size(); i += 2)
            energy += double(out[i]) * out[i];
        if (k >= 2 && std::sqrt(energy / double(out.size() / 2)) < 3000) ++quietFrames;
        worst = std::max(worst, std::abs(*engine.streamFrame(kRootTimeline) - (k + 1)));
    }
    EXPECT_EQ(quietFrames, 0); // the hold-back covers MP3 blocks running behind the ideal
    EXPECT_LE(worst, 1.0);
}

TEST(StreamSync, Mp3RestartSkipsSeekSamplesPlusLatency) {
    Mp3Stream mp3;
    std::vector<format::SoundStreamBlock> blocks;
    for (int k = 0; k < 20; ++k)
        blocks.push_back(mp3.block(k));
    auto h = head(2);
    h.latencySeek = 100;
    for (int k : {0, 5, 6, 13}) {
        StreamDecoder dec(h);
        dec.restart(k == 0);
        std::vector<int16_t> out;
        ASSERT_TRUE(dec.decode(blocks[size_t(k)], out).empty());
        const auto& d = blocks[size_t(k)].data;
        const int count = d[0] | (d[1] << 8);
        const int seek = int16_t(uint16_t(d[2] | (d[3] << 8)));
        // At the first block SeekSamples is the latency itself; elsewhere latency is added.
        const int skip = k == 0 ? seek : seek + 100;
        if (count == 0) continue;
        EXPECT_EQ(out.size() / 2, size_t(count - skip) * 2) << "frame " << k;
    }
}

TEST(StreamSync, StalledDrawingDropsFramesAndKeepsTheSoundInPlace) {
    AudioEngine engine;
    engine.setFrameRate(kFps);
    engine.streamHead(kRootTimeline, head(3));
    FrameAudio audio(engine, kFps);
    int t = -1; // the timeline's frame
    int dropped = 0, silentWindows = 0;
    auto runFrame = [&] {
        ++t;
        engine.streamBlock(kRootTimeline, t, pcmBlock(t));
    };
    const int windows = 3000;
    for (int w = 0; w < windows; ++w) {
        const bool stalled = w % 100 >= 40 && w % 100 < 45; // drawing took five frames' time
        if (!stalled) {
            while (engine.streamFrame(kRootTimeline) &&
                   *engine.streamFrame(kRootTimeline) > t + 1.5) {
                runFrame(); // behind the sound: run without drawing
                ++dropped;
            }
            runFrame();
        }
        const auto& out = audio.renderFrame();
        const int16_t heard = out[out.size() / 4 * 2];
        if (heard == 0)
            ++silentWindows;
        else
            ASSERT_EQ(heard, marker(w)) << "window " << w; // never another frame's sound
    }
    EXPECT_EQ(silentWindows, 5 * 30); // only while stalled
    EXPECT_EQ(dropped, 5 * 30);       // the stalled frames are run but not drawn
    EXPECT_LE(std::abs(*engine.streamFrame(kRootTimeline) - (t + 1)), 1.0);
}

TEST(StreamSync, GotoRestartsAndStopSilences) {
    AudioEngine engine;
    engine.setFrameRate(kFps);
    engine.streamHead(kRootTimeline, head(3));
    FrameAudio audio(engine, kFps);
    for (int k = 0; k < 10; ++k) {
        engine.streamBlock(kRootTimeline, k, pcmBlock(k));
        audio.renderFrame();
    }
    engine.streamBlock(kRootTimeline, 100, pcmBlock(100)); // gotoAndPlay
    EXPECT_NEAR(*engine.streamFrame(kRootTimeline), 100, 1e-9);
    EXPECT_EQ(audio.renderFrame()[20], marker(100));

    engine.streamStop(kRootTimeline); // stop()
    EXPECT_FALSE(engine.streamFrame(kRootTimeline));
    for (int16_t v : audio.renderFrame())
        ASSERT_EQ(v, 0);

    engine.streamBlock(kRootTimeline, 101, pcmBlock(101)); // play() again
    EXPECT_EQ(audio.renderFrame()[20], marker(101));
    engine.streamBlock(kRootTimeline, 0, pcmBlock(0)); // looping back to frame 0
    EXPECT_EQ(audio.renderFrame()[20], marker(0));

    engine.stopAll(); // StopSounds: silent until the next block
    for (int16_t v : audio.renderFrame())
        ASSERT_EQ(v, 0);
    engine.streamBlock(kRootTimeline, 1, pcmBlock(1));
    EXPECT_EQ(audio.renderFrame()[20], marker(1));
}

TEST(StreamSync, DamagedBlockIsSilenceOfItsLengthAndTimeIsKept) {
    AudioEngine engine;
    std::vector<std::string> log;
    engine.setLog([&](const std::string& l) { log.push_back(l); });
    engine.setFrameRate(kFps);
    engine.streamHead(kRootTimeline, head(1)); // ADPCM
    FrameAudio audio(engine, kFps);
    for (int k = 0; k < 40; ++k) {
        const std::vector<int16_t> s(idealSamples(k), marker(k));
        format::SoundStreamBlock b{encodeAdpcm(s, false, 4)};
        if (k == 10) b.data.resize(2); // packet header cut short
        engine.streamBlock(kRootTimeline, k, b);
        const auto& out = audio.renderFrame();
        const int16_t heard = out[out.size() / 4 * 2];
        if (k == 10) {
            EXPECT_EQ(heard, 0);
        } else if (k > 1) {
            EXPECT_NEAR(heard, marker(k), 300) << "frame " << k; // ADPCM settles on the level
        }
    }
    EXPECT_EQ(log.size(), 1u);
    EXPECT_NEAR(*engine.streamFrame(kRootTimeline), 40, 1.0);
}

TEST(StreamSync, RandomBlocksInEveryFormatNeverCrashOrMisleadTheClock) {
    std::mt19937 rng(99);
    for (uint8_t format : {0, 1, 2, 3, 6, 11}) {
        AudioEngine engine;
        engine.setLog([](const std::string&) {});
        engine.setFrameRate(kFps);
        auto h = head(format, uint8_t(rng() & 3), rng() & 1);
        h.is16Bit = rng() & 1;
        engine.streamHead(kRootTimeline, h);
        FrameAudio audio(engine, kFps);
        for (int k = 0; k < 200; ++k) {
            std::vector<uint8_t> data(rng() % 1500);
            for (auto& b : data)
                b = uint8_t(rng());
            if (format == 2 && data.size() > 8) { // an MP3 frame header now and then
                data[4] = 0xFF;
                data[5] = 0xF3;
            }
            engine.streamBlock(kRootTimeline, k, {data});
            audio.renderFrame();
            // Sound that cannot keep up no longer drives the picture; when it does, it is
            // at the timeline's frame.
            if (const auto at = engine.streamFrame(kRootTimeline)) {
                ASSERT_NEAR(*at, k + 1, 1.0) << int(format) << " frame " << k;
            }
        }
    }
}

TEST(StreamSync, UndecodableFormatStillKeepsTime) {
    AudioEngine engine;
    engine.setFrameRate(kFps);
    engine.streamHead(kRootTimeline, head(6)); // Nellymoser
    FrameAudio audio(engine, kFps);
    for (int k = 0; k < 48; ++k) {
        engine.streamBlock(kRootTimeline, k, {{1, 2, 3, 4, 5, 6}});
        for (int16_t v : audio.renderFrame())
            ASSERT_EQ(v, 0);
    }
    EXPECT_NEAR(*engine.streamFrame(kRootTimeline), 48, 1.0);
}

TEST(StreamSync, SpriteStreamsMixWithTheRootAndLeaveWithTheirSprite) {
    AudioEngine engine;
    engine.setFrameRate(kFps);
    const player::TimelineKey sprite = 42;
    engine.streamHead(kRootTimeline, head(3));
    engine.streamHead(sprite, head(3, 1, true)); // 11 kHz stereo
    FrameAudio audio(engine, kFps);
    for (int k = 0; k < 5; ++k) {
        engine.streamBlock(kRootTimeline, k, pcmBlock(k));
        std::vector<int16_t> s;
        for (uint32_t i = 0; i < idealSamples(k, 11025); ++i) {
            s.push_back(100);
            s.push_back(-100);
        }
        engine.streamBlock(sprite, k + 7, {pcmBytes(s, true)});
        const auto& out = audio.renderFrame();
        const size_t mid = out.size() / 4 * 2;
        EXPECT_EQ(out[mid], marker(k) + 100);
        EXPECT_EQ(out[mid + 1], marker(k) - 100);
    }
    EXPECT_NEAR(*engine.streamFrame(sprite), 12, 1.0);
    engine.streamRemove(sprite);
    EXPECT_FALSE(engine.streamFrame(sprite));
    engine.streamBlock(sprite, 13, pcmBlock(0)); // no head any more: ignored
    engine.streamBlock(kRootTimeline, 5, pcmBlock(5));
    EXPECT_EQ(audio.renderFrame()[1000], marker(5));
}

TEST(StreamSync, DevicePullingInChunksNeverRunsDryAndKeepsTheClock) {
    // A device with a 100 ms buffer that pulls 1024 frames whenever that much is free,
    // against a timeline entering frames on time, for one minute.
    AudioEngine engine;
    engine.setFrameRate(kFps);
    const int64_t buffer = 4410, chunk = 1024, step = 64;
    engine.setOutputBuffer(buffer);
    engine.streamHead(kRootTimeline, head(3));
    int64_t rendered = 0, heard = 0;
    int next = 0;
    std::vector<int16_t> pulled, tmp(size_t(chunk) * 2);
    double worst = 0;
    for (int64_t t = 0; t < 60 * 44100; t += step) {
        while (FrameAudio::framesAfter(uint64_t(next), kFps) <= uint64_t(t)) {
            engine.streamBlock(kRootTimeline, next, pcmBlock(next));
            ++next;
        }
        while (buffer - (rendered - heard) >= chunk) {
            engine.render(tmp.data(), size_t(chunk));
            pulled.insert(pulled.end(), tmp.begin(), tmp.end());
            rendered += chunk;
            engine.setOutputLag(rendered - heard);
        }
        heard = t + step;
        engine.setOutputLag(rendered - heard);
        worst = std::max(
            worst, std::abs(*engine.streamFrame(kRootTimeline) - double(heard) * kFps / 44100));
    }
    EXPECT_LE(worst, 1.0);
    // What reached the speaker: the buffer's worth of hold-back, then every frame's sound in
    // order, each for its own length.
    const size_t frames = pulled.size() / 2;
    for (size_t i = 0; i < size_t(buffer); ++i)
        ASSERT_EQ(pulled[2 * i], 0) << i;
    for (int k = 0; k < next - 40; ++k) {
        const size_t mid =
            size_t(buffer) + size_t((FrameAudio::framesAfter(uint64_t(k), kFps) +
                                     FrameAudio::framesAfter(uint64_t(k) + 1, kFps)) /
                                    2);
        ASSERT_LT(mid, frames);
        ASSERT_EQ(pulled[2 * mid], marker(k)) << "frame " << k;
    }
}

TEST(StreamSync, DeviceLagDelaysTheSoundButNotTheClock) {
    AudioEngine engine;
    engine.setFrameRate(kFps);
    engine.setOutputLag(4410); // 100 ms in the device's buffer
    engine.streamHead(kRootTimeline, head(3));
    std::vector<int16_t> out(4410 * 2);
    engine.streamBlock(kRootTimeline, 0, pcmBlock(0));
    engine.render(out.data(), 4410);
    for (int16_t v : out)
        ASSERT_EQ(v, 0); // the hold-back: this part reaches the speaker while frame 0 shows
    EXPECT_NEAR(*engine.streamFrame(kRootTimeline), 0, 1e-9);
    out.resize(200);
    engine.render(out.data(), 100);
    EXPECT_EQ(out[100], marker(0));
}

} // namespace
} // namespace yx::audio
