// Nellymoser, Speex and AAC through the library decoder and on into event sounds, stream
// sounds and media streams, on sound written by ffmpeg (tests/video/data/make_fixtures.sh):
// a 440 Hz tone must come out as one, at its length; damaged packets give errors, not crashes.

#include <gtest/gtest.h>

#include "CodecFixtures.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/LibraryAudio.h"
#include "engine/audio/MediaChannel.h"
#include "engine/audio/SoundDecode.h"
#include "engine/format/Flv.h"
#include "engine/video/Mp4Container.h"

namespace yx::audio {
namespace {

using video::testing::audioDataDir;
using video::testing::flvTagBodies;
using video::testing::readFile;
using video::testing::rms;
using video::testing::toneHz;
using video::testing::videoDataDir;

// Keeps every even-indexed sample, which is the left channel of interleaved stereo, so {L0, R0,
// L1, R1} becomes {L0, L1}.
std::vector<int16_t> leftOf(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

// Slices by fractions of the length, truncated: 1000 samples with 0.2 and 0.8 give indices 200 to
// 799. The tests use it to skip a codec's start-up and tail.
std::vector<int16_t> middle(const std::vector<int16_t>& s, double from, double to) {
    return {s.begin() + std::ptrdiff_t(double(s.size()) * from), s.begin() + std::ptrdiff_t(double(s.size()) * to)};
}

// One row of the parameterised suite: the name becomes the test-name suffix, the file is read from
// audioDataDir, and flvFormat is the sound format every tag must carry in the high nibble of its
// first byte.
struct CodecCase {
    const char* name;
    const char* file;
    LibraryAudioDecoder::Kind kind;
    int rate;
    uint8_t flvFormat;
    size_t framesPerTag; // samples each FLV tag of the fixture holds (0: any)
};

class LibraryCodec : public ::testing::TestWithParam<CodecCase> {
protected:
    void SetUp() override {
        // Type 8 is the FLV audio tag type, so only sound tag bodies are kept, each still led by
        // its header byte.
        tags = flvTagBodies(readFile(audioDataDir() + "/" + GetParam().file), 8);
        ASSERT_FALSE(tags.empty());
        // An ASSERT in SetUp ends the test before its body runs, so a fixture with the wrong codec
        // fails here rather than in the decoder.
        for (const auto& t : tags) ASSERT_EQ(t[0] >> 4, GetParam().flvFormat);
    }
    std::vector<std::vector<uint8_t>> tags;
};

TEST_P(LibraryCodec, PacketsDecodeToTheTone) {
    LibraryAudioDecoder d(GetParam().kind, GetParam().rate, 1);
    ASSERT_EQ(d.openError(), "");
    std::vector<int16_t> pcm;
    for (const auto& t : tags) {
        const size_t before = pcm.size();
        // subspan(1) drops the FLV header byte: the decoder gets only codec data. An empty string
        // means success, and the samples are appended to pcm.
        ASSERT_EQ(d.feed(std::span(t).subspan(1), pcm), "");
        if (GetParam().framesPerTag) {
            ASSERT_EQ(pcm.size() - before, GetParam().framesPerTag);
        }
    }
    EXPECT_EQ(d.channels(), 1);
    EXPECT_EQ(d.rate(), Rate2::hz(GetParam().rate));
    // For half a second, Nellymoser should give about 11025 samples with a tolerance of 1102.5,
    // and Speex about 8000 with a tolerance of 800.
    EXPECT_NEAR(double(pcm.size()), GetParam().rate * 0.5, GetParam().rate * 0.05) << "half a second";
    const auto body = middle(pcm, 0.2, 0.8);
    EXPECT_NEAR(toneHz(body, GetParam().rate), 440.0, 4.0);
    EXPECT_GT(rms(body), 2000.0);
}

TEST_P(LibraryCodec, DamagedPacketsGiveErrorsAndDecodingGoesOn) {
    LibraryAudioDecoder d(GetParam().kind, GetParam().rate, 1);
    std::vector<int16_t> pcm;
    std::vector<uint8_t> garbage(300);
    // A repeatable byte pattern (i × 131 + 7, wrapped to a byte) rather than random data, so a
    // failure can be reproduced.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
    const std::vector<uint8_t> cut(tags[0].begin() + 1, tags[0].begin() + 9);
    const std::vector<std::vector<uint8_t>> bad = {std::vector<uint8_t>(1, 0x01), garbage, cut};
    // The three bad packets are a single byte, the 300-byte pattern and the first 8 payload bytes
    // of a real tag. Their error strings are ignored: this checks only that the decoder survives
    // and emits little output.
    for (const auto& b : bad) (void)d.feed(b, pcm);
    EXPECT_LE(pcm.size(), size_t(GetParam().rate) * 2) << "no more than a few frames come of it";
    pcm.clear();
    // The same decoder instance is reused, so this shows the bad packets left no state that breaks
    // later good ones.
    for (const auto& t : tags) (void)d.feed(std::span(t).subspan(1), pcm);
    EXPECT_NEAR(toneHz(middle(pcm, 0.3, 0.8), GetParam().rate), 440.0, 4.0) << "good packets decode again";
}

TEST_P(LibraryCodec, MediaStreamTagsAreHeardAtTheOutputRate) {
    AudioEngine engine;
    engine.mediaStart(1, 0);
    // Unlike feed, mediaAudio gets the whole tag, header byte included. The tags are stamped
    // evenly over 500 ms, at i × 500 / n.
    for (size_t i = 0; i < tags.size(); ++i) engine.mediaAudio(1, double(i) * 500.0 / double(tags.size()), tags[i]);
    std::vector<int16_t> out(44100 * 2);
    // The buffer holds one second of interleaved stereo at 44100 Hz, so the codec's own rate is
    // resampled on the way.
    engine.render(out.data(), 44100);
    const auto heard = leftOf(out);
    EXPECT_NEAR(toneHz(middle(heard, 0.1, 0.4), 44100), 440.0, 4.0);
    EXPECT_LT(rms(middle(heard, 0.6, 1.0)), 50.0) << "half a second long";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LibraryCodec,
    ::testing::Values(CodecCase{"nellymoser", "nelly.flv", LibraryAudioDecoder::Kind::Nellymoser, 22050, 6, 256},
                      CodecCase{"speex", "speex.flv", LibraryAudioDecoder::Kind::Speex, 16000, 11, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The tags' Nellymoser frames, one after another, as a DefineSound or stream blocks hold them.
std::vector<uint8_t> nellymoserFrames() {
    std::vector<uint8_t> all;
    for (const auto& t : flvTagBodies(readFile(audioDataDir() + "/nelly.flv"), 8))
        all.insert(all.end(), t.begin() + 1, t.end());
    return all;
}

TEST(NellymoserSound, EventSoundPlaysItsSampleCount) {
    format::DefineSound s;
    s.format = 6;
    s.rate = 2; // 22 kHz
    s.data = nellymoserFrames();
    // The payload holds about half a second, more than 10000 samples, yet the test expects the
    // clip's length to follow sampleCount: 10000 at 22050 Hz doubles to 20000 frames.
    s.sampleCount = 10000;
    const DecodedSound d = decodeDefineSound(s);
    EXPECT_EQ(d.error, "");
    EXPECT_NEAR(double(d.clip->frames()), 20000.0, 2.0) << "10000 samples at 22 kHz, brought to 44 kHz";
    // clip->samples is interleaved stereo, so the left channel alone is what is checked against a
    // 44100 Hz tone.
    const auto left = leftOf(d.clip->samples);
    EXPECT_NEAR(toneHz(middle(left, 0.2, 0.9), 44100), 440.0, 4.0);
}

TEST(NellymoserSound, StreamBlocksFollowEachOther) {
    format::SoundStreamHead head;
    head.format = 6;
    head.rate = 2;
    head.samplesPerBlock = 1024;
    StreamDecoder d(head);
    const auto frames = nellymoserFrames();
    std::vector<int16_t> out;
    // Any tail shorter than 256 bytes is dropped. Each block must decode to samplesPerBlock
    // samples, which is 1024.
    for (size_t at = 0; at + 256 <= frames.size(); at += 256) { // 4 frames of 256 samples a block
        format::SoundStreamBlock b;
        b.data.assign(frames.begin() + std::ptrdiff_t(at), frames.begin() + std::ptrdiff_t(at + 256));
        ASSERT_EQ(d.decode(b, out), "");
    }
    const auto left = leftOf(out);
    // The expected count is blocks × 1024 × 2 (22 kHz to 44 kHz), so 10 blocks give 20480 left
    // samples.
    EXPECT_NEAR(double(left.size()), double(frames.size() / 256 * 4 * 256 * 2), 4.0) << "4 x 256 samples a block";
    EXPECT_NEAR(toneHz(middle(left, 0.2, 0.9), 44100), 440.0, 4.0);
}

TEST(LibraryCodecRate, FixedRateFormatsIgnoreTheRateCode) {
    struct Row { uint8_t format, code; Rate2 want; };
    // Formats 4, 5 and 11 map to one rate whatever the code. Format 6 follows its code: 0 gives
    // swfCode(0) and 3 gives 44100.
    for (const Row& r : {Row{4, 3, Rate2::hz(16000)}, Row{5, 0, Rate2::hz(8000)}, Row{6, 0, Rate2::swfCode(0)},
                         Row{6, 3, Rate2::hz(44100)}, Row{11, 1, Rate2::hz(16000)}}) {
        EXPECT_EQ(libraryCodecRate(r.format, r.code), r.want) << int(r.format) << "/" << int(r.code);
        EXPECT_TRUE(canDecode(r.format));
    }
    EXPECT_FALSE(canDecode(7)) << "G.711 is not a SWF sound format";
}

TEST(AacSound, FromAnMp4FileThroughAMediaStream) {
    const auto flv = video::mp4ToFlv(readFile(videoDataDir() + "/h264aac.mp4"));
    ASSERT_EQ(flv.error, "");
    std::vector<std::string> log;
    AudioEngine engine;
    engine.setLog([&](const std::string& l) { log.push_back(l); });
    engine.mediaStart(1, 0);
    for (const format::FlvTag& t : format::readFlvTags(flv.flv).tags)
        if (t.type == 8) engine.mediaAudio(1, t.ms, std::span(flv.flv).subspan(t.offset, t.size));
    // This is 1.5 s of stereo, so out.size() / 2 is the frame count. The tone should stop near one
    // second, leaving the tail silent.
    std::vector<int16_t> out(44100 * 2 * 3 / 2);
    engine.render(out.data(), out.size() / 2);
    const auto heard = leftOf(out);
    // The tone to one second, each period whole: no tag is lost, doubled or cut short where
    // tags meet (the encoder's own ripple at the tone's abrupt start is left out).
    for (size_t i = 4410, last = 0; i < 44100 - 100; ++i)
        if (heard[i - 1] < 0 && heard[i] >= 0) {
            // 44100 / 440 is about 100.2 samples between upward zero crossings, so 98 to 103
            // allows rounding jitter but catches a dropped or repeated chunk. The first crossing
            // only sets last.
            if (last && (i - last < 98 || i - last > 103)) ADD_FAILURE() << "a period of " << i - last << " at " << i;
            last = i;
        }
    // Trims 0.05 s from each end of the first second.
    const std::vector<int16_t> body(heard.begin() + 2205, heard.begin() + 44100 - 2205);
    EXPECT_NEAR(toneHz(body, 44100), 440.0, 2.0);
    EXPECT_GT(rms(body), 2000.0); // ffmpeg's tone is at an eighth of full scale
    EXPECT_LT(rms(middle(heard, 0.8, 1.0)), 50.0);
    // gtest builds the message only when the check fails, so front() is read only when log holds
    // an entry.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST(AacSound, RawFramesBeforeTheConfigurationAreRefused) {
    MediaChannel c;
    c.start(0);
    // The second byte tells a raw frame (1) from a configuration (0). A raw frame with no
    // configuration before it, and a configuration that cannot be parsed, must both give an error
    // string.
    EXPECT_NE(c.packet(0, std::vector<uint8_t>{0xAF, 1, 0x21, 0x10}), "");
    EXPECT_NE(c.packet(0, std::vector<uint8_t>{0xAF, 0, 0xFF}), "") << "a broken configuration";
}

} // namespace
} // namespace yx::audio
