// The real player on real SWF bytes, with the audio engine plugged in: what a headless
// run with WAV output writes.

#include "SwfWriter.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/FrameAudio.h"
#include "engine/player/Backends.h"
#include "engine/player/Player.h"

#include <cmath>
#include <gtest/gtest.h>

namespace yx::audio {
namespace {

constexpr double kFps = 24;

// The levels run from 1000 to 24600 and repeat every 60 frames, so adding the 3000-level event
// sound stays below 32767.
int16_t marker(int k) {
    return int16_t(1000 + (k % 60) * 400);
}

// n 16-bit little-endian samples all at level v.
std::vector<uint8_t> pcm(size_t n, int16_t v) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i < n; ++i) {
        b.push_back(uint8_t(uint16_t(v) & 0xFF));
        b.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return b;
}

// Frame k gets the difference of rounded cumulative boundaries, so rounding never builds up. At
// 22050 Hz and 24 fps the shares are 919, 919, 918, ..., and 24 frames total exactly 22050.
size_t share(int k, int rate) {
    return size_t(std::llround((k + 1) * rate / kFps) - std::llround(k * rate / kFps));
}

format::SoundStreamHead streamHead(uint8_t rateCode) {
    format::SoundStreamHead h;
    h.version = 2;
    h.format = 3;
    h.rate = rateCode;
    h.playbackRate = rateCode;
    h.samplesPerBlock = uint16_t(share(0, 11025 << rateCode));
    return h;
}

// A root timeline with a 22 kHz stream marking each frame, and a 0.1 s event sound of
// level 3000 started in frame 10.
std::vector<uint8_t> streamMovie(int frames) {
    testing::SwfWriter w(8, {0, 11000, 0, 8000}, kFps);
    w.tag(streamHead(2));
    format::DefineSound ds;
    ds.id = 5;
    ds.format = 3;
    ds.rate = 3;
    ds.is16Bit = true;
    ds.sampleCount = 4410;
    ds.data = pcm(4410, 3000);
    w.tag(ds);
    for (int k = 0; k < frames; ++k) {
        // Each frame's block holds exactly that frame's share at marker(k), so the level heard
        // names the frame being played.
        w.tag(format::SoundStreamBlock{pcm(share(k, 22050), marker(k))});
        // The StartSound tag sits in frame 10's tags, after its stream block.
        if (k == 10) {
            format::StartSound s;
            s.soundId = 5;
            w.tag(s);
        }
        w.showFrame();
    }
    return w.bytes();
}

struct Rig {
    AudioEngine engine; // outlives the player, which calls it until destroyed
    player::Player player;
    FrameAudio audio{engine, kFps};

    explicit Rig(std::vector<uint8_t> movie) {
        // The audio backend is set before load, so sound tags met while loading reach the engine.
        player.backends().setAudio(&engine);
        player.load(std::move(movie));
    }
    int16_t heard() {
        const auto& out = audio.renderFrame();
        // The left sample of the middle output frame. For 1838 frames the buffer holds 3676
        // values, and index 1838 is frame 919's left sample.
        return out[out.size() / 4 * 2];
    }
};

// The event sound lasts 0.1 s, about 2.4 frames, starting within frame 10. Only frame 11 is fully
// covered, so frames 10 and 12 are skipped.
TEST(PlayerSound, StreamFollowsTheTimelineForAMinute) {
    const int frames = int(60 * kFps);
    Rig rig(streamMovie(frames));
    double worst = 0;
    for (int i = 0; i < frames; ++i) {
        rig.player.advanceFrame();
        const int f = rig.player.currentFrame();
        const int16_t heard = rig.heard();
        if (f == 11) {
            EXPECT_EQ(heard, marker(f) + 3000); // the event sound, whole frame long
        } else if (f != 10 && f != 12) {        // where it starts and ends mid-frame
            ASSERT_EQ(heard, marker(f)) << "frame " << f;
        }
        // The stream's reported frame may differ from the timeline's next frame by at most one
        // over the whole minute.
        worst = std::max(worst, std::abs(*rig.engine.streamFrame(player::kRootTimeline) - (f + 1)));
    }
    EXPECT_LE(worst, 1.0);
}

TEST(PlayerSound, StopSilencesAndGotoRestartsInPlace) {
    Rig rig(streamMovie(200));
    for (int i = 0; i < 20; ++i) {
        rig.player.advanceFrame();
        rig.heard();
    }
    rig.player.stop();
    EXPECT_FALSE(rig.engine.streamFrame(player::kRootTimeline));
    EXPECT_EQ(rig.heard(), 0);

    rig.player.gotoFrame(100);
    // gotoFrame while stopped shows the frame but keeps it halted, so no stream sound plays.
    EXPECT_EQ(rig.heard(), 0); // shown and halted: no sound
    rig.player.play();
    rig.player.advanceFrame();
    // After play, the very next frame is heard at its own marker, with no lag from before the
    // jump.
    EXPECT_EQ(rig.heard(), marker(rig.player.currentFrame()));
    rig.player.advanceFrame();
    EXPECT_EQ(rig.heard(), marker(rig.player.currentFrame()));

    rig.player.rewind();
    rig.player.play();
    rig.player.advanceFrame();
    EXPECT_EQ(rig.heard(), marker(rig.player.currentFrame()));
}

TEST(PlayerSound, SpriteStreamMixesAndStopsWhenTheSpriteLeaves) {
    // A sprite with its own 11 kHz stream of level 500, on stage for frames 2 to 5.
    std::vector<uint8_t> inner;
    auto add = [&](const format::TagValue& v) {
        const auto body = testing::encodeTagBody(v, 8);
        const auto tag = testing::encodeTag(testing::tagCodeFor(v), body);
        inner.insert(inner.end(), tag.begin(), tag.end());
    };
    // The sprite's stream is 11 kHz, with each block at level 500 for its share of samples.
    add(streamHead(1));
    for (int k = 0; k < 20; ++k) {
        add(format::SoundStreamBlock{pcm(share(k, 11025), 500)});
        add(format::ShowFrame{});
    }
    add(format::EndTag{});
    format::DefineSprite sprite;
    sprite.id = 9;
    sprite.frameCount = 20;
    sprite.tags = inner;

    testing::SwfWriter w(8, {0, 11000, 0, 8000}, kFps);
    w.tag(streamHead(2)).tag(sprite);
    for (int k = 0; k < 10; ++k) {
        w.tag(format::SoundStreamBlock{pcm(share(k, 22050), marker(k))});
        if (k == 2) {
            format::PlaceObject p;
            p.depth = 1;
            p.characterId = 9;
            w.tag(p);
        }
        if (k == 6) {
            format::RemoveObject r;
            r.depth = 1;
            w.tag(r);
        }
        w.showFrame();
    }
    Rig rig(w.bytes());
    for (int i = 0; i < 10; ++i) {
        rig.player.advanceFrame();
        const int f = rig.player.currentFrame();
        const int16_t heard = rig.heard();
        const bool spriteOn = f >= 2 && f < 6;
        // The sprite is placed in frame 2 and removed in frame 6, so its 500 adds to the root
        // stream only for frames 2 to 5.
        EXPECT_EQ(heard, marker(f) + (spriteOn ? 500 : 0)) << "frame " << f;
    }
}

} // namespace
} // namespace yx::audio
