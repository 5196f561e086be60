// Low-quality hairlines end as Flash ends them: a pixel whose centre lies on the end of an open
// line is drawn, the next pixel out is not, and closed outlines gain no corner pixels.

#include <gtest/gtest.h>

#include "RenderFixtures.h"

using namespace yx::render;
using namespace yx::render::fixtures;

namespace {

struct EndsCase {
    const char* what;
    double shift; // device pixels added to x and y
    int first, last;
};

class HairlineEnds : public ::testing::TestWithParam<EndsCase> {};

TEST_P(HairlineEnds, OpenLineTakesThePixelsUpToItsEnds) {
    const EndsCase& c = GetParam();
    Records r;
    r.move(3, 5, {}, {}, 1).to(9, 5);
    const auto shape = compileShape(makeShape({{}, {line(20, kBlack)}}, r));
    RenderContext ctx;
    ctx.antialias = false;
    const QImage img = draw(shape, 16, 10, {}, ctx, QTransform::fromTranslate(c.shift, c.shift));
    const int row = c.shift > 0 ? 5 : 4;
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(px(img, x, row).alpha(), x >= c.first && x <= c.last ? 255 : 0)
            << c.what << " x=" << x;
}

INSTANTIATE_TEST_SUITE_P(
    Render, HairlineEnds,
    ::testing::Values(EndsCase{"ends between pixel centres", 0, 3, 8},
                      EndsCase{"ends on pixel centres", 0.5, 3, 9}));

TEST(HairlineEnds, ClosedOutlineGainsNoCornerPixels) {
    Records r;
    r.move(3, 3, {}, {}, 1).to(9, 3).to(9, 8).to(3, 8).to(3, 3);
    const auto shape = compileShape(makeShape({{}, {line(20, kBlack)}}, r));
    RenderContext ctx;
    ctx.antialias = false;
    const QImage img = draw(shape, 16, 12, {}, ctx);
    EXPECT_EQ(px(img, 2, 2).alpha(), 0) << "outside the top-left corner";
    EXPECT_EQ(px(img, 3, 2).alpha(), 255) << "the top edge";
    EXPECT_EQ(px(img, 2, 3).alpha(), 255) << "the left edge";
}

} // namespace
