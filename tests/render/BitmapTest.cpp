// Bitmap decoding: every lossless format, JPEG with and without tables and quirks, alpha
// planes, PNG and GIF inside DefineBitsJPEG2, and malformed data.

#include <gtest/gtest.h>

#include <QBuffer>
#include <zlib.h>

#include "RenderFixtures.h"
#include "engine/render/Bitmap.h"

using namespace yx::render;
using namespace yx::render::fixtures;

namespace {

// compressBound gives the worst-case size; compress writes the real size back into size, and
// resize trims the buffer to it. The output is a zlib-wrapped stream, the form these tests put in
// zlibData and alphaData.
std::vector<uint8_t> deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), uLong(raw.size()));
    out.resize(size);
    return out;
}

// raw is the payload before compression: for colour-mapped formats the colour table followed by
// the padded rows of indices. tableSize is stored as given, with no check against raw.
DefineBitsLossless lossless(int version, LosslessFormat fmt, int w, int h,
                            const std::vector<uint8_t>& raw, int tableSize = 0) {
    DefineBitsLossless b;
    b.version = uint8_t(version);
    b.format = uint8_t(fmt);
    b.width = uint16_t(w);
    b.height = uint16_t(h);
    b.colorTableSize = uint16_t(tableSize);
    b.zlibData = deflate(raw);
    return b;
}

struct LosslessCase {
    const char* name;
    DefineBitsLossless bits;
    int x, y;
    // The decoder's result is premultiplied; px and near compare it against this unpremultiplied
    // value with a tolerance of 2.
    QColor expected; // unpremultiplied
};

class Lossless : public ::testing::TestWithParam<LosslessCase> {};

TEST_P(Lossless, DecodesPixel) {
    const auto& c = GetParam();
    auto image = decodeBitsLossless(c.bits);
    ASSERT_TRUE(image.ok()) << image.error().message;
    // Every lossless format comes out premultiplied, whatever its stored form.
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image->width(), c.bits.width);
    EXPECT_TRUE(near(px(*image, c.x, c.y), c.expected, 2));
}

// palette_rgb traced: version 1 stores 3-byte entries, so two entries (red, blue) take 6 bytes;
// each 3-index row is padded to 4 bytes, so row 1 is 1, 1, 0 plus a pad, and pixel (0, 1) is index
// 1, blue. argb32_premultiplied: the four bytes are alpha 128 and premultiplied 64, 0, 128, which
// unpremultiply to about (128, 0, 255). rgb15: 0x7C00 sets all five red bits and 0x03E0 all five
// green bits, each scaled to 255. The 77 in rgb24_ignores_pad_byte is the unused first byte of the
// second pixel.
INSTANTIATE_TEST_SUITE_P(
    Bitmap, Lossless,
    ::testing::Values(
        // 3 wide: rows padded to 4 bytes.
        LosslessCase{"palette_rgb",
                     lossless(1, LosslessFormat::ColorMapped8, 3, 2,
                              {255, 0, 0, 0, 0, 255, /**/ 0, 1, 0, 9, /**/ 1, 1, 0, 9}, 2),
                     0, 1, QColor(0, 0, 255)},
        LosslessCase{"palette_rgba_premultiplied",
                     lossless(2, LosslessFormat::ColorMapped8, 1, 1,
                              {128, 0, 0, 128, /**/ 0, 0, 0, 0}, 1),
                     0, 0, QColor(255, 0, 0, 128)},
        LosslessCase{"palette_index_past_table_is_transparent",
                     lossless(2, LosslessFormat::ColorMapped8, 1, 1,
                              {128, 0, 0, 128, /**/ 5, 0, 0, 0}, 1),
                     0, 0, QColor(0, 0, 0, 0)},
        // 15-bit, big-endian, 1 wide: 2 bytes padded to 4.
        LosslessCase{"rgb15_red", lossless(1, LosslessFormat::Rgb15, 1, 2,
                                           {0x7C, 0x00, 0, 0, 0x03, 0xE0, 0, 0}),
                     0, 0, QColor(255, 0, 0)},
        LosslessCase{"rgb15_green_second_row", lossless(1, LosslessFormat::Rgb15, 1, 2,
                                                        {0x7C, 0x00, 0, 0, 0x03, 0xE0, 0, 0}),
                     0, 1, QColor(0, 255, 0)},
        LosslessCase{"rgb24_ignores_pad_byte",
                     lossless(1, LosslessFormat::Rgb24, 2, 1, {0, 10, 20, 30, 77, 40, 50, 60}),
                     1, 0, QColor(40, 50, 60)},
        LosslessCase{"argb32_premultiplied",
                     lossless(2, LosslessFormat::Rgb24, 1, 1, {128, 64, 0, 128}), 0, 0,
                     QColor(128, 0, 255, 128)},
        LosslessCase{"argb32_colour_above_alpha_clamped",
                     lossless(2, LosslessFormat::Rgb24, 1, 1, {0, 200, 0, 0}), 0, 0,
                     QColor(0, 0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// Each malformed record must come back as an error result: 3 bytes where a 4x4 image needs far
// more, format number 9, zero width, a 65535 by 65535 image backed by 4 bytes, and data that is
// not a zlib stream.
TEST(LosslessErrors, AreReportedNotCrashed) {
    auto shortData = lossless(1, LosslessFormat::Rgb24, 4, 4, {1, 2, 3});
    EXPECT_FALSE(decodeBitsLossless(shortData).ok());
    auto unknown = lossless(1, LosslessFormat::Rgb24, 1, 1, {0, 0, 0, 0});
    unknown.format = 9;
    EXPECT_FALSE(decodeBitsLossless(unknown).ok());
    auto empty = lossless(1, LosslessFormat::Rgb24, 0, 5, {});
    EXPECT_FALSE(decodeBitsLossless(empty).ok());
    auto huge = lossless(1, LosslessFormat::Rgb24, 65535, 65535, {0, 0, 0, 0});
    EXPECT_FALSE(decodeBitsLossless(huge).ok());
    auto garbage = lossless(1, LosslessFormat::Rgb24, 1, 1, {});
    garbage.zlibData = {1, 2, 3, 4, 5};
    EXPECT_FALSE(decodeBitsLossless(garbage).ok());
}

// JPEG is lossy even at quality 100, so pixels taken from it are compared with a tolerance of 8 or
// more.
const QColor kJpegColour(200, 40, 30);

std::vector<uint8_t> encode(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The 100 is the quality argument; QBuffer appends the encoded file into bytes.
    img.save(&buf, format, 100);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> tinyJpeg() {
    QImage img(16, 16, QImage::Format_RGB32);
    // A single uniform colour makes any sampled pixel a fair test of the decode.
    img.fill(kJpegColour);
    return encode(img, "JPEG");
}

// Splits a JPEG into an abbreviated tables stream (SOI DQT DHT EOI) and an image stream
// without them, as DefineBits and JPEGTables store it.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> splitTables(const std::vector<uint8_t>& j) {
    // Both outputs start with their own SOI; pos starts at 2 to skip the input's SOI.
    std::vector<uint8_t> tables{0xFF, 0xD8}, image{0xFF, 0xD8};
    size_t pos = 2;
    // Four bytes are needed to read a marker and its two-byte length.
    while (pos + 4 <= j.size()) {
        const uint8_t m = j[pos + 1];
        if (m == 0xDA) { // start of scan: the rest is image data
            image.insert(image.end(), j.begin() + pos, j.end());
            break;
        }
        // The big-endian length counts its own two bytes but not the two marker bytes, hence the 2
        // + len steps below.
        const size_t len = size_t(j[pos + 2]) << 8 | j[pos + 3];
        // Quantisation (0xDB) and Huffman (0xC4) table segments go to the tables stream; every
        // other header segment stays with the image.
        auto& dst = (m == 0xDB || m == 0xC4) ? tables : image;
        dst.insert(dst.end(), j.begin() + pos, j.begin() + pos + 2 + len);
        pos += 2 + len;
    }
    // Closes the tables stream with EOI, giving the SOI ... EOI shape named above.
    tables.push_back(0xFF);
    tables.push_back(0xD9);
    return {tables, image};
}

// Three forms must decode to the same 16x16 image: a plain stream, a stray EOI SOI pair in front
// of it, and tables plus image in one field, where the tables' EOI directly meets the image's SOI.
TEST(Jpeg, Jpeg2DecodesPlainAndQuirkyHeaders) {
    const auto jpeg = tinyJpeg();
    std::vector<uint8_t> stray{0xFF, 0xD9, 0xFF, 0xD8};
    stray.insert(stray.end(), jpeg.begin(), jpeg.end());
    const auto [tables, image] = splitTables(jpeg);
    std::vector<uint8_t> joined = tables; // tables and image in one field, EOI SOI between
    joined.insert(joined.end(), image.begin(), image.end());
    for (const auto& data : {jpeg, stray, joined}) {
        DefineBitsJpeg bits;
        bits.imageData = data;
        auto img = decodeBitsJpeg(bits);
        ASSERT_TRUE(img.ok()) << img.error().message;
        EXPECT_EQ(img->size(), QSize(16, 16));
        EXPECT_TRUE(near(px(*img, 8, 8), kJpegColour, 8));
    }
}

TEST(Jpeg, DefineBitsTakesTheMovieTables) {
    const auto [tables, image] = splitTables(tinyJpeg());
    DefineBits bits;
    bits.jpegData = image;
    JpegTables t;
    t.data = tables;
    // The tables come from the movie, passed by pointer; null means the movie has none.
    auto img = decodeBits(bits, &t);
    ASSERT_TRUE(img.ok()) << img.error().message;
    EXPECT_TRUE(near(px(*img, 3, 3), kJpegColour, 8));
    // Without the tables the abbreviated image cannot be decoded: an error, not a crash.
    EXPECT_FALSE(decodeBits(bits, nullptr).ok());
}

TEST(Jpeg, Jpeg3AlphaPlaneIsApplied) {
    DefineBitsJpeg bits;
    bits.version = 3;
    bits.imageData = tinyJpeg();
    // One alpha byte per pixel, 16 * 16 = 256, all half transparent except the top-left pixel,
    // which is fully clear.
    std::vector<uint8_t> alpha(16 * 16, 128);
    alpha[0] = 0;
    bits.alphaData = deflate(alpha);
    auto img = decodeBitsJpeg(bits);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img->format(), QImage::Format_ARGB32_Premultiplied);
    // Half alpha over colour that JPEG has already blurred, hence the wider tolerance of 10.
    EXPECT_TRUE(near(px(*img, 8, 8), QColor(200, 40, 30, 128), 10));
    EXPECT_EQ(px(*img, 0, 0).alpha(), 0);
}

TEST(Jpeg, BrokenAlphaPlaneLeavesTheImageOpaque) {
    DefineBitsJpeg bits;
    bits.version = 3;
    bits.imageData = tinyJpeg();
    // Ten bytes cannot cover 256 pixels; the plane is dropped rather than failing the whole image.
    bits.alphaData = deflate(std::vector<uint8_t>(10, 0)); // far too short
    auto img = decodeBitsJpeg(bits);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(px(*img, 8, 8).alpha(), 255);
}

TEST(Jpeg, MalformedDataIsAnError) {
    auto jpeg = tinyJpeg();
    // Keeps only the first third of the file, cutting into the scan data.
    jpeg.resize(jpeg.size() / 3);
    DefineBitsJpeg truncated;
    truncated.imageData = jpeg;
    auto r = decodeBitsJpeg(truncated);
    // A truncated scan may decode partly (libjpeg pads it) but must never crash; garbage fails.
    (void)r;
    DefineBitsJpeg garbage;
    garbage.imageData = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12, 0x34};
    // Both this short byte run and an empty imageData must give error results.
    EXPECT_FALSE(decodeBitsJpeg(garbage).ok());
    DefineBitsJpeg empty;
    EXPECT_FALSE(decodeBitsJpeg(empty).ok());
}

// PNG data in the JPEG record is decoded with its own alpha, with no separate alpha plane
// involved.
TEST(Jpeg, PngKeepsItsOwnAlpha) {
    QImage src(4, 4, QImage::Format_ARGB32);
    src.fill(QColor(0, 255, 0, 128));
    DefineBitsJpeg bits;
    bits.imageData = encode(src, "PNG");
    auto img = decodeBitsJpeg(bits);
    ASSERT_TRUE(img.ok()) << img.error().message;
    EXPECT_TRUE(near(px(*img, 1, 1), QColor(0, 255, 0, 128), 2));
}

TEST(Jpeg, PngPremultipliesByTruncating) {
    QImage src(1, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgba(174, 50, 255, 63));
    DefineBitsJpeg bits;
    bits.imageData = encode(src, "PNG");
    auto img = decodeBitsJpeg(bits);
    ASSERT_TRUE(img.ok()) << img.error().message;
    ASSERT_EQ(img->format(), QImage::Format_ARGB32_Premultiplied);
    // 174 * 63 / 255 = 42.99 and 50 * 63 / 255 = 12.35: both cut down.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(img->constScanLine(0))[0], 0x3F2A0C3Fu);
}

TEST(Jpeg, Gif89aDecodes) {
    // 1x1 GIF89a, two-colour palette (red, black), pixel index 0.
    DefineBitsJpeg bits;
    bits.imageData = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0,
                      0,   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
    auto img = decodeBitsJpeg(bits);
    ASSERT_TRUE(img.ok()) << img.error().message;
    EXPECT_TRUE(near(px(*img, 0, 0), QColor(255, 0, 0)));
}

// At scale 0.25 each 20-twip bitmap pixel covers 5 device pixels, so x = 2 lies in the red one
// (0-4), x = 7 in the blue one (5-9), and x = 12 beyond the bitmap, where the blank target stays
// transparent.
TEST(BitmapDraw, PlacedBitmapPixelIsTwentyTwips) {
    QImage bmp(2, 1, QImage::Format_ARGB32_Premultiplied);
    bmp.setPixel(0, 0, qRgb(255, 0, 0));
    bmp.setPixel(1, 0, qRgb(0, 0, 255));
    QImage out = blank(20, 10);
    QPainter p(&out);
    // 5 device pixels per bitmap pixel.
    drawBitmap(p, bmp, QTransform::fromScale(0.25, 0.25), {}, false);
    p.end();
    EXPECT_TRUE(near(px(out, 2, 2), QColor(255, 0, 0)));
    EXPECT_TRUE(near(px(out, 7, 2), QColor(0, 0, 255)));
    EXPECT_TRUE(near(px(out, 12, 2), QColor(0, 0, 0, 0)));
}

} // namespace
