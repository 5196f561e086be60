// Low-quality coverage: which pixels an outline takes without anti-aliasing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "engine/render/PixelCoverage.h"

using namespace yx::render;

namespace {

// The covered pixels of a small area as rows of '#' and '.'.
std::vector<std::string> rows(const QPainterPath& path, QSize size, QTransform t = {}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.fillPath(pixelCoverage(path, t, image.rect()), Qt::black);
    }
    std::vector<std::string> out;
    for (int y = 0; y < size.height(); ++y) {
        std::string row;
        for (int x = 0; x < size.width(); ++x) row += qAlpha(image.pixel(x, y)) ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

struct CoverageCase {
    const char* name;
    QPainterPath path;
    QSize size;
    std::vector<std::string> expected;
};

QPainterPath rect(QRectF r) {
    QPainterPath p;
    p.addRect(r);
    return p;
}

QPainterPath overlappingSquares(Qt::FillRule rule) {
    QPainterPath p;
    p.addRect(0, 0, 3, 3);
    p.addRect(1, 1, 3, 3);
    p.setFillRule(rule);
    return p;
}

// A quadratic corner: cut into few lines, its row crossing lies past the true curve's.
QPainterPath corner() {
    QPainterPath p;
    p.moveTo(0.6, 2.65);
    p.quadTo(3.35, 0.4, 6.35, 0.4);
    p.lineTo(8, 0.4);
    p.lineTo(8, 4);
    p.lineTo(0.6, 4);
    return p;
}

// An edge that passes 2e-4 px left of the centre of pixel (4, 2): on the 1/256 grid it
// passes right of it, and the pixel is left out.
QPainterPath nearTie() {
    QPainterPath p;
    p.moveTo(1.75, 20.95);
    p.lineTo(4.85, 0.15);
    p.lineTo(8, 0.15);
    p.lineTo(8, 20.95);
    return p;
}

class Coverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(Coverage, TakesThePixelsWhoseCentresAreInside) {
    const auto& c = GetParam();
    EXPECT_EQ(rows(c.path, c.size), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    PixelCoverage, Coverage,
    ::testing::Values(
        // Centres on the left and top edges count, on the right and bottom ones do not.
        CoverageCase{"CentresOnEdges", rect(QRectF(0.5, 0.5, 3, 2)), QSize(5, 4),
                     {"###..", "###..", ".....", "....."}},
        CoverageCase{"Winding", overlappingSquares(Qt::WindingFill), QSize(4, 4),
                     {"###.", "####", "####", ".###"}},
        CoverageCase{"OddEven", overlappingSquares(Qt::OddEvenFill), QSize(4, 4),
                     {"###.", "#..#", "#..#", ".###"}},
        CoverageCase{"CurveCutIntoLines", corner(), QSize(8, 2), {"......##", "..######"}},
        CoverageCase{"EdgeOnTheGrid", nearTie(), QSize(6, 4), {".....#", ".....#", ".....#", "....##"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelCoverage, StaysInsideItsBoundsAndFollowsTheTransform) {
    const QPainterPath big = rect(QRectF(-1000, -1000, 3000, 3000));
    EXPECT_EQ(rows(big, QSize(3, 2)), (std::vector<std::string>{"###", "###"}));
    // Scaled by two and moved: the unit square at (1, 0) covers pixels 3..4, rows 0..1.
    const QTransform t = QTransform::fromScale(2, 2) * QTransform::fromTranslate(1, 0);
    EXPECT_EQ(rows(rect(QRectF(1, 0, 1, 1)), QSize(6, 3), t),
              (std::vector<std::string>{"...##.", "...##.", "......"}));
}

} // namespace
