// Screen video frames: block grid with partial blocks, bottom-up rows, BGR pixels, unchanged
// blocks in inter frames, and bad frames refused without touching the last picture.

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "engine/video/ScreenVideo.h"

namespace yx::video {
namespace {

using Pixel = std::function<uint32_t(int x, int y)>; // image coordinates, top row 0; 0xRRGGBB

// One frame of a width x height image in blocks of 16x16; `skip(col,row)` leaves a block out.
std::vector<uint8_t> frame(int width, int height, const Pixel& px,
                           const std::function<bool(int, int)>& skip = {}) {
    std::vector<uint8_t> out = {uint8_t((0 << 4) | (width >> 8)), uint8_t(width),
                                uint8_t((0 << 4) | (height >> 8)), uint8_t(height)};
    for (int row = 0; row * 16 < height; ++row)
        for (int col = 0; col * 16 < width; ++col) {
            if (skip && skip(col, row)) {
                out.push_back(0);
                out.push_back(0);
                continue;
            }
            const int bw = std::min(16, width - col * 16), bh = std::min(16, height - row * 16);
            std::vector<uint8_t> raw;
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x) {
                    // Block rows count from the image's bottom.
                    const uint32_t c = px(col * 16 + x, height - 1 - (row * 16 + y));
                    raw.push_back(uint8_t(c));
                    raw.push_back(uint8_t(c >> 8));
                    raw.push_back(uint8_t(c >> 16));
                }
            uLongf size = compressBound(uLong(raw.size()));
            std::vector<uint8_t> z(size);
            compress(z.data(), &size, raw.data(), uLong(raw.size()));
            out.push_back(uint8_t(size >> 8));
            out.push_back(uint8_t(size));
            out.insert(out.end(), z.begin(), z.begin() + long(size));
        }
    return out;
}

uint32_t gradient(int x, int y) { return uint32_t(x * 7) << 16 | uint32_t(y * 5) << 8 | 0x33; }

TEST(ScreenVideo, PartialBlocksAndBottomUpRowsLandWhereTheyBelong) {
    auto dec = makeDecoder(int(Codec::ScreenVideo));
    auto f = frame(20, 18, gradient); // 2x2 blocks, the right and top ones partial
    EXPECT_TRUE(ScreenVideoDecoder::isKeyframe(f));
    ASSERT_TRUE(dec->decode(f).ok());
    const Picture& p = dec->picture();
    ASSERT_EQ(p.width, 20);
    ASSERT_EQ(p.height, 18);
    for (int y : {0, 1, 2, 17})
        for (int x : {0, 15, 16, 19})
            EXPECT_EQ(p.argb[size_t(y) * 20 + x], 0xFF000000u | gradient(x, y)) << x << "," << y;
}

TEST(ScreenVideo, EmptyBlocksOfAnInterFrameKeepThePreviousPixels) {
    auto dec = makeDecoder(int(Codec::ScreenVideo));
    ASSERT_TRUE(dec->decode(frame(32, 32, gradient)).ok());
    auto inter = frame(32, 32, [](int, int) { return 0xFF0000u; }, [](int col, int row) { return col == 0; });
    EXPECT_FALSE(ScreenVideoDecoder::isKeyframe(inter));
    ASSERT_TRUE(dec->decode(inter).ok());
    const Picture& p = dec->picture();
    EXPECT_EQ(p.argb[0], 0xFF000000u | gradient(0, 0)) << "left column kept";
    EXPECT_EQ(p.argb[31 * 32 + 5], 0xFF000000u | gradient(5, 31));
    EXPECT_EQ(p.argb[20], 0xFFFF0000u) << "right column replaced";
}

TEST(ScreenVideo, BadFramesAreRefusedAndTheLastPictureStays) {
    auto dec = makeDecoder(int(Codec::ScreenVideo));
    auto skipAll = [](int, int) { return true; };
    EXPECT_FALSE(dec->decode(frame(32, 32, gradient, skipAll)).ok()) << "inter frame with nothing before";
    const auto good = frame(32, 32, gradient);
    ASSERT_TRUE(dec->decode(good).ok());
    const uint64_t serial = dec->serial();
    const Picture before = dec->picture();
    // Every truncation, a zlib stream that inflates short, and bytes of garbage.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(dec->decode(std::span(good.data(), n)).ok()) << "cut at " << n;
    // A 16x16 image whose one block inflates to fewer bytes than its pixels take.
    std::vector<uint8_t> raw(100, 7);
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    std::vector<uint8_t> shortBlock = {0, 16, 0, 16, uint8_t(size >> 8), uint8_t(size)};
    shortBlock.insert(shortBlock.end(), z.begin(), z.begin() + long(size));
    EXPECT_FALSE(dec->decode(shortBlock).ok());
    std::vector<uint8_t> garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    EXPECT_FALSE(dec->decode(garbage).ok());
    EXPECT_EQ(dec->serial(), serial);
    EXPECT_EQ(dec->picture().argb, before.argb);
}

} // namespace
} // namespace yx::video
