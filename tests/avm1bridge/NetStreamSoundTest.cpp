// A movie playing an FLV through NetStream, with the real engine, audio mixer and offline
// output: the stream's sound is heard in step with the movie, tag by tag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Assembler.h"
#include "Fixtures.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/FrameAudio.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/player/LoadService.h"

namespace yx::avm1::bridge {
namespace {

namespace fs = std::filesystem;
using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;
using yx::player::testing::movie;

constexpr double kFps = 20;
constexpr size_t kTagFrames = 441; // 10 ms

int16_t marker(int k) { return int16_t(300 + 97 * k); }

// 100 tags of 10 ms of 44 kHz 16-bit mono PCM, each at one level.
std::vector<uint8_t> flv() {
    std::vector<uint8_t> f = {'F', 'L', 'V', 1, 4, 0, 0, 0, 9};
    for (int k = 0; k < 100; ++k) {
        const size_t size = 1 + kTagFrames * 2;
        const int ms = k * 10;
        f.insert(f.end(), {0, 0, 0, 0, 8, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size),
                           uint8_t(ms >> 16), uint8_t(ms >> 8), uint8_t(ms), 0, 0, 0, 0, 0x3E});
        for (size_t i = 0; i < kTagFrames; ++i) {
            f.push_back(uint8_t(uint16_t(marker(k))));
            f.push_back(uint8_t(uint16_t(marker(k)) >> 8));
        }
    }
    return f;
}

TEST(NetStreamSound, TagsAreHeardInOrderFromTheFrameTheStreamStarts) {
    std::string pattern = (fs::temp_directory_path() / "yx-ns-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir(pattern);
    {
        const auto bytes = flv();
        std::ofstream(dir / "a.flv", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Asm a;
    a.push("nc").push(0).push("NetConnection").op(Op::NewObject).op(Op::SetVariable);
    a.push(yx::avm1::testing::Null{}).push(1).push("nc").op(Op::GetVariable).push("connect").op(Op::CallMethod).op(Op::Pop);
    a.push("ns").push("nc").op(Op::GetVariable).push(1).push("NetStream").op(Op::NewObject).op(Op::SetVariable);
    a.push("a.flv").push(1).push("ns").op(Op::GetVariable).push("play").op(Op::CallMethod).op(Op::Pop);
    std::vector<std::vector<player::testing::TagValue>> frames(40);
    frames[0].push_back(format::DoAction{a.finish()});

    audio::AudioEngine engine;
    player::Player p;
    audio::FrameAudio out(engine, kFps);
    p.backends().setAudio(&engine);
    p.setScriptEngine(makeAvm1Engine(p));
    p.setUrl("file://" + (dir / "main.swf").string());
    p.loadService().setBackend(std::make_unique<player::FolderLoadBackend>(dir.string(), false));
    p.load(movie({}, frames, kFps, 8));
    std::vector<int16_t> heard;
    for (int i = 0; i < 40; ++i) {
        p.advanceFrame();
        p.advanceTime(p.frameIntervalMs());
        const auto& share = out.renderFrame();
        heard.insert(heard.end(), share.begin(), share.end());
    }
    std::error_code ec;
    fs::remove_all(dir, ec);

    size_t start = 0;
    while (start < heard.size() / 2 && heard[2 * start] == 0) ++start;
    const size_t perFrame = size_t(44100 / kFps);
    ASSERT_LT(start, 3 * perFrame) << "the stream starts within the frames after play()";
    EXPECT_EQ(start % perFrame, 0u) << "from the start of a frame's sound";
    for (int k = 0; k < 100; ++k) {
        const size_t at = start + k * kTagFrames + kTagFrames / 2;
        ASSERT_EQ(heard[2 * at], marker(k)) << "tag " << k;
    }
    EXPECT_EQ(heard[2 * (start + 100 * kTagFrames + 10)], 0); // silent after the last tag
}

} // namespace
} // namespace yx::avm1::bridge
