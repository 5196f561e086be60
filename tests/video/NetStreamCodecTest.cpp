// Movies playing files through NetStream with the real engine, decoders and mixer: an
// H.264+AAC MP4 written by ffmpeg, and an FLV of VP6 frames (from the corpus: Debian's ffmpeg
// has no VP6 encoder) with Nellymoser sound (written by ffmpeg). The pictures a Video shows
// and the samples heard are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Assembler.h"
#include "CodecFixtures.h"
#include "Fixtures.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/FrameAudio.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/player/Backends.h"
#include "engine/player/LoadService.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Video.h"

namespace yx::video::testing {
namespace {

namespace fs = std::filesystem;
using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;

constexpr double kFps = 20;

class MessageLog final : public player::LogBackend {
public:
    explicit MessageLog(std::vector<std::string>& lines) : lines_(lines) {}
    void message(std::string_view text) override { lines_.emplace_back(text); }

private:
    std::vector<std::string>& lines_;
};

struct Played {
    std::vector<uint32_t> centres;     // the Video's centre pixel after each frame (0: nothing)
    std::vector<Picture> pictures;     // each new picture
    std::vector<int16_t> heard;        // stereo
    std::vector<std::string> log;
};

// Plays `file` (named `name` beside the movie) in a Video named "v" for `frames` frames.
Played play(const std::string& name, const std::vector<uint8_t>& file, int frames) {
    std::string pattern = (fs::temp_directory_path() / "yx-codec-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir(pattern);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    Asm a;
    a.push("nc").push(0).push("NetConnection").op(Op::NewObject).op(Op::SetVariable);
    a.push(yx::avm1::testing::Null{}).push(1).push("nc").op(Op::GetVariable).push("connect").op(Op::CallMethod).op(Op::Pop);
    a.push("ns").push("nc").op(Op::GetVariable).push(1).push("NetStream").op(Op::NewObject).op(Op::SetVariable);
    a.push("ns").op(Op::GetVariable).push(1).push("v").op(Op::GetVariable).push("attachVideo").op(Op::CallMethod).op(Op::Pop);
    a.push(name).push(1).push("ns").op(Op::GetVariable).push("play").op(Op::CallMethod).op(Op::Pop);

    // A 64x48 Video named "v".
    const format::UnknownTag define{60, {5, 0, 0, 0, 64, 0, 48, 0, 0, 2}};
    format::PlaceObject place = player::testing::place(1, 5);
    place.name = "v";
    std::vector<std::vector<player::testing::TagValue>> timeline(static_cast<size_t>(frames));
    timeline[0].push_back(place);
    timeline[0].push_back(format::DoAction{a.finish()});

    audio::AudioEngine engine;
    player::Player p;
    audio::FrameAudio out(engine, kFps);
    Played r;
    p.backends().setLog(std::make_unique<MessageLog>(r.log));
    p.backends().setAudio(&engine);
    p.setScriptEngine(avm1::bridge::makeAvm1Engine(p));
    p.setUrl("file://" + (dir / "main.swf").string());
    p.loadService().setBackend(std::make_unique<player::FolderLoadBackend>(dir.string(), false));
    p.load(player::testing::movie({define}, timeline, kFps, 8));
    uint64_t serial = 0;
    for (int i = 0; i < frames; ++i) {
        p.advanceFrame();
        p.advanceTime(p.frameIntervalMs());
        const auto& share = out.renderFrame();
        r.heard.insert(r.heard.end(), share.begin(), share.end());
        auto* v = dynamic_cast<player::VideoObject*>(p.root()->childAtDepth(1));
        const Picture* pic = v ? v->picture() : nullptr;
        r.centres.push_back(pic ? pic->argb[size_t(pic->height / 2) * pic->width + pic->width / 2] : 0);
        if (pic && v->pictureSerial() != serial) {
            serial = v->pictureSerial();
            r.pictures.push_back(*pic);
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
}

std::vector<int16_t> left(const std::vector<int16_t>& stereo, size_t from, size_t frames) {
    std::vector<int16_t> out;
    for (size_t i = from; i < from + frames && 2 * i < stereo.size(); ++i) out.push_back(stereo[2 * i]);
    return out;
}

// Where the sound starts, in output frames.
size_t firstSound(const std::vector<int16_t>& stereo) {
    size_t i = 0;
    while (2 * i < stereo.size() && std::abs(stereo[2 * i]) < 64) ++i;
    return i;
}

TEST(NetStreamCodecs, H264AndAacFromAnMp4File) {
    const auto mp4 = readFile(videoDataDir() + "/h264aac.mp4");
    ASSERT_FALSE(mp4.empty());
    const Played r = play("clip.mp4", mp4, 40); // 2 s for a 1 s file
    for (const auto& l : r.log) ADD_FAILURE() << l;

    // Red for the first half second, blue for the second, at the picture's own size.
    ASSERT_GE(r.pictures.size(), 8u);
    EXPECT_EQ(r.pictures.front().width, 64);
    EXPECT_EQ(r.pictures.front().height, 48);
    size_t redFrames = 0, blueFrames = 0, firstBlue = 0;
    for (size_t i = 0; i < r.centres.size(); ++i) {
        const uint32_t c = r.centres[i];
        if (((c >> 16) & 0xFF) > 200 && (c & 0xFF) < 60) ++redFrames;
        if ((c & 0xFF) > 200 && ((c >> 16) & 0xFF) < 60) {
            if (!blueFrames++) firstBlue = i;
        }
    }
    EXPECT_GE(redFrames, 7u);
    EXPECT_GE(blueFrames, 20u) << "blue from half a second on, and held after the end";
    EXPECT_NEAR(double(firstBlue), 10.0 + 1, 3.0) << "the change comes at 0.5 s";

    // A 440 Hz tone for about a second.
    const size_t start = firstSound(r.heard);
    ASSERT_LT(start, size_t(44100 / 5)) << "sound starts with the stream";
    const auto tone = left(r.heard, start + 2205, 44100 / 2);
    EXPECT_NEAR(toneHz(tone, 44100), 440.0, 5.0);
    EXPECT_GT(rms(tone), 2000.0); // ffmpeg's tone is at an eighth of full scale
    const auto after = left(r.heard, start + 44100 + 4410, 4410);
    EXPECT_LT(rms(after), 50.0) << "silent after the file's end";
}

TEST(NetStreamCodecs, Vp6AndNellymoserFromAnFlvFile) {
    const auto vp6 = corpusVideoFrames("visual/visual__video__colorconversion__vp6");
    const auto vp6a = corpusVideoFrames("visual/visual__video__colorconversion__vp6a");
    if (vp6.empty() || vp6a.empty()) GTEST_SKIP() << "corpus not found";
    const auto nelly = readFile(audioDataDir() + "/nelly.flv");
    ASSERT_FALSE(nelly.empty());

    // VP6 at 0 ms, a frame cut short at 200 ms (the picture stays), VP6 with alpha from 400 ms,
    // cropped 8 pixels right and 4 at the bottom; the Nellymoser tags at their own times.
    FlvWriter w;
    auto video = [&](uint32_t ms, uint8_t header, uint8_t crop, const std::vector<uint8_t>& data, size_t keep) {
        std::vector<uint8_t> body = {header, crop};
        body.insert(body.end(), data.begin(), data.begin() + std::ptrdiff_t(std::min(keep, data.size())));
        w.tag(9, ms, body);
    };
    video(0, 0x14, 0x00, vp6[0], SIZE_MAX);
    video(200, 0x24, 0x00, vp6[0], 3);
    video(400, 0x15, 0x84, vp6a[0], SIZE_MAX);
    for (const format::FlvTag& t : format::readFlvTags(nelly).tags)
        if (t.type == 8)
            w.tag(8, t.ms, std::vector<uint8_t>(nelly.begin() + std::ptrdiff_t(t.offset),
                                                nelly.begin() + std::ptrdiff_t(t.offset + t.size)));
    const Played r = play("clip.flv", w.bytes, 30);

    auto direct = makeDecoder(4, Layout::Swf);
    ASSERT_TRUE(direct->decode(vp6[0]));
    auto directAlpha = makeDecoder(5, Layout::Swf);
    ASSERT_TRUE(directAlpha->decode(vp6a[0]));

    ASSERT_EQ(r.pictures.size(), 2u) << "the damaged frame adds no picture";
    EXPECT_EQ(r.pictures[0].argb, direct->picture().argb) << "the same pixels as the movie's own VP6";
    EXPECT_EQ(r.pictures[1].width, directAlpha->picture().width - 8);
    EXPECT_EQ(r.pictures[1].height, directAlpha->picture().height - 4);
    EXPECT_EQ(r.pictures[1].argb[0], directAlpha->picture().argb[0]);
    size_t reported = 0;
    for (const auto& l : r.log) reported += l.find("VP6") != std::string::npos;
    EXPECT_EQ(reported, 1u) << "the bad frame is reported once";

    // Half a second of a 440 Hz tone, heard from the stream's start.
    const size_t start = firstSound(r.heard);
    ASSERT_LT(start, size_t(44100 / 5));
    const auto tone = left(r.heard, start + 2205, 44100 / 4);
    EXPECT_NEAR(toneHz(tone, 44100), 440.0, 5.0);
    EXPECT_GT(rms(tone), 2000.0);
}

} // namespace
} // namespace yx::video::testing
