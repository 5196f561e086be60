#pragma once
// Small builders for shape records and a helper that draws into a test image.

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "engine/format/ShapeRecords.h"
#include "engine/render/Shape.h"

namespace yx::render::fixtures {

using namespace yx::format;

// Shape records written with absolute pixel coordinates (converted to twips).
class Records {
public:
    // Starts a new piece at (x, y) with the given style selections (absent: unchanged).
    Records& move(int x, int y, std::optional<uint32_t> fill0 = {},
                  std::optional<uint32_t> fill1 = {}, std::optional<uint32_t> line = {}) {
        StyleChangeRecord r;
        r.moveTo = Point{x * 20, y * 20};
        r.fillStyle0 = fill0;
        r.fillStyle1 = fill1;
        r.lineStyle = line;
        records_.push_back(r);
        pen_ = {x, y};
        return *this;
    }
    Records& styles(ShapeStyles s, std::optional<uint32_t> fill0 = {},
                    std::optional<uint32_t> fill1 = {}, std::optional<uint32_t> line = {}) {
        StyleChangeRecord r;
        r.newStyles = std::move(s);
        r.fillStyle0 = fill0;
        r.fillStyle1 = fill1;
        r.lineStyle = line;
        records_.push_back(r);
        return *this;
    }
    Records& to(int x, int y) {
        records_.push_back(StraightEdgeRecord{(x - pen_.x) * 20, (y - pen_.y) * 20});
        pen_ = {x, y};
        return *this;
    }
    Records& curve(int cx, int cy, int x, int y) {
        records_.push_back(
            CurvedEdgeRecord{(cx - pen_.x) * 20, (cy - pen_.y) * 20, (x - cx) * 20, (y - cy) * 20});
        pen_ = {x, y};
        return *this;
    }
    // A rectangle traced clockwise on screen (y down) from its top-left corner.
    Records& rect(int x, int y, int w, int h, std::optional<uint32_t> fill0,
                  std::optional<uint32_t> fill1, std::optional<uint32_t> line = {}) {
        return move(x, y, fill0, fill1, line).to(x + w, y).to(x + w, y + h).to(x, y + h).to(x, y);
    }
    const std::vector<ShapeRecord>& get() const { return records_; }

private:
    std::vector<ShapeRecord> records_;
    Point pen_;
};

inline FillStyle solid(RGBA c) {
    FillStyle f;
    f.color = c;
    return f;
}

inline LineStyle line(uint16_t widthTwips, RGBA c) {
    LineStyle l;
    l.width = widthTwips;
    l.color = c;
    return l;
}

inline DefineShape makeShape(ShapeStyles styles, const Records& records, int version = 3) {
    DefineShape s;
    s.id = 1;
    s.version = uint8_t(version);
    s.shape.styles = std::move(styles);
    s.shape.records = records.get();
    return s;
}

constexpr RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

inline QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Draws the shape at one device pixel per shape pixel (1/20 scale from twips).
inline QImage draw(const CompiledShape& shape, int w, int h, const ColorTransform& cx = {},
                   const RenderContext& ctx = {}, QTransform extra = {}) {
    QImage img = blank(w, h);
    QPainter p(&img);
    drawShape(p, shape, QTransform::fromScale(0.05, 0.05) * extra, cx, ctx);
    p.end();
    return img;
}

inline QColor px(const QImage& img, int x, int y) {
    return img.pixelColor(x, y); // unpremultiplied
}

// Colour equality within a tolerance per channel, for gtest messages.
inline ::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 2) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    if (d(actual.red(), expected.red()) <= tolerance &&
        d(actual.green(), expected.green()) <= tolerance &&
        d(actual.blue(), expected.blue()) <= tolerance &&
        d(actual.alpha(), expected.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got rgba(" << actual.red() << "," << actual.green() << "," << actual.blue() << ","
           << actual.alpha() << ") want rgba(" << expected.red() << "," << expected.green() << ","
           << expected.blue() << "," << expected.alpha() << ")";
}

inline QColor q(RGBA c) { return QColor(c.r, c.g, c.b, c.a); }

} // namespace yx::render::fixtures
