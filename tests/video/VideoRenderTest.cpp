// An embedded screen video stream placed on the timeline: each frame's ratio picks the video
// frame shown, inter frames build on the frame before, and the picture is stretched over the
// stream's declared size.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <QPainter>

#include "Fixtures.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Video.h"
#include "engine/render/StageRenderer.h"

namespace yx::player::testing {
namespace {

// One 16x16 block of a single colour, or an empty (unchanged) block.
std::vector<uint8_t> screenFrame(std::optional<uint32_t> rgb) {
    // A header for a 16x16 image, which the decoder splits into a single block.
    std::vector<uint8_t> out = {0, 16, 0, 16};
    // A block length of zero marks the block as unchanged, so no pixels follow.
    if (!rgb) {
        out.push_back(0);
        out.push_back(0);
        return out;
    }
    std::vector<uint8_t> raw;
    // 256 pixels in blue, green, red byte order, which the decoder reads as 0xRRGGBB.
    for (int i = 0; i < 256; ++i) {
        raw.push_back(uint8_t(*rgb));
        raw.push_back(uint8_t(*rgb >> 8));
        raw.push_back(uint8_t(*rgb >> 16));
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    out.push_back(uint8_t(size >> 8));
    out.push_back(uint8_t(size));
    out.insert(out.end(), z.begin(), z.begin() + long(size));
    return out;
}

format::UnknownTag videoFrame(uint16_t stream, uint16_t number, std::optional<uint32_t> rgb) {
    // The stream id and frame number go first, low byte first, as readVideoFrame expects, followed
    // by the screen video data.
    std::vector<uint8_t> body = {uint8_t(stream), uint8_t(stream >> 8), uint8_t(number), uint8_t(number >> 8)};
    auto data = screenFrame(rgb);
    body.insert(body.end(), data.begin(), data.end());
    return {61, body};
}

PlaceObject atRatio(int depth, uint16_t ratio, std::optional<uint16_t> character = {}) {
    PlaceObject p;
    p.depth = uint16_t(depth);
    // Without a character the tag only moves the object already at that depth, so just its ratio
    // changes. With a character, the object is placed at 400 twips, that is 20 pixels, on both
    // axes.
    p.move = !character;
    if (character) {
        p.characterId = *character;
        format::Matrix m;
        m.translateX = 20 * 20;
        m.translateY = 20 * 20;
        p.matrix = m;
    }
    p.ratio = ratio;
    return p;
}

QRgb pixelAt(Player& p, int x, int y) {
    // The image is filled with magenta first, so any pixel the stage fails to paint shows up in a
    // comparison; alpha is masked off so results compare as plain 0xRRGGBB.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    yx::render::renderStage(p, painter, image.rect(), Qt::black);
    painter.end();
    return image.pixel(x, y) & 0xFFFFFF;
}

TEST(VideoOnTimeline, RatioPicksTheFrameAndThePictureFillsTheStreamSize) {
    // 64x32 declared size for a 16x16 picture: four times wider, twice taller.
    const format::UnknownTag define{60, {5, 0, 3, 0, 64, 0, 32, 0, 0, 3}};
    Player p;
    p.load(movie({define},
                 {{atRatio(1, 0, uint16_t(5)), videoFrame(5, 0, 0xFF0000)},
                  {atRatio(1, 1), videoFrame(5, 1, std::nullopt)},
                  {atRatio(1, 2), videoFrame(5, 2, 0x0000FF)}}));
    p.advanceFrame();
    // 21,21 is one pixel inside the video's top-left corner at 20,20.
    EXPECT_EQ(pixelAt(p, 21, 21), 0xFF0000u);
    // Offset 62,30 lies inside 64x32 but outside the 16x16 picture, so red here means the picture
    // was stretched.
    EXPECT_EQ(pixelAt(p, 20 + 62, 20 + 30), 0xFF0000u) << "stretched to 64x32";
    // x = 86 is past 20 + 64, the right edge of the declared width.
    EXPECT_EQ(pixelAt(p, 20 + 66, 20 + 10), 0xFFFFFFu) << "nothing beyond the declared width";
    p.advanceFrame();
    EXPECT_EQ(pixelAt(p, 30, 30), 0xFF0000u) << "an unchanged block keeps frame 0";
    p.advanceFrame();
    EXPECT_EQ(pixelAt(p, 30, 30), 0x0000FFu);
    // Frame 1's empty block depends on frame 0 being decoded first, so a jump back must start
    // decoding from frame 0 again.
    p.gotoFrame(0);
    EXPECT_EQ(pixelAt(p, 30, 30), 0xFF0000u) << "going back decodes again from the start";
}

TEST(VideoOnTimeline, SmoothingSetByScriptBlendsTheStretchedPicture) {
    // A 32x16 picture, red left and blue right, stretched four times wider; the definition
    // asks for no smoothing.
    auto red = screenFrame(0xFF0000), blue = screenFrame(0x0000FF);
    // Two blocks side by side, 32 wide and 16 high, made by reusing the single-block frames
    // without their 4-byte headers: red is block column 0, blue is column 1.
    std::vector<uint8_t> frame = {0, 32, 0, 16};
    frame.insert(frame.end(), red.begin() + 4, red.end());
    frame.insert(frame.end(), blue.begin() + 4, blue.end());
    std::vector<uint8_t> body = {5, 0, 0, 0};
    body.insert(body.end(), frame.begin(), frame.end());
    // Declared 128x16 with flags 0, so both smoothing and deblocking start off. Each of the 32
    // source columns covers 4 stage pixels, which puts the red-to-blue seam at stage x 20 + 64.
    const format::UnknownTag define{60, {5, 0, 1, 0, 128, 0, 16, 0, 0, 3}};
    Player p;
    p.load(movie({define}, {{atRatio(1, 0, uint16_t(5)), format::UnknownTag{61, body}}}));
    p.advanceFrame();
    auto* v = dynamic_cast<VideoObject*>(p.root()->childAtDepth(1));
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->smoothing());
    // x = 82 is two pixels left of the seam and y = 28 is the middle row. Without smoothing the
    // pixel is pure red; with smoothing, blending across the seam mixes in some blue.
    EXPECT_EQ(pixelAt(p, 20 + 62, 28), 0xFF0000u) << "hard edge without smoothing";
    v->setSmoothing(true);
    const QRgb mixed = pixelAt(p, 20 + 62, 28);
    EXPECT_GT(qBlue(mixed), 0x10) << std::hex << mixed;
    EXPECT_GT(qRed(mixed), 0x80) << std::hex << mixed;
    // Deblocking comes from the definition's flags, which are 0 here, and setDeblocking changes it
    // afterwards.
    EXPECT_EQ(v->deblocking(), 0);
    v->setDeblocking(1);
    EXPECT_EQ(v->deblocking(), 1);
}

} // namespace
} // namespace yx::player::testing
