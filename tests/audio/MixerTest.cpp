// Event sounds through the engine and mixer: sync flags, points, loops, envelope, gains.

#include "AudioTestUtil.h"
#include "engine/audio/AudioEngine.h"

#include <gtest/gtest.h>

namespace yx::audio {
namespace {

using namespace test;

// A 44 kHz mono 16-bit sound whose sample i is value(i).
format::DefineSound rampSound(uint16_t id, size_t frames, int16_t (*value)(size_t)) {
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = value(i);
    auto d = defineSound(3, 3, true, false, uint32_t(frames), pcmBytes(s, true));
    d.id = id;
    return d;
}

// A flat 10000 lets gains and sums be read straight off the output.
int16_t constant(size_t) {
    return 10000;
}
// The sample's value is its index, so the output shows which source position is playing.
int16_t ramp(size_t i) {
    return int16_t(i);
}

// The buffer has two int16 values per frame because output is interleaved stereo.
std::vector<int16_t> render(AudioEngine& e, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    e.render(out.data(), frames);
    return out;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.setLog([this](const std::string& l) { log.push_back(l); });
    }
    AudioEngine engine;
    std::vector<std::string> log;
};

TEST_F(EngineTest, EnvelopeShapesEachChannel) {
    engine.registerSound(1, rampSound(1, 3000, constant));
    format::SoundInfo info;
    // Each point is {position in 44 kHz samples, left level, right level}, with 32768 as full. At
    // 500, left is 16384, giving 5000, and right is 24576, giving 7500.
    info.envelope = std::vector<format::EnvelopePoint>{{0, 0, 32768}, {1000, 32768, 16384}};
    ASSERT_NE(engine.startSound(1, info), 0u);
    const auto out = render(engine, 3000);
    EXPECT_EQ(out[0], 0);          // left starts silent
    EXPECT_EQ(out[1], 10000);      // right at full
    EXPECT_EQ(out[2 * 500], 5000); // halfway up
    EXPECT_EQ(out[2 * 500 + 1], 7500);
    EXPECT_EQ(out[2 * 2000], 10000); // held after the last point
    EXPECT_EQ(out[2 * 2000 + 1], 5000);
}

// Samples 100 to 199 are played three times, so 300 frames of 100 + i % 100 follow, then silence.
// The instance still reports a state, marked not playing.
TEST_F(EngineTest, InOutPointsAndLoops) {
    engine.registerSound(2, rampSound(2, 1000, ramp));
    format::SoundInfo info;
    info.inPoint = 100;
    info.outPoint = 200;
    info.loopCount = 3;
    const auto inst = engine.startSound(2, info);
    const auto out = render(engine, 400);
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(out[2 * i], int16_t(100 + i % 100)) << i;
    for (size_t i = 300; i < 400; ++i)
        ASSERT_EQ(out[2 * i], 0) << i;
    const auto state = engine.instanceState(inst);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->playing);
}

TEST_F(EngineTest, EnvelopeRunsAcrossLoops) {
    engine.registerSound(1, rampSound(1, 100, constant));
    format::SoundInfo info;
    info.loopCount = 3;
    info.envelope = std::vector<format::EnvelopePoint>{{0, 32768, 32768}, {300, 0, 0}};
    engine.startSound(1, info);
    const auto out = render(engine, 300);
    // The envelope spans all 300 played frames. At 150 the level is 16384, so the output is 5000.
    // A per-pass envelope would give a different value.
    EXPECT_EQ(out[2 * 150], 5000); // half-way through the three passes, not per pass
}

// syncNoMultiple is refused (0) while the id plays. A plain start layers a second instance, giving
// 2 × 10000. syncStop stops every instance of the id and returns 0.
TEST_F(EngineTest, SyncFlags) {
    engine.registerSound(1, rampSound(1, 1000, constant));
    format::SoundInfo plain, noMultiple, stop;
    noMultiple.syncNoMultiple = true;
    stop.syncStop = true;
    EXPECT_NE(engine.startSound(1, plain), 0u);
    EXPECT_EQ(engine.startSound(1, noMultiple), 0u); // already playing
    EXPECT_NE(engine.startSound(1, plain), 0u);      // a plain start layers a second one
    EXPECT_EQ(render(engine, 1)[0], 20000);
    EXPECT_EQ(engine.startSound(1, stop), 0u);
    EXPECT_EQ(render(engine, 1)[0], 0);
    EXPECT_NE(engine.startSound(1, noMultiple), 0u); // nothing playing now
    EXPECT_EQ(engine.startSound(99, plain), 0u);     // unknown id
}

// The low 16 bits set the left gain and the high 16 bits the right. The expected values fit 10000
// × v / 65535 rounded down, for example 0x7FFF giving 4999 and 0xFF00 giving 9961.
TEST_F(EngineTest, ChannelGainsFromWaveOutVolume) {
    engine.registerSound(1, rampSound(1, 100, constant));
    struct Case {
        uint32_t volume;
        int16_t left, right;
    } cases[] = {
        {0xFFFFFFFFu, 10000, 10000},
        {0x00000000u, 0, 0},
        {(156u << 8) | (156u << 24), 6093, 6093}, // the slider's start value: 39936 each
        {0xFF000000u | 0x0000u, 0, 9961},         // right only, at 0xFF00
        {0x00007FFFu, 4999, 0},
    };
    for (const Case& c : cases) {
        engine.setWaveOutVolume(c.volume);
        engine.startSound(1, {});
        const auto out = render(engine, 1);
        EXPECT_EQ(out[0], c.left) << std::hex << c.volume;
        EXPECT_EQ(out[1], c.right) << std::hex << c.volume;
        // stopAll keeps each case to a single instance, so earlier starts do not add up.
        engine.stopAll();
    }
    // After this, the right channel is silenced, which shows setChannelGains also drives the mix.
    engine.setChannelGains(65535, 0);
    engine.startSound(1, {});
    EXPECT_EQ(render(engine, 1)[1], 0);
}

TEST_F(EngineTest, MixSaturatesInsteadOfWrapping) {
    engine.registerSound(1, rampSound(1, 100, [](size_t) { return int16_t(30000); }));
    engine.startSound(1, {});
    engine.startSound(1, {});
    // 30000 + 30000 clamps to 32767 instead of wrapping negative.
    EXPECT_EQ(render(engine, 1)[0], 32767);
}

// 44100 frames at 44.1 kHz last 1000 ms, and 4410 rendered frames put the position at 100 ms. An
// unknown sound id or instance gives an empty result.
TEST_F(EngineTest, DurationPositionAndStops) {
    engine.registerSound(1, rampSound(1, 44100, constant));
    EXPECT_DOUBLE_EQ(*engine.soundDurationMs(1), 1000.0);
    EXPECT_FALSE(engine.soundDurationMs(7));
    const auto a = engine.startSound(1, {});
    const auto b = engine.startSound(1, {});
    render(engine, 4410);
    EXPECT_DOUBLE_EQ(engine.instanceState(a)->positionMs, 100.0);
    engine.stopInstance(a);
    EXPECT_FALSE(engine.instanceState(a)->playing);
    EXPECT_TRUE(engine.instanceState(b)->playing);
    EXPECT_EQ(render(engine, 1)[0], 10000);
    engine.stopSound(1);
    EXPECT_FALSE(engine.instanceState(b)->playing);
    EXPECT_EQ(render(engine, 1)[0], 0);
    EXPECT_FALSE(engine.instanceState(12345));
}

TEST_F(EngineTest, DamagedSoundIsLoggedOnceAndPlaysWhatDecoded) {
    // A one-byte ADPCM body: both starts still succeed, but the problem is logged only once and
    // the output is silence.
    engine.registerSound(5, defineSound(1, 3, true, false, 100, {0x40})); // ADPCM header cut
    EXPECT_NE(engine.startSound(5, {}), 0u);
    EXPECT_NE(engine.startSound(5, {}), 0u);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(render(engine, 10)[0], 0);
}

// The clip-owned instance and the root's instance both play 10000/2000. Half volume on the clip
// gives 5000 + 10000 and 1000 + 2000.
TEST_F(EngineTest, SoundTransformsOfOwnersAndOfAll) {
    // Left 10000, right 2000.
    std::vector<int16_t> lr;
    for (int i = 0; i < 100; ++i) {
        lr.push_back(10000);
        lr.push_back(2000);
    }
    auto d = defineSound(3, 3, true, true, 100, pcmBytes(lr, true));
    engine.registerSound(1, d);
    const player::TimelineKey clip = 77;
    engine.startSoundFor(clip, 1, {});
    engine.startSound(1, {}); // the root's

    player::SoundTransform half;
    half.volume = 50;
    engine.setSoundTransform(clip, half);
    auto out = render(engine, 1);
    EXPECT_EQ(out[0], 15000);
    EXPECT_EQ(out[1], 3000);

    player::SoundTransform swap;
    swap.leftToLeft = swap.rightToRight = 0;
    swap.leftToRight = swap.rightToLeft = 100;
    // Each setSoundTransform replaces the clip's previous one: swapped at full volume, the clip
    // gives 2000 left and 10000 right, and the root adds 10000 and 2000, so both channels are
    // 12000.
    engine.setSoundTransform(clip, swap);
    out = render(engine, 1);
    EXPECT_EQ(out[0], 12000);
    EXPECT_EQ(out[1], 12000);

    player::SoundTransform mute;
    mute.volume = 0;
    engine.setSoundTransform(player::kAllSounds, mute);
    out = render(engine, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);

    player::SoundTransform negative;
    negative.volume = -999;
    // A volume of -999 comes out as silence, not an inverted or wrapped signal.
    engine.setSoundTransform(player::kAllSounds, negative);
    EXPECT_EQ(render(engine, 1)[0], 0);

    engine.setSoundTransform(player::kAllSounds, {});
    engine.setSoundTransform(clip, {});
    // Default transforms bring both instances back to full, giving 2 × 10000 on the left.
    EXPECT_EQ(render(engine, 1)[0], 20000);
}

TEST_F(EngineTest, StreamFollowsItsTimelinesTransform) {
    format::SoundStreamHead h;
    h.format = 3;
    h.rate = 3;
    h.is16Bit = true;
    h.samplesPerBlock = 100;
    engine.streamHead(5, h);
    engine.streamBlock(5, 0, {pcmBytes(std::vector<int16_t>(100, 8000), true)});
    player::SoundTransform quarter;
    quarter.volume = 25;
    // The transform is keyed by the stream's timeline id (5), so the stream's 8000 comes out at a
    // quarter, 2000, on both channels. out[4] is frame 2.
    engine.setSoundTransform(5, quarter);
    const auto out = render(engine, 10);
    EXPECT_EQ(out[4], 2000);
    EXPECT_EQ(out[5], 2000);
}

// reset drops registered sounds, so start returns 0, but the zero gains survive and the
// re-registered sound is silent.
TEST_F(EngineTest, ResetForgetsSoundsButKeepsGains) {
    engine.registerSound(1, rampSound(1, 100, constant));
    engine.setChannelGains(0, 0);
    engine.reset();
    EXPECT_EQ(engine.startSound(1, {}), 0u);
    engine.registerSound(1, rampSound(1, 100, constant));
    engine.startSound(1, {});
    EXPECT_EQ(render(engine, 1)[0], 0);
}

} // namespace
} // namespace yx::audio
