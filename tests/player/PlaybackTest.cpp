// Playing a movie as a whole: the root's end, streaming load states, the frame clock, and
// bad input.

#include <gtest/gtest.h>

#include <random>

#include "Fixtures.h"
#include "engine/player/FrameClock.h"

namespace yx::player::testing {
namespace {

std::vector<uint8_t> threeFrames() {
    return movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0})},
                 {{place(1, 1)}, {moveTo(1, 10)}, {moveTo(1, 20)}});
}

TEST(RootEnd, HoldsTheLastFrameAndReportsTheEnd) {
    Player p;
    p.load(threeFrames());
    for (int i = 0; i < 3; ++i) p.advanceFrame();
    EXPECT_EQ(p.currentFrame(), 2);
    EXPECT_FALSE(p.reachedEnd()) << "the last frame is shown for one frame first";
    EXPECT_TRUE(p.isPlaying());
    p.advanceFrame();
    EXPECT_TRUE(p.reachedEnd());
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.currentFrame(), 2);
    p.advanceFrame();
    EXPECT_EQ(p.currentFrame(), 2);
    EXPECT_EQ(p.root()->childAtDepth(1)->x(), 20);
    // Play on an ended movie starts it over.
    p.play();
    EXPECT_FALSE(p.reachedEnd());
    EXPECT_EQ(p.currentFrame(), 0);
    EXPECT_TRUE(p.isPlaying());
}

TEST(RootEnd, OneFrameRootsNeverEnd) {
    Player p;
    p.load(movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0})}, {{place(1, 1)}}));
    for (int i = 0; i < 5; ++i) p.advanceFrame();
    EXPECT_FALSE(p.reachedEnd());
    EXPECT_TRUE(p.isPlaying());
    EXPECT_EQ(p.currentFrame(), 0);
}

TEST(RootEnd, StoppedRootsNeverEnd) {
    Player p;
    p.load(threeFrames());
    for (int i = 0; i < 3; ++i) p.advanceFrame();
    p.stop();
    for (int i = 0; i < 3; ++i) p.advanceFrame();
    EXPECT_FALSE(p.reachedEnd());
    EXPECT_EQ(p.currentFrame(), 2);
}

TEST(RootEnd, GotoClampsAndHalts) {
    Player p;
    p.load(threeFrames());
    p.advanceFrame();
    p.gotoFrame(99);
    EXPECT_EQ(p.currentFrame(), 2);
    EXPECT_FALSE(p.isPlaying());
    p.gotoFrame(-5);
    EXPECT_EQ(p.currentFrame(), 0);
    p.advanceFrame();
    EXPECT_EQ(p.currentFrame(), 0);
    p.play();
    p.advanceFrame();
    EXPECT_EQ(p.currentFrame(), 1);
    p.rewind();
    EXPECT_EQ(p.currentFrame(), 0);
    EXPECT_FALSE(p.isPlaying());
}

TEST(RootEnd, LoopingModeNeverEnds) {
    Player p;
    p.setHoldAtEnd(false);
    p.load(threeFrames());
    for (int i = 0; i < 4; ++i) p.advanceFrame();
    EXPECT_FALSE(p.reachedEnd());
    EXPECT_EQ(p.currentFrame(), 0);
}

TEST(Streaming, LoadStatesFollowTheBytesAsTheyArrive) {
    std::vector<uint8_t> file = threeFrames();
    Player p;
    EXPECT_EQ(p.loadState(), LoadState::Empty);
    std::vector<LoadState> seen;
    size_t firstFrameAt = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        p.appendBytes(std::span(&file[i], 1));
        if (seen.empty() || seen.back() != p.loadState()) {
            seen.push_back(p.loadState());
            if (p.loadState() == LoadState::FirstFrame) firstFrameAt = i + 1;
        }
    }
    EXPECT_EQ(seen, (std::vector<LoadState>{LoadState::Empty, LoadState::Header,
                                            LoadState::FirstFrame, LoadState::Complete}));
    EXPECT_LT(firstFrameAt, file.size() - 10) << "frame 1 is ready before the file is in";
    EXPECT_EQ(p.frameCount(), 3);
    EXPECT_EQ(p.stage().widthTwips, 4000);
    EXPECT_DOUBLE_EQ(p.stage().frameRate, 24);
}

TEST(Streaming, PlaybackWaitsForFramesNotYetLoaded) {
    std::vector<uint8_t> file = threeFrames();
    // Cut just after the first ShowFrame.
    Player probe;
    size_t cut = 0;
    for (size_t i = 0; i < file.size() && probe.loadState() != LoadState::FirstFrame; ++i, cut = i)
        probe.appendBytes(std::span(&file[i], 1));
    Player p;
    p.appendBytes(std::span(file.data(), cut));
    ASSERT_EQ(p.loadState(), LoadState::FirstFrame);
    p.advanceFrame();
    p.advanceFrame();
    EXPECT_EQ(p.currentFrame(), 0);
    EXPECT_EQ(p.root()->framesLoaded(), 1);
    p.appendBytes(std::span(file.data() + cut, file.size() - cut));
    EXPECT_EQ(p.loadState(), LoadState::Complete);
    p.advanceFrame();
    EXPECT_EQ(p.currentFrame(), 1);
    EXPECT_EQ(p.root()->childAtDepth(1)->x(), 10);
}

TEST(Streaming, CompressedMoviesStreamToo) {
    yx::testing::SwfWriter w(10, {0, 4000, 0, 4000}, 12);
    w.tag(rectShape(1, 0, 0, 10, 10, {255, 0, 0})).tag(place(1, 1)).showFrame().showFrame();
    for (auto c : {Compression::Zlib, Compression::Lzma}) {
        std::vector<uint8_t> file = w.bytes(c);
        Player p;
        for (size_t i = 0; i < file.size(); i += 7)
            p.appendBytes(std::span(file.data() + i, std::min<size_t>(7, file.size() - i)));
        p.finishLoading();
        EXPECT_EQ(p.loadState(), LoadState::Complete) << p.errorMessage();
        p.advanceFrame();
        EXPECT_NE(p.root()->childAtDepth(1), nullptr);
    }
}

TEST(Streaming, AMissingEndTagStillCompletesOnFinish) {
    std::vector<uint8_t> file = threeFrames();
    file.resize(file.size() - 2); // drop the End tag
    Player p;
    p.appendBytes(file);
    EXPECT_EQ(p.loadState(), LoadState::FirstFrame);
    p.finishLoading();
    EXPECT_EQ(p.loadState(), LoadState::Complete);
    EXPECT_EQ(p.frameCount(), 3);
}

struct BadInput {
    const char* name;
    std::vector<uint8_t> bytes;
    LoadState expected;
};

class BadInputTable : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTable, FailsClearlyOrPlaysWhatIsThere) {
    Player p;
    p.load(GetParam().bytes);
    EXPECT_EQ(p.loadState(), GetParam().expected);
    if (p.loadState() == LoadState::Failed) {
        EXPECT_FALSE(p.errorMessage().empty());
    }
    for (int i = 0; i < 3; ++i) p.advanceFrame(); // never crashes
    p.gotoFrame(1);
    p.mouseMove(5, 5);
}

std::vector<uint8_t> withGarbageTag() {
    yx::testing::SwfWriter w(10, {0, 4000, 0, 4000}, 12);
    w.raw(2, {1, 2, 3}); // a DefineShape cut short
    w.tag(rectShape(1, 0, 0, 10, 10, {255, 0, 0})).tag(place(1, 1)).showFrame();
    return w.bytes();
}

std::vector<uint8_t> cutInsideFirstFrame() {
    auto f = threeFrames();
    f.resize(30);
    return f;
}

std::vector<uint8_t> corruptZlib() {
    yx::testing::SwfWriter w(10, {0, 4000, 0, 4000}, 12);
    w.tag(rectShape(1, 0, 0, 10, 10, {255, 0, 0})).showFrame();
    auto f = w.bytes(Compression::Zlib);
    f[8] ^= 0xFF; // the zlib stream's header
    return f;
}

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

INSTANTIATE_TEST_SUITE_P(
    Player, BadInputTable,
    ::testing::Values(BadInput{"Empty", {}, LoadState::Failed},
                      BadInput{"NotAMovie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, LoadState::Failed},
                      BadInput{"HeaderOnly", {'F', 'W', 'S', 10, 30, 0, 0, 0}, LoadState::Failed},
                      BadInput{"CutInsideFirstFrame", cutInsideFirstFrame(), LoadState::Complete},
                      BadInput{"CorruptZlib", corruptZlib(), LoadState::Failed},
                      BadInput{"BadTagSkipped", withGarbageTag(), LoadState::Complete}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadMovies, ASpriteOrButtonHoldingItselfStopsNesting) {
    DefineButton b;
    b.id = 20;
    b.version = 2;
    ButtonRecord r;
    r.stateUp = r.stateOver = r.stateHitTest = true;
    r.characterId = 20;
    r.depth = 1;
    b.records = {r};
    Player p;
    p.load(movie({sprite(10, {{place(1, 10)}, {}}), b}, {{place(1, 10), place(2, 20)}, {}}));
    p.advanceFrame();
    p.advanceFrame();
    p.mouseMove(1, 1);
    int depth = 0;
    for (const DisplayObject* o = p.root()->childAtDepth(1); o; ++depth) {
        auto* c = o->asMovieClip();
        o = c ? c->childAtDepth(1) : nullptr;
    }
    EXPECT_EQ(depth, kMaxNesting - 1);
}

TEST(Streaming, ABadTagIsSkippedAndTheMoviePlaysOn) {
    Player p;
    p.load(withGarbageTag());
    p.advanceFrame();
    ASSERT_NE(p.root(), nullptr);
    EXPECT_NE(p.root()->childAtDepth(1), nullptr);
}

// The clock over a long run: the sum of the ticks decides the frames, whatever their sizes.
TEST(FrameClock, NoDriftOverAnHourOfUnevenTicks) {
    for (double fps : {12.0, 24.0, 25.0, 29.97, 30.0, 60.0, 120.0}) {
        FrameClock clock;
        clock.setFrameRate(fps);
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> tick(1.0, 40.0);
        long long frames = 0;
        double total = 0;
        while (total < 3600 * 1000.0) {
            double t = tick(rng);
            total += t;
            frames += clock.advance(t, 1000);
        }
        EXPECT_EQ(frames, (long long)std::floor(total * fps / 1000.0 + 1e-9)) << fps << " fps";
    }
}

TEST(FrameClock, OneIntervalPerTickIsOneFramePerTick) {
    for (double fps : {24.0, 30.0, 29.97, 7.5, 0.5}) {
        FrameClock clock;
        clock.setFrameRate(fps);
        for (int i = 0; i < 100000; ++i) ASSERT_EQ(clock.advance(clock.intervalMs()), 1) << fps << " fps, tick " << i;
    }
}

TEST(FrameClock, AStallDropsTheBacklogInsteadOfRacing) {
    FrameClock clock;
    clock.setFrameRate(30);
    EXPECT_EQ(clock.advance(10000, 8), 8);
    EXPECT_EQ(clock.advance(1000.0 / 30), 1);
}

TEST(FrameClock, PlayerTickRunsTheFramesThatFallDue) {
    Player p;
    p.setHoldAtEnd(false);
    p.load(threeFrames());
    EXPECT_EQ(p.tick(p.frameIntervalMs() * 0.5), 0);
    EXPECT_EQ(p.root(), nullptr) << "nothing runs before the first frame is due";
    EXPECT_EQ(p.tick(p.frameIntervalMs() * 0.5), 1);
    EXPECT_EQ(p.currentFrame(), 0);
    EXPECT_EQ(p.tick(p.frameIntervalMs() * 2), 2);
    EXPECT_EQ(p.currentFrame(), 2);
    EXPECT_NEAR(p.timerMs(), p.frameIntervalMs() * 3, 1e-9);
}

// The sound device cannot run here: this stand-in reports where a stream sound has got to
// and records what the player sent.
class FakeAudio final : public AudioBackend {
public:
    void reset() override {}
    void setFrameRate(double) override {}
    void registerSound(SoundId, const format::DefineSound&) override {}
    bool registerMp3File(SoundId, const std::vector<std::uint8_t>&) override { return false; }
    SoundInstance startSound(SoundId, const format::SoundInfo&) override { return 0; }
    void stopSound(SoundId) override {}
    void stopInstance(SoundInstance) override {}
    void stopAll() override {}
    std::optional<double> soundDurationMs(SoundId) override { return std::nullopt; }
    std::optional<SoundInstanceState> instanceState(SoundInstance) const override { return std::nullopt; }
    void streamRemove(TimelineKey) override {}

    std::optional<double> heard;
    std::vector<std::string> calls;
    void streamHead(TimelineKey key, const format::SoundStreamHead&) override {
        calls.push_back("head " + std::to_string(key));
    }
    void streamBlock(TimelineKey key, int frame, const format::SoundStreamBlock&) override {
        calls.push_back("block " + std::to_string(key) + ":" + std::to_string(frame));
    }
    void streamStop(TimelineKey key) override { calls.push_back("stop " + std::to_string(key)); }
    std::optional<double> streamFrame(TimelineKey key) const override {
        return key == kRootTimeline ? heard : std::nullopt;
    }
};

TEST(StreamSound, BlocksGoOutAsFramesAreEnteredAndTheSoundLeads) {
    std::vector<std::vector<TagValue>> frames(10, std::vector<TagValue>{SoundStreamBlock{{1, 2}}});
    frames[0].insert(frames[0].begin(), SoundStreamHead{});
    FakeAudio audio;
    Player p;
    p.backends().setAudio(&audio);
    p.load(movie({}, frames));
    EXPECT_EQ(p.tick(p.frameIntervalMs()), 1);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"head 0", "block 0:0"}));
    audio.heard = 5.0; // the device is five frames in: the picture catches up to within one
    EXPECT_EQ(p.tick(p.frameIntervalMs()), 4);
    EXPECT_EQ(p.currentFrame(), 4);
    p.gotoFrame(2);
    EXPECT_EQ(audio.calls.back(), "stop 0");
    EXPECT_EQ(audio.calls[audio.calls.size() - 2], "block 0:4");
}

} // namespace
} // namespace yx::player::testing
