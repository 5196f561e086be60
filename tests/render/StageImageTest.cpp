// Whole movies written with the test SWF writer, played by the real player and drawn by the
// stage walk, compared with small expected images kept beside the tests (made once with
// YX_WRITE_EXPECTED=1, looked at by eye, committed). One movie per area: fill kinds, bitmap
// formats, morphs, masks, colour transforms, blend modes and filters.

#include <gtest/gtest.h>

#include <cmath>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <zlib.h>

#include "SwfWriter.h"
#include "engine/format/Tag.h"
#include "engine/player/Player.h"
#include "engine/render/StageRenderer.h"

namespace {

using namespace yx::format;

constexpr int kCell = 50; // cell size in pixels; cells start at 5 + 55 * column/row

Matrix at(double x, double y, double scale = 1, double degrees = 0) {
    const double a = degrees * M_PI / 180;
    Matrix m;
    m.scaleX = m.scaleY = scale * std::cos(a);
    m.rotateSkew0 = scale * std::sin(a);
    m.rotateSkew1 = -scale * std::sin(a);
    m.translateX = int32_t(std::lround(x * 20));
    m.translateY = int32_t(std::lround(y * 20));
    return m;
}

Matrix cell(int col, int row) { return at(5 + 55 * col, 5 + 55 * row); }

FillStyle solid(RGBA c) {
    FillStyle f;
    f.color = c;
    return f;
}

// A gradient square of `size` pixels centred in a cell-sized shape.
FillStyle gradient(FillType type, std::vector<GradientRecord> stops, double size,
                   SpreadMode spread = SpreadMode::Pad,
                   InterpolationMode mode = InterpolationMode::Normal, double focal = 0) {
    FillStyle f;
    f.type = type;
    f.matrix = at(kCell / 2.0, kCell / 2.0, size * 20 / 32768.0);
    f.gradient.records = std::move(stops);
    f.gradient.spread = spread;
    f.gradient.interpolation = mode;
    f.gradient.focalPoint = focal;
    return f;
}

FillStyle bitmapFill(FillType type, uint16_t id, Matrix m) {
    FillStyle f;
    f.type = type;
    f.bitmapId = id;
    f.matrix = m;
    return f;
}

// Records of a w x h pixel rectangle at (x, y) with fill 1 inside.
std::vector<ShapeRecord> rectRecords(int x, int y, int w, int h, uint32_t fill = 1,
                                     uint32_t line = 0) {
    StyleChangeRecord s;
    s.moveTo = Point{x * 20, y * 20};
    s.fillStyle0 = 0;
    s.fillStyle1 = fill;
    s.lineStyle = line;
    return {s, StraightEdgeRecord{w * 20, 0}, StraightEdgeRecord{0, h * 20},
            StraightEdgeRecord{-w * 20, 0}, StraightEdgeRecord{0, -h * 20}};
}

// A circle of radius r pixels centred at (cx, cy) from eight curves.
std::vector<ShapeRecord> circleRecords(double cx, double cy, double r, uint32_t fill = 1,
                                       uint32_t line = 0) {
    std::vector<ShapeRecord> out;
    StyleChangeRecord s;
    auto tw = [](double v) { return int32_t(std::lround(v * 20)); };
    s.moveTo = Point{tw(cx + r), tw(cy)};
    s.fillStyle0 = 0;
    s.fillStyle1 = fill;
    s.lineStyle = line;
    out.push_back(s);
    Point pen = *s.moveTo;
    const double k = r / std::cos(M_PI / 8);
    for (int i = 1; i <= 8; ++i) {
        const double a = i * M_PI / 4, am = (i - 0.5) * M_PI / 4;
        const Point c{tw(cx + k * std::cos(am)), tw(cy + k * std::sin(am))};
        const Point p{tw(cx + r * std::cos(a)), tw(cy + r * std::sin(a))};
        out.push_back(CurvedEdgeRecord{c.x - pen.x, c.y - pen.y, p.x - c.x, p.y - c.y});
        pen = p;
    }
    return out;
}

DefineShape shape(uint16_t id, std::vector<FillStyle> fills, std::vector<LineStyle> lines,
                  std::vector<ShapeRecord> records, int version = 3) {
    DefineShape d;
    d.id = id;
    d.version = uint8_t(version);
    // Bounds: every point the records reach, grown by the widest line.
    Point pen;
    Rect b{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    auto grow = [&](Point p) {
        b = {std::min(b.xMin, p.x), std::max(b.xMax, p.x), std::min(b.yMin, p.y),
             std::max(b.yMax, p.y)};
    };
    for (const auto& r : records) {
        if (const auto* sc = std::get_if<StyleChangeRecord>(&r)) {
            if (sc->moveTo)
                grow(pen = *sc->moveTo);
        } else if (const auto* e = std::get_if<StraightEdgeRecord>(&r)) {
            grow(pen = Point{pen.x + e->dx, pen.y + e->dy});
        } else if (const auto* c = std::get_if<CurvedEdgeRecord>(&r)) {
            grow(Point{pen.x + c->controlDx, pen.y + c->controlDy});
            grow(pen = Point{pen.x + c->controlDx + c->anchorDx, pen.y + c->controlDy + c->anchorDy});
        }
    }
    int32_t widest = 0;
    for (const auto& l : lines)
        widest = std::max<int32_t>(widest, l.width);
    d.bounds = {b.xMin - widest / 2, b.xMax + widest / 2, b.yMin - widest / 2, b.yMax + widest / 2};
    d.edgeBounds = b;
    d.shape.styles = {std::move(fills), std::move(lines)};
    d.shape.records = std::move(records);
    return d;
}

DefineShape cellRect(uint16_t id, FillStyle fill) {
    return shape(id, {std::move(fill)}, {}, rectRecords(0, 0, kCell, kCell));
}

PlaceObject place(int depth, uint16_t id, Matrix m) {
    PlaceObject p;
    p.version = 3;
    p.depth = uint16_t(depth);
    p.characterId = id;
    p.matrix = m;
    return p;
}

DefineSprite sprite(uint16_t id, const std::vector<TagValue>& tags) {
    DefineSprite s;
    s.id = id;
    s.frameCount = 1;
    for (const auto& tag : tags) {
        auto bytes = yx::testing::encodeTag(yx::testing::tagCodeFor(tag),
                                            yx::testing::encodeTagBody(tag, 10));
        s.tags.insert(s.tags.end(), bytes.begin(), bytes.end());
    }
    auto show = yx::testing::encodeTag(1, {});
    s.tags.insert(s.tags.end(), show.begin(), show.end());
    s.tags.push_back(0);
    s.tags.push_back(0);
    return s;
}

std::vector<uint8_t> deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), uLong(raw.size()));
    out.resize(size);
    return out;
}

std::vector<uint8_t> encodeImage(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, 90);
    return {bytes.begin(), bytes.end()};
}

// The movie's first frame drawn at its stage size on its background.
QImage play(const std::vector<TagValue>& tags, int w, int h,
            yx::player::Quality quality = yx::player::Quality::High) {
    yx::testing::SwfWriter writer(10, {0, w * 20, 0, h * 20}, 24);
    writer.tag(SetBackgroundColor{{240, 240, 240, 255}});
    for (const auto& t : tags)
        writer.tag(t);
    writer.showFrame();
    yx::player::Player player;
    player.setQuality(quality);
    player.load(writer.bytes());
    player.advanceFrame();
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    yx::render::renderStage(player, painter, image.rect(), Qt::black);
    return image;
}

// Compares with expected/<name>.png: each channel within 8, at most 0.2% of them outside.
void expectImage(const QImage& actual, const char* name) {
    const QString path = QString(YX_RENDER_EXPECTED_DIR) + "/" + name + ".png";
    if (qEnvironmentVariableIsSet("YX_WRITE_EXPECTED")) {
        QDir().mkpath(YX_RENDER_EXPECTED_DIR);
        ASSERT_TRUE(actual.save(path)) << path.toStdString();
        return;
    }
    QImage expected(path);
    ASSERT_FALSE(expected.isNull()) << "missing " << path.toStdString();
    ASSERT_EQ(expected.size(), actual.size());
    const QImage a = actual.convertToFormat(QImage::Format_RGBA8888);
    const QImage e = expected.convertToFormat(QImage::Format_RGBA8888);
    int outliers = 0, worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x) {
            const int d = std::abs(a.constScanLine(y)[x] - e.constScanLine(y)[x]);
            worst = std::max(worst, d);
            outliers += d > 8;
        }
    EXPECT_LE(outliers, a.width() * a.height() * 4 / 500)
        << name << ": worst channel difference " << worst;
    if (::testing::Test::HasFailure())
        actual.save(QDir::tempPath() + "/" + name + ".actual.png");
}

const RGBA kRed{230, 30, 30, 255}, kBlue{30, 60, 230, 255}, kGreen{40, 200, 60, 255},
    kYellow{250, 220, 40, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// A 4x4 test pattern in RGBA rows: four colours in quadrants, alpha falling to the right.
QImage pattern(bool alpha) {
    QImage img(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const RGBA c = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kYellow);
            img.setPixel(x, y, qRgba(c.r, c.g, c.b, alpha ? 255 - x * 60 : 255));
        }
    return img;
}

DefineBitsLossless lossless(uint16_t id, int version, LosslessFormat format, const QImage& img) {
    DefineBitsLossless b;
    b.id = id;
    b.version = uint8_t(version);
    b.format = uint8_t(format);
    b.width = uint16_t(img.width());
    b.height = uint16_t(img.height());
    std::vector<uint8_t> raw;
    if (format == LosslessFormat::ColorMapped8) {
        std::vector<QRgb> palette;
        std::vector<uint8_t> indices;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                auto it = std::find(palette.begin(), palette.end(), p);
                if (it == palette.end())
                    it = palette.insert(palette.end(), p);
                indices.push_back(uint8_t(it - palette.begin()));
            }
            while (indices.size() % 4)
                indices.push_back(0);
        }
        b.colorTableSize = uint16_t(palette.size());
        for (QRgb p : palette) {
            const QRgb q = version == 2 ? qPremultiply(p) : p;
            raw.insert(raw.end(), {uint8_t(qRed(q)), uint8_t(qGreen(q)), uint8_t(qBlue(q))});
            if (version == 2)
                raw.push_back(uint8_t(qAlpha(q)));
        }
        raw.insert(raw.end(), indices.begin(), indices.end());
    } else if (format == LosslessFormat::Rgb15) {
        for (int y = 0; y < img.height(); ++y) {
            size_t row = 0;
            for (int x = 0; x < img.width(); ++x, row += 2) {
                const QRgb p = img.pixel(x, y);
                const int v = (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3);
                raw.insert(raw.end(), {uint8_t(v >> 8), uint8_t(v)});
            }
            for (; row % 4; ++row)
                raw.push_back(0);
        }
    } else {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = version == 2 ? qPremultiply(img.pixel(x, y)) : img.pixel(x, y);
                raw.insert(raw.end(), {uint8_t(version == 2 ? qAlpha(p) : 0), uint8_t(qRed(p)),
                                       uint8_t(qGreen(p)), uint8_t(qBlue(p))});
            }
    }
    b.zlibData = deflate(raw);
    return b;
}

TEST(StageImage, FillKindsAndStrokes) {
    std::vector<TagValue> t;
    const QImage checker = pattern(false);
    t.push_back(lossless(50, 1, LosslessFormat::Rgb24, checker));
    const std::vector<GradientRecord> rgb{{0, kRed}, {128, kYellow}, {255, kBlue}};
    t.push_back(cellRect(1, solid(kRed)));
    t.push_back(cellRect(2, gradient(FillType::LinearGradient, rgb, kCell)));
    t.push_back(cellRect(3, gradient(FillType::RadialGradient, rgb, kCell / 2.0,
                                     SpreadMode::Reflect)));
    t.push_back(cellRect(4, gradient(FillType::FocalRadialGradient, {{0, kWhite}, {255, kBlue}},
                                     kCell, SpreadMode::Pad, InterpolationMode::Linear, 0.6)));
    t.push_back(cellRect(5, gradient(FillType::LinearGradient, rgb, kCell / 3.0,
                                     SpreadMode::Repeat)));
    t.push_back(cellRect(6, bitmapFill(FillType::RepeatingBitmap, 50, at(3, 3, 80, 30))));
    t.push_back(cellRect(7, bitmapFill(FillType::ClippedBitmap, 50, at(10, 10, 160))));
    t.push_back(cellRect(8, bitmapFill(FillType::NonSmoothedClippedBitmap, 50, at(10, 10, 160))));
    // Strokes: a thick round-capped curve, a mitred zigzag, a hairline.
    LineStyle thick;
    thick.width = 120;
    thick.color = kBlue;
    LineStyle mitre = thick;
    mitre.extended = true;
    mitre.join = JoinStyle::Miter;
    mitre.startCap = mitre.endCap = CapStyle::None;
    mitre.width = 80;
    mitre.color = kRed;
    LineStyle hair;
    hair.width = 0;
    hair.color = kBlack;
    StyleChangeRecord s1;
    s1.moveTo = Point{100, 200};
    s1.lineStyle = 1;
    StyleChangeRecord s2;
    s2.moveTo = Point{100, 700};
    s2.lineStyle = 2;
    StyleChangeRecord s3;
    s3.moveTo = Point{100, 950};
    s3.lineStyle = 3;
    t.push_back(shape(9, {}, {thick, mitre, hair},
                      {s1, CurvedEdgeRecord{400, 300, 400, -300}, s2, StraightEdgeRecord{200, -200},
                       StraightEdgeRecord{200, 200}, StraightEdgeRecord{200, -200}, s3,
                       StraightEdgeRecord{800, 0}},
                      4));
    for (int i = 0; i < 9; ++i)
        t.push_back(place(i + 1, uint16_t(i + 1), cell(i % 5, i / 5)));
    expectImage(play(t, 280, 115), "fills");
}

TEST(StageImage, EveryBitmapFormat) {
    std::vector<TagValue> t;
    const QImage opaque = pattern(false), translucent = pattern(true);
    t.push_back(lossless(1, 1, LosslessFormat::ColorMapped8, opaque));
    t.push_back(lossless(2, 1, LosslessFormat::Rgb15, opaque));
    t.push_back(lossless(3, 1, LosslessFormat::Rgb24, opaque));
    t.push_back(lossless(4, 2, LosslessFormat::Rgb24, translucent));
    t.push_back(lossless(5, 2, LosslessFormat::ColorMapped8, translucent));
    QImage photo(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            photo.setPixel(x, y, qRgb(x * 16, y * 16, 128));
    const auto jpeg = encodeImage(photo, "JPEG");
    DefineBitsJpeg j2;
    j2.id = 6;
    j2.imageData = {0xFF, 0xD9, 0xFF, 0xD8}; // the stray header Flash tolerates
    j2.imageData.insert(j2.imageData.end(), jpeg.begin(), jpeg.end());
    t.push_back(j2);
    DefineBitsJpeg j3;
    j3.id = 7;
    j3.version = 3;
    j3.imageData = jpeg;
    std::vector<uint8_t> alpha(256);
    for (int i = 0; i < 256; ++i)
        alpha[size_t(i)] = uint8_t(255 - (i % 16) * 16);
    j3.alphaData = deflate(alpha);
    t.push_back(j3);
    // DefineBits: the tables (DQT, DHT) live in JPEGTables.
    std::vector<uint8_t> tables{0xFF, 0xD8}, image{0xFF, 0xD8};
    for (size_t pos = 2; pos + 4 <= jpeg.size();) {
        const uint8_t m = jpeg[pos + 1];
        if (m == 0xDA) {
            image.insert(image.end(), jpeg.begin() + long(pos), jpeg.end());
            break;
        }
        const size_t len = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        auto& dst = (m == 0xDB || m == 0xC4) ? tables : image;
        dst.insert(dst.end(), jpeg.begin() + long(pos), jpeg.begin() + long(pos + 2 + len));
        pos += 2 + len;
    }
    tables.insert(tables.end(), {0xFF, 0xD9});
    t.push_back(JpegTables{tables});
    t.push_back(DefineBits{8, image});
    DefineBitsJpeg png;
    png.id = 9;
    png.imageData = encodeImage(translucent, "PNG");
    t.push_back(png);
    DefineBitsJpeg gif; // 2x1 GIF89a: red, blue
    gif.id = 10;
    gif.imageData = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 230, 30, 30, 30, 60,
                     230, 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
    t.push_back(gif);
    for (int i = 0; i < 10; ++i) {
        const uint16_t id = uint16_t(i + 1);
        const double scale = i == 5 || i == 6 || i == 7 ? 20.0 * kCell / 16 : i == 9 ? 500 : 250;
        t.push_back(cellRect(uint16_t(100 + i),
                             bitmapFill(FillType::NonSmoothedClippedBitmap, id, at(0, 0, scale))));
        t.push_back(place(i + 1, uint16_t(100 + i), cell(i % 5, i / 5)));
    }
    expectImage(play(t, 280, 115), "bitmaps");
}

TEST(StageImage, MorphAtStartMiddleAndEnd) {
    DefineMorphShape m;
    m.id = 1;
    MorphFillStyle f;
    f.type = FillType::LinearGradient;
    f.startMatrix = at(25, 25, kCell * 20 / 32768.0);
    f.endMatrix = at(25, 25, kCell * 20 / 32768.0, 90);
    f.gradient.records = {{0, kRed, 0, kGreen}, {255, kYellow, 255, kBlue}};
    m.fillStyles = {f};
    MorphLineStyle l;
    l.startWidth = 20;
    l.endWidth = 100;
    l.startColor = kBlack;
    l.endColor = kRed;
    m.lineStyles = {l};
    m.startEdges = rectRecords(5, 5, 40, 40, 1, 1);
    // The end: a diamond whose lower edges bow outwards.
    StyleChangeRecord s;
    s.moveTo = Point{500, 0};
    m.endEdges = {s, StraightEdgeRecord{500, 500}, CurvedEdgeRecord{0, 400, -500, 100},
                  CurvedEdgeRecord{-500, -100, 0, -400}, StraightEdgeRecord{500, -500}};
    m.startBounds = {0, 1000, 0, 1000};
    m.endBounds = {0, 1000, 0, 1200};
    std::vector<TagValue> t{m};
    for (int i = 0; i < 3; ++i) {
        PlaceObject p = place(i + 1, 1, cell(i, 0));
        p.ratio = uint16_t(i * 32767 + (i == 2 ? 1 : 0));
        t.push_back(p);
    }
    expectImage(play(t, 170, 70), "morph");
}

std::vector<TagValue> clipLayerMovie() {
    std::vector<TagValue> t;
    t.push_back(shape(1, {solid(kBlack)}, {}, circleRecords(25, 25, 22)));
    t.push_back(cellRect(2, gradient(FillType::LinearGradient, {{0, kRed}, {255, kBlue}}, kCell)));
    t.push_back(shape(3, {solid(kGreen)}, {}, rectRecords(0, 20, 50, 10)));
    t.push_back(shape(4, {solid(kYellow)}, {}, rectRecords(20, 0, 10, 50)));
    // Cell 0: the circle masks the gradient and the green bar; the yellow bar is above its
    // clip depth. Cell 1: a sprite holding its own mask, inside an outer mask (nested).
    PlaceObject mask = place(1, 1, cell(0, 0));
    mask.clipDepth = 3;
    t.push_back(mask);
    t.push_back(place(2, 2, cell(0, 0)));
    t.push_back(place(3, 3, cell(0, 0)));
    t.push_back(place(4, 4, cell(0, 0)));
    t.push_back(shape(5, {solid(kBlack)}, {}, rectRecords(0, 0, 25, 50)));
    PlaceObject inner = place(1, 1, at(0, 0));
    inner.clipDepth = 2;
    t.push_back(sprite(6, {inner, place(2, 2, at(0, 0)), place(3, 4, at(0, 0))}));
    PlaceObject outer = place(5, 5, cell(1, 0));
    outer.clipDepth = 6;
    t.push_back(outer);
    t.push_back(place(6, 6, cell(1, 0)));
    // Cell 2: the circle masks a bar in multiply mode, which takes a layer of its own.
    mask = place(7, 1, cell(2, 0));
    mask.clipDepth = 8;
    t.push_back(mask);
    PlaceObject multiplied = place(8, 3, cell(2, 0));
    multiplied.blendMode = BlendMode::Multiply;
    t.push_back(multiplied);
    return t;
}

TEST(StageImage, ClipLayersIncludingNested) {
    expectImage(play(clipLayerMovie(), 170, 60), "masks");
}

// Without anti-aliasing a mask keeps whole pixels, those whose centres its fills cover.
TEST(StageImage, ClipLayersAtLowQuality) {
    expectImage(play(clipLayerMovie(), 170, 60, yx::player::Quality::Low), "masks_low");
}

TEST(StageImage, ColourTransformsNested) {
    std::vector<TagValue> t;
    t.push_back(shape(1, {solid(kRed), solid(kBlue), solid(kWhite)}, {},
                      [] {
                          auto r = rectRecords(0, 0, 50, 25, 1);
                          auto b = rectRecords(0, 25, 25, 25, 2);
                          auto w = rectRecords(25, 25, 25, 25, 3);
                          r.insert(r.end(), b.begin(), b.end());
                          r.insert(r.end(), w.begin(), w.end());
                          return r;
                      }()));
    auto cx = [](int16_t mr, int16_t mg, int16_t mb, int16_t ma, int16_t ar, int16_t ag,
                 int16_t ab, int16_t aa) { return CxForm{mr, mg, mb, ma, ar, ag, ab, aa, true}; };
    PlaceObject plain = place(1, 1, cell(0, 0));
    PlaceObject tint = place(2, 1, cell(1, 0));
    tint.colorTransform = cx(0, 0, 0, 256, 40, 200, 60, 0);
    PlaceObject half = place(3, 1, cell(2, 0));
    half.colorTransform = cx(256, 256, 256, 128, 0, 0, 0, 0);
    // Nested: the sprite halves alpha, its child inverts red and adds blue.
    PlaceObject child = place(1, 1, at(0, 0));
    child.colorTransform = cx(-256, 256, 256, 256, 255, 0, 80, 0);
    t.push_back(plain);
    t.push_back(tint);
    t.push_back(half);
    t.push_back(sprite(2, {child}));
    PlaceObject outer = place(4, 2, cell(3, 0));
    outer.colorTransform = cx(256, 256, 256, 128, 0, 0, 0, 0);
    t.push_back(outer);
    expectImage(play(t, 225, 60), "cxform");
}

TEST(StageImage, BlendModes) {
    std::vector<TagValue> t;
    // Background stripes under every cell, and a circle with a radial gradient on top.
    t.push_back(shape(1, {solid(kRed), solid(kGreen), solid(kBlue), solid(kWhite)}, {}, [] {
        std::vector<ShapeRecord> r;
        for (int i = 0; i < 4; ++i) {
            auto s = rectRecords(0, i * 30, 335, 30, uint32_t(i + 1));
            r.insert(r.end(), s.begin(), s.end());
        }
        return r;
    }()));
    t.push_back(place(1, 1, at(0, 0)));
    t.push_back(shape(2, {gradient(FillType::RadialGradient,
                                   {{0, RGBA{255, 255, 255, 255}}, {200, RGBA{128, 128, 0, 200}},
                                    {255, RGBA{0, 0, 0, 0}}},
                                   kCell)},
                      {}, circleRecords(25, 25, 25)));
    const BlendMode modes[] = {BlendMode::Normal,   BlendMode::Multiply, BlendMode::Screen,
                               BlendMode::Lighten,  BlendMode::Darken,   BlendMode::Difference,
                               BlendMode::Add,      BlendMode::Subtract, BlendMode::Invert,
                               BlendMode::Overlay,  BlendMode::HardLight};
    for (int i = 0; i < 11; ++i) {
        PlaceObject p = place(10 + i, 2, cell(i % 6, i / 6));
        p.blendMode = modes[i];
        t.push_back(p);
    }
    // A layer whose children cut into it: alpha keeps only the circle's coverage of the bar
    // beneath, erase punches the circle out of the other half.
    t.push_back(shape(3, {solid(kYellow)}, {}, rectRecords(0, 10, 50, 30)));
    PlaceObject alpha = place(2, 2, at(0, 0, 0.5));
    alpha.blendMode = BlendMode::Alpha;
    PlaceObject erase = place(3, 2, at(25, 10, 0.6));
    erase.blendMode = BlendMode::Erase;
    t.push_back(sprite(4, {place(1, 3, at(0, 0)), alpha, erase}));
    PlaceObject layer = place(30, 4, cell(5, 1));
    layer.blendMode = BlendMode::Layer;
    t.push_back(layer);
    expectImage(play(t, 335, 115), "blend");
}

TEST(StageImage, Filters) {
    std::vector<TagValue> t;
    t.push_back(shape(1, {solid(kRed)}, {}, circleRecords(25, 25, 16)));
    DropShadowFilter shadow;
    shadow.color = RGBA{0, 0, 0, 180};
    shadow.blurX = shadow.blurY = 6;
    shadow.distance = 5;
    shadow.angle = M_PI / 4;
    shadow.strength = 1;
    BlurFilter blur{6, 6, 2};
    GlowFilter glow;
    glow.color = kBlue;
    glow.blurX = glow.blurY = 8;
    glow.strength = 2;
    GlowFilter inner = glow;
    inner.inner = true;
    BevelFilter bevel;
    bevel.highlightColor = kWhite;
    bevel.shadowColor = kBlack;
    bevel.blurX = bevel.blurY = 5;
    bevel.distance = 3;
    bevel.angle = M_PI / 4;
    bevel.strength = 1;
    bevel.inner = true;
    ColorMatrixFilter grey;
    grey.matrix = {0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0,
                   0.3f, 0.59f, 0.11f, 0, 0, 0,    0,     0,     1, 0};
    const std::vector<Filter> filters[] = {{shadow}, {blur}, {glow}, {inner}, {bevel}, {grey}};
    for (int i = 0; i < 6; ++i) {
        PlaceObject p = place(i + 1, 1, cell(i % 3, i / 3));
        p.filters = filters[i];
        t.push_back(p);
    }
    expectImage(play(t, 170, 115), "filters");
}

// Flash draws a filtered object into a bitmap that starts on a whole pixel: the object moves
// so that the corner of its bounds is rounded to a pixel (halves up). At low quality the
// pixels a fill takes show where it was put.
TEST(StageImage, FilteredObjectSnapsItsBoundsToWholePixels) {
    ColorMatrixFilter identity;
    identity.matrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    // The circle's bounds start at (9, 9) in its own space.
    auto movie = [&](double x, double y, bool filtered) {
        std::vector<TagValue> t;
        t.push_back(shape(1, {solid(kRed)}, {}, circleRecords(25, 25, 16)));
        PlaceObject p = place(1, 1, at(x, y));
        if (filtered) p.filters = {identity};
        t.push_back(p);
        return play(t, 70, 70, yx::player::Quality::Low);
    };
    struct Case { double x, y, snappedX, snappedY; };
    const Case cases[] = {{10.3, 10.7, 10, 11}, {10.5, 10.5, 11, 11}, {10.65, 9.45, 11, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        const QImage snapped = movie(c.snappedX, c.snappedY, false);
        EXPECT_NE(movie(c.x, c.y, false), snapped); // the offset shows in the pixels taken
        EXPECT_EQ(movie(c.x, c.y, true), snapped);
    }
}

} // namespace

namespace {

// Frames after the first: the player keeps layers of cached objects between frames, and one
// moved by whole pixels or recoloured must look exactly as if drawn afresh.
QImage frameImage(yx::player::Player& player, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    yx::render::renderStage(player, painter, image.rect(), Qt::black);
    return image;
}

TEST(StageImage, CachedLayerMovedOrRecolouredMatchesAFreshDrawing) {
    struct Step {
        double dx, dy;
        bool recolour;
    };
    const Step steps[] = {{3, 0, false}, {0, 2, true}, {1.5, 0, false}, {-4, 7, true}, {0, 0, false}};
    yx::testing::SwfWriter writer(10, {0, 200 * 20, 0, 120 * 20}, 24);
    writer.tag(shape(1, {gradient(FillType::RadialGradient, {{0, kRed}, {255, kBlue}}, kCell)}, {},
                     circleRecords(25, 25, 22)));
    PlaceObject first = place(1, 1, cell(1, 0));
    first.version = 3;
    first.bitmapCache = 1;
    writer.tag(first).showFrame();
    double x = 60, y = 5;
    for (size_t i = 0; i < std::size(steps); ++i) {
        x += steps[i].dx;
        y += steps[i].dy;
        PlaceObject move;
        move.depth = 1;
        move.move = true;
        move.matrix = at(x, y);
        if (steps[i].recolour) {
            CxForm c;
            c.hasAlpha = true;
            c.multG = int16_t(60 * i);
            c.addR = 40;
            c.multA = 200;
            move.colorTransform = c;
        }
        writer.tag(move).showFrame();
    }
    const auto bytes = writer.bytes();
    yx::player::Player kept;
    kept.load(bytes);
    kept.advanceFrame();
    frameImage(kept, 400, 240);
    for (size_t i = 0; i < std::size(steps); ++i) {
        kept.advanceFrame();
        const QImage again = frameImage(kept, 400, 240);
        yx::player::Player fresh;
        fresh.load(bytes);
        for (size_t f = 0; f <= i + 1; ++f) fresh.advanceFrame();
        EXPECT_TRUE(again == frameImage(fresh, 400, 240)) << "frame " << i + 2;
    }
}

} // namespace
