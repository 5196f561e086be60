// VP6, VP6 with alpha and H.264 through the library decoders, on real bytes: the corpus
// movies' VP6 frames and an H.264 file written by ffmpeg; damaged and hostile input.

#include <gtest/gtest.h>

#include "CodecFixtures.h"
#include "engine/format/Flv.h"
#include "engine/video/Decoder.h"
#include "engine/video/Mp4Container.h"
#include "engine/video/Yuv.h"

namespace yx::video {
namespace {

using namespace testing;

struct Vp6Case {
    const char* name;
    const char* corpusCase;
    int codec;
};

class Vp6Frames : public ::testing::TestWithParam<Vp6Case> {
protected:
    void SetUp() override {
        frames = corpusVideoFrames(std::string("visual/") + GetParam().corpusCase);
        // Without the corpus each case is skipped instead of failing.
        if (frames.empty()) GTEST_SKIP() << "corpus not found at " << corpusDir();
    }
    std::vector<std::vector<uint8_t>> frames;
};

// Pixels are ARGB with alpha in the top byte.
uint8_t alphaOf(uint32_t p) { return uint8_t(p >> 24); }

TEST_P(Vp6Frames, SwfFramesDecodeToTheStreamsSizePremultiplied) {
    auto d = makeDecoder(GetParam().codec);
    ASSERT_NE(d, nullptr);
    // The 640x480 stream size is what the picture must come out as.
    d->setStreamSize(640, 480);
    // The second decode runs only to build the failure message.
    ASSERT_TRUE(d->decode(frames[0])) << d->decode(frames[0]).error().message;
    EXPECT_TRUE(isKeyframe(GetParam().codec, frames[0]));
    EXPECT_EQ(d->picture().width, 640);
    EXPECT_EQ(d->picture().height, 480);
    EXPECT_EQ(d->serial(), 1u);
    bool translucent = false;
    for (uint32_t p : d->picture().argb) {
        const uint8_t a = alphaOf(p);
        translucent |= a < 255;
        // Premultiplied colour: red, green and blue never exceed alpha.
        ASSERT_LE(uint8_t(p >> 16), a);
        ASSERT_LE(uint8_t(p >> 8), a);
        ASSERT_LE(uint8_t(p), a);
    }
    EXPECT_EQ(translucent, GetParam().codec == int(Codec::Vp6Alpha)) << "alpha only from the alpha plane";
}

TEST_P(Vp6Frames, FlvCropByteCutsTheRightAndBottom) {
    auto swf = makeDecoder(GetParam().codec);
    auto flv = makeDecoder(GetParam().codec, Layout::Flv);
    // In the FLV layout a leading byte gives the crop; 0x53 cuts 5 columns on the right and 3 rows
    // at the bottom, as the size checks below show.
    std::vector<uint8_t> wrapped = {0x53};
    wrapped.insert(wrapped.end(), frames[0].begin(), frames[0].end());
    ASSERT_TRUE(swf->decode(frames[0]));
    ASSERT_TRUE(flv->decode(wrapped));
    EXPECT_TRUE(isKeyframe(GetParam().codec, wrapped, Layout::Flv));
    const Picture& full = swf->picture();
    const Picture& cut = flv->picture();
    ASSERT_EQ(cut.width, full.width - 5);
    ASSERT_EQ(cut.height, full.height - 3);
    // A grid of every seventh row and fifth column matches at equal coordinates, showing the crop
    // takes pixels only from the right and bottom.
    for (int y = 0; y < cut.height; y += 7)
        for (int x = 0; x < cut.width; x += 5)
            ASSERT_EQ(cut.argb[size_t(y) * cut.width + x], full.argb[size_t(y) * full.width + x]) << x << "," << y;
}

TEST_P(Vp6Frames, ADamagedFrameKeepsTheLastGoodPicture) {
    auto d = makeDecoder(GetParam().codec);
    ASSERT_TRUE(d->decode(frames[0]));
    const Picture good = d->picture();
    const bool alpha = GetParam().codec == int(Codec::Vp6Alpha);
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {frames[0][0]},
        // the alpha offset points past the end / the colour part is cut to a byte
        alpha ? std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x00, 0x00} : std::vector<uint8_t>{0x00},
        // an intra frame header claiming no macroblocks
        alpha ? std::vector<uint8_t>{0, 0, 8, 0x64, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
              : std::vector<uint8_t>{0x64, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        // A refused frame must leave both the serial and the picture as they were.
        const uint64_t serial = d->serial();
        EXPECT_FALSE(d->decode(bad[i])) << "case " << i;
        EXPECT_EQ(d->serial(), serial) << "case " << i;
        EXPECT_EQ(d->picture().argb, good.argb) << "case " << i;
    }
    // Cut short anywhere: never more than the stream's size, whatever the library makes of it.
    for (size_t len : {size_t(6), frames[0].size() / 3, frames[0].size() - 1}) {
        std::vector<uint8_t> cut(frames[0].begin(), frames[0].begin() + std::ptrdiff_t(len));
        (void)d->decode(cut);
        EXPECT_EQ(d->picture().width, good.width);
        EXPECT_EQ(d->picture().height, good.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Vp6Frames,
                         ::testing::Values(Vp6Case{"vp6", "visual__video__colorconversion__vp6", 4},
                                           Vp6Case{"vp6a", "visual__video__colorconversion__vp6a", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(YuvWithAlpha, ColourIsHeldToAlpha) {
    // One 2x2 white picture with four alpha levels.
    const uint8_t y[4] = {235, 235, 235, 235}, u[1] = {128}, v[1] = {128}, a[4] = {0, 1, 128, 255};
    YuvView view{2, 2, y, u, v, a, 2, 1, 1, 2};
    Picture out;
    // White at luma 235 with neutral chroma becomes 255 in every channel, then is held to alpha:
    // alpha 128 gives 0x80808080.
    yuvToPicture(view, out);
    EXPECT_EQ(out.argb, (std::vector<uint32_t>{0x00000000, 0x01010101, 0x80808080, 0xFFFFFFFF}));
}

// The H.264 file's video tags re-wrapped as FLV, in decoding order.
std::vector<std::vector<uint8_t>> h264Tags() {
    const auto mp4 = readFile(videoDataDir() + "/h264aac.mp4");
    Mp4AsFlv flv = mp4ToFlv(mp4);
    // An empty error string means the whole file converted.
    EXPECT_EQ(flv.error, "");
    auto tags = flvTagBodies(flv.flv, 9);
    // After the first byte is dropped, each body starts with the AVC packet, the first one being
    // the configuration record.
    for (auto& t : tags) t.erase(t.begin()); // the FLV header byte
    return tags;
}

TEST(H264, PicturesFollowTheFileAfterItsConfiguration) {
    const auto tags = h264Tags();
    ASSERT_EQ(tags.size(), 11u) << "configuration record and ten pictures";
    // Only the FLV layout yields an H.264 decoder.
    EXPECT_EQ(makeDecoder(int(Codec::H264)), nullptr) << "SWF movies carry no H.264";
    auto d = makeDecoder(int(Codec::H264), Layout::Flv);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->decode(tags[1])) << "a picture before the configuration";
    std::vector<uint32_t> centres;
    for (const auto& t : tags) {
        ASSERT_TRUE(d->decode(t));
        // An empty picture means the decoder is still holding pictures back for reordering.
        if (!d->picture().empty()) {
            ASSERT_EQ(d->picture().width, 64);
            ASSERT_EQ(d->picture().height, 48);
            // The centre pixel is (32, 24) of the 64x48 picture.
            centres.push_back(d->picture().argb[24 * 64 + 32]);
        }
    }
    ASSERT_GE(centres.size(), 5u) << "B-frames hold a few pictures back, no more";
    const uint32_t first = centres.front(), last = centres.back();
    EXPECT_GT((first >> 16) & 0xFF, 200u) << std::hex << first; // red
    EXPECT_LT(first & 0xFF, 60u) << std::hex << first;
    EXPECT_GT(last & 0xFF, 200u) << std::hex << last; // blue
    EXPECT_LT((last >> 16) & 0xFF, 60u) << std::hex << last;
}

TEST(H264, DamagedPacketsEndInErrorsNotCrashes) {
    const auto tags = h264Tags();
    ASSERT_GE(tags.size(), 3u);
    auto d = makeDecoder(int(Codec::H264), Layout::Flv);
    ASSERT_TRUE(d->decode(tags[0]));
    std::vector<std::vector<uint8_t>> bad = {
        {1},                                  // shorter than the AVC header
        {1, 0, 0, 0, 0, 0, 0, 50, 0x65},      // a NAL unit longer than the packet
        {0, 0, 0, 0, 1, 2},                   // a broken configuration record
    };
    // Results are ignored; these packets only have to end without crashing.
    for (size_t i = 0; i < bad.size(); ++i) (void)d->decode(bad[i]);
    // After a broken configuration the stream needs a good one; then it decodes again.
    ASSERT_TRUE(d->decode(tags[0]));
    for (size_t i = 1; i < tags.size(); ++i) ASSERT_TRUE(d->decode(tags[i])) << i;
    EXPECT_EQ(d->picture().width, 64);
}

struct Mp4Case {
    const char* name;
    size_t keep;      // bytes of the fixture kept (0: all)
    bool garbage;     // replace with non-MP4 bytes
    bool playable;    // some FLV comes out
};

class Mp4Files : public ::testing::TestWithParam<Mp4Case> {};

TEST_P(Mp4Files, BadFilesEndInAClearError) {
    auto file = readFile(videoDataDir() + "/h264aac.mp4");
    ASSERT_FALSE(file.empty());
    if (GetParam().keep) file.resize(GetParam().keep);
    if (GetParam().garbage)
        for (size_t i = 12; i < file.size(); ++i) file[i] = uint8_t(i * 37);
    EXPECT_TRUE(looksLikeMp4(file));
    const Mp4AsFlv r = mp4ToFlv(file);
    // The error text is printed when the expectation about FLV output fails.
    EXPECT_EQ(!r.flv.empty(), GetParam().playable) << r.error;
    if (!GetParam().playable) {
        EXPECT_FALSE(r.error.empty());
    }
    if (!r.flv.empty()) {
        // Any FLV that is produced must read back without errors.
        EXPECT_TRUE(format::readFlvTags(r.flv).error.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, Mp4Files,
                         ::testing::Values(Mp4Case{"whole", 0, false, true},
                                           Mp4Case{"headerOnly", 40, false, false},
                                           Mp4Case{"garbageAfterType", 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mp4, RecognisedByItsFirstBox) {
    const std::vector<uint8_t> flv = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
    // An FLV header is not taken for MP4.
    EXPECT_FALSE(looksLikeMp4(flv));
    EXPECT_TRUE(looksLikeMp4(readFile(videoDataDir() + "/h264aac.mp4")));
}

} // namespace
} // namespace yx::video
