#include "StressMovies.h"

#include <cmath>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include "SwfWriter.h"
#include "engine/format/Tag.h"

namespace yx::bench {

using namespace yx::format;
using yx::testing::SwfWriter;

namespace {

constexpr int kStageW = 800, kStageH = 600; // pixels

// A closed blob of curves (a rounded star) filled with `fill`, `r` pixels across, centred on
// the shape's origin; curves make the rasteriser do real work.
DefineShape blob(uint16_t id, int r, FillStyle fill, bool outline = true) {
    DefineShape s;
    s.id = id;
    s.version = 3;
    s.bounds = {-r * 20 - 40, r * 20 + 40, -r * 20 - 40, r * 20 + 40};
    s.shape.styles.fillStyles.push_back(fill);
    if (outline) {
        LineStyle line;
        line.width = 40;
        line.color = {20, 20, 20, 255};
        s.shape.styles.lineStyles.push_back(line);
    }
    constexpr int kPoints = 10;
    auto at = [&](int i, double radius) {
        const double a = 2 * M_PI * i / (2 * kPoints);
        return Point{int32_t(std::lround(std::cos(a) * radius * 20)), int32_t(std::lround(std::sin(a) * radius * 20))};
    };
    Point pen = at(0, r);
    StyleChangeRecord start;
    start.moveTo = pen;
    start.fillStyle1 = 1;
    if (outline) start.lineStyle = 1;
    s.shape.records.push_back(start);
    for (int i = 0; i < kPoints; ++i) {
        const Point control = at(2 * i + 1, r * 0.45);
        const Point anchor = at(2 * i + 2, r);
        s.shape.records.push_back(CurvedEdgeRecord{control.x - pen.x, control.y - pen.y,
                                                   anchor.x - control.x, anchor.y - control.y});
        pen = anchor;
    }
    return s;
}

FillStyle solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    FillStyle f;
    f.color = {r, g, b, a};
    return f;
}

FillStyle radial(RGBA inner, RGBA outer, int r) {
    FillStyle f;
    f.type = FillType::RadialGradient;
    f.gradient.records = {{0, inner}, {255, outer}};
    // The gradient square is 32768 twips across; scale it to the blob.
    f.matrix.scaleX = f.matrix.scaleY = r * 20 * 2.0 / 32768;
    return f;
}

PlaceObject placeAt(uint16_t depth, uint16_t id, double x, double y) {
    PlaceObject p;
    p.depth = depth;
    p.characterId = id;
    Matrix m;
    m.translateX = int32_t(std::lround(x * 20));
    m.translateY = int32_t(std::lround(y * 20));
    p.matrix = m;
    return p;
}

PlaceObject moveAt(uint16_t depth, double x, double y, double scale = 1, double angle = 0) {
    PlaceObject p;
    p.depth = depth;
    p.move = true;
    Matrix m;
    m.scaleX = m.scaleY = scale * std::cos(angle);
    m.rotateSkew0 = scale * std::sin(angle);
    m.rotateSkew1 = -scale * std::sin(angle);
    m.translateX = int32_t(std::lround(x * 20));
    m.translateY = int32_t(std::lround(y * 20));
    p.matrix = m;
    return p;
}

std::vector<uint8_t> jpeg(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QRadialGradient g(w * 0.3, h * 0.4, std::max(w, h) * 0.8);
    g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 200, 250));
    g.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 255, 80));
    painter.fillRect(image.rect(), g);
    for (int i = 0; i < 40; ++i)
        painter.fillRect((i * 97 + seed * 13) % w, (i * 61) % h, w / 9, h / 13,
                         QColor::fromHsv((i * 29 + seed) % 360, 180, 200));
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return {data.begin(), data.end()};
}

// A rectangle filled with bitmap `bitmapId` (w x h pixels) drawn at `scale`.
DefineShape bitmapRect(uint16_t id, uint16_t bitmapId, int w, int h, double scale) {
    DefineShape s;
    s.id = id;
    s.version = 3;
    const int W = int(w * scale * 20), H = int(h * scale * 20);
    s.bounds = {0, W, 0, H};
    FillStyle f;
    f.type = FillType::ClippedBitmap;
    f.bitmapId = bitmapId;
    f.matrix.scaleX = f.matrix.scaleY = 20 * scale; // one bitmap pixel = 20 twips unscaled
    s.shape.styles.fillStyles.push_back(f);
    StyleChangeRecord start;
    start.moveTo = Point{0, 0};
    start.fillStyle1 = 1;
    s.shape.records.push_back(start);
    s.shape.records.push_back(StraightEdgeRecord{W, 0});
    s.shape.records.push_back(StraightEdgeRecord{0, H});
    s.shape.records.push_back(StraightEdgeRecord{-W, 0});
    s.shape.records.push_back(StraightEdgeRecord{0, -H});
    return s;
}

SwfWriter writer() { return SwfWriter(10, Rect{0, kStageW * 20, 0, kStageH * 20}, 30); }

// 10,000 small shapes drifting across the stage every frame.
StressMovie manyShapes(int frames) {
    constexpr int kCount = 10000;
    SwfWriter w = writer();
    w.tag(blob(1, 6, solid(230, 120, 40)));
    for (int i = 0; i < kCount; ++i) w.tag(placeAt(uint16_t(i + 1), 1, i * 7 % kStageW, i * 13 % kStageH));
    w.showFrame();
    for (int f = 1; f < frames; ++f) {
        for (int i = 0; i < kCount; ++i)
            w.tag(moveAt(uint16_t(i + 1), (i * 7 + f * 3) % kStageW, (i * 13 + f * 2) % kStageH));
        w.showFrame();
    }
    return {"stress: 10000 moving shapes", w.bytes()};
}

// Twelve 1024x1024 JPEG images and one 2880x2880, all shown on the first frame at a small
// scale, then panned.
StressMovie largeImages(int frames) {
    SwfWriter w = writer();
    constexpr int kImages = 12;
    for (int i = 0; i < kImages; ++i) {
        DefineBitsJpeg bits;
        bits.id = uint16_t(100 + i);
        bits.imageData = jpeg(1024, 1024, i);
        w.tag(bits);
        w.tag(bitmapRect(uint16_t(200 + i), bits.id, 1024, 1024, 0.18));
        w.tag(placeAt(uint16_t(i + 1), uint16_t(200 + i), (i % 4) * 200, (i / 4) * 200));
    }
    DefineBitsJpeg big;
    big.id = 99;
    big.imageData = jpeg(2880, 2880, 99);
    w.tag(big);
    w.tag(bitmapRect(199, 99, 2880, 2880, 0.1));
    w.tag(placeAt(50, 199, 500, 300));
    w.showFrame();
    for (int f = 1; f < frames; ++f) {
        for (int i = 0; i < kImages; ++i)
            w.tag(moveAt(uint16_t(i + 1), (i % 4) * 200 + f % 40, (i / 4) * 200 + f % 25));
        w.tag(moveAt(50, 500 - f % 60, 300));
        w.showFrame();
    }
    return {"stress: 13 large images", w.bytes()};
}

// Objects cached as bitmaps whose colour transform and position change every frame.
StressMovie changingCachedLayers(int frames) {
    constexpr int kCount = 40;
    SwfWriter w = writer();
    w.tag(blob(1, 60, radial({255, 255, 200, 255}, {30, 60, 200, 255}, 60)));
    for (int i = 0; i < kCount; ++i) {
        PlaceObject p = placeAt(uint16_t(i + 1), 1, i * 37 % kStageW, i * 53 % kStageH);
        p.version = 3;
        p.bitmapCache = 1;
        w.tag(p);
    }
    w.showFrame();
    for (int f = 1; f < frames; ++f) {
        for (int i = 0; i < kCount; ++i) {
            PlaceObject p = moveAt(uint16_t(i + 1), (i * 37 + f * 4) % kStageW, (i * 53 + f) % kStageH);
            CxForm c;
            c.hasAlpha = true;
            c.multR = int16_t(128 + (f * 8 + i * 16) % 128);
            c.addB = int16_t((f * 5 + i) % 100);
            p.colorTransform = c;
            w.tag(p);
        }
        w.showFrame();
    }
    return {"stress: 40 cached layers changing", w.bytes()};
}

// Blur, glow and drop shadow on objects half the stage across, rotating.
StressMovie filtersOnLargeObjects(int frames) {
    SwfWriter w = writer();
    w.tag(blob(1, 220, radial({250, 250, 250, 255}, {200, 30, 30, 255}, 220)));
    std::vector<std::vector<Filter>> sets;
    BlurFilter blur;
    blur.blurX = blur.blurY = 16;
    blur.passes = 3;
    GlowFilter glow;
    glow.color = {40, 255, 40, 255};
    glow.blurX = glow.blurY = 24;
    glow.strength = 2;
    glow.passes = 2;
    DropShadowFilter shadow;
    shadow.color = {0, 0, 0, 200};
    shadow.blurX = shadow.blurY = 12;
    shadow.angle = M_PI / 4;
    shadow.distance = 12;
    shadow.strength = 1;
    sets = {{blur}, {glow}, {shadow, glow}};
    for (size_t i = 0; i < sets.size(); ++i) {
        PlaceObject p = placeAt(uint16_t(i + 1), 1, 200 + i * 200, 300);
        p.version = 3;
        p.filters = sets[i];
        w.tag(p);
    }
    w.showFrame();
    for (int f = 1; f < frames; ++f) {
        for (size_t i = 0; i < sets.size(); ++i)
            w.tag(moveAt(uint16_t(i + 1), 200 + i * 200, 300 + f % 20, 1, f * 0.05));
        w.showFrame();
    }
    return {"stress: filters on large objects", w.bytes()};
}

// Forty multi-line device-font text fields with a few hundred words each, scrolling.
StressMovie bigTextFields(int frames) {
    constexpr int kFields = 40;
    SwfWriter w = writer();
    std::string text;
    for (int i = 0; text.size() < 3000; ++i)
        text += "影匣 plays the movies people keep, word " + std::to_string(i) + (i % 9 == 8 ? "\r" : " ");
    for (int i = 0; i < kFields; ++i) {
        DefineEditText t;
        t.id = uint16_t(10 + i);
        t.bounds = {0, 300 * 20, 0, 200 * 20};
        t.hasText = t.wordWrap = t.multiline = t.readOnly = t.hasTextColor = true;
        t.hasFontClass = false;
        t.textColor = {uint8_t(i * 6), 20, 80, 255};
        t.initialText = text;
        w.tag(t);
        w.tag(placeAt(uint16_t(i + 1), t.id, i % 5 * 160, i / 5 * 70));
    }
    w.showFrame();
    for (int f = 1; f < frames; ++f) {
        for (int i = 0; i < kFields; ++i) w.tag(moveAt(uint16_t(i + 1), i % 5 * 160 + f % 10, i / 5 * 70));
        w.showFrame();
    }
    return {"stress: 40 big text fields", w.bytes()};
}

} // namespace

std::vector<StressMovie> stressMovies(int frames) {
    frames = std::max(frames, 2);
    std::vector<StressMovie> movies;
    movies.push_back(manyShapes(frames));
    movies.push_back(largeImages(frames));
    movies.push_back(changingCachedLayers(frames));
    movies.push_back(filtersOnLargeObjects(frames));
    movies.push_back(bigTextFields(frames));
    return movies;
}

} // namespace yx::bench
