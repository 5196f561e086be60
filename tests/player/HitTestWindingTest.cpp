// Shape hit tests by fill rule: an even-odd shape has a hole where two rings overlap, a
// non-zero one only where the inner ring runs the other way.
#include <gtest/gtest.h>

#include "engine/format/ShapeRecords.h"
#include "engine/player/HitTest.h"

namespace yx::player {
namespace {

using namespace yx::format;

// A square outline (twips) with fill 1 on the right of its edges: clockwise that is its
// inside; `reversed` walks it counter-clockwise, filling around it as a hole's edge does.
void square(std::vector<ShapeRecord>& out, int x, int y, int size, bool reversed) {
    StyleChangeRecord start;
    start.moveTo = Point{x, y};
    start.fillStyle0 = 0;
    start.fillStyle1 = 1;
    out.push_back(start);
    if (reversed) {
        out.push_back(StraightEdgeRecord{0, size});
        out.push_back(StraightEdgeRecord{size, 0});
        out.push_back(StraightEdgeRecord{0, -size});
        out.push_back(StraightEdgeRecord{-size, 0});
    } else {
        out.push_back(StraightEdgeRecord{size, 0});
        out.push_back(StraightEdgeRecord{0, size});
        out.push_back(StraightEdgeRecord{-size, 0});
        out.push_back(StraightEdgeRecord{0, -size});
    }
}

struct WindingCase {
    const char* what;
    bool innerReversed;
    bool nonZero;
    Point2 at;
    bool inside;
};
void PrintTo(const WindingCase& c, std::ostream* os) { *os << c.what; }

class FillRule : public ::testing::TestWithParam<WindingCase> {};

TEST_P(FillRule, DecidesTheHole) {
    const WindingCase& c = GetParam();
    ShapeStyles styles;
    styles.fillStyles.push_back(FillStyle{});
    std::vector<ShapeRecord> records;
    square(records, 0, 0, 2000, false);
    square(records, 500, 500, 1000, c.innerReversed);
    EXPECT_EQ(recordsContain(records, styles, c.at, c.nonZero), c.inside) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    HitTest, FillRule,
    ::testing::Values(
        WindingCase{"even-odd ring", false, false, {200, 200}, true},
        WindingCase{"even-odd hole", false, false, {1000, 1000}, false},
        WindingCase{"even-odd outside", false, false, {2500, 1000}, false},
        WindingCase{"non-zero, same direction: no hole", false, true, {1000, 1000}, true},
        WindingCase{"non-zero ring", false, true, {200, 200}, true},
        WindingCase{"non-zero outside", false, true, {2500, 1000}, false},
        WindingCase{"non-zero, inner reversed: hole", true, true, {1000, 1000}, false},
        WindingCase{"even-odd, inner reversed: hole", true, false, {1000, 1000}, false}));

} // namespace
} // namespace yx::player
