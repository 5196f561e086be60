// Shape compilation: fill sides, contour joining, style groups, strokes and morphs.

#include <cmath>

#include <gtest/gtest.h>

#include "RenderFixtures.h"

using namespace yx::render;
using namespace yx::render::fixtures;

namespace {

const QColor kNone(0, 0, 0, 0);

// Two squares sharing an edge, each edge its own piece and out of order: the shared edge has
// the left square on its right side (fill1) and the right square on its left (fill0).
TEST(ShapeFill, EdgesBelongToBothSidesWhateverTheirOrder) {
    Records r;
    r.move(100, 0, 2, 1).to(100, 100)    // shared edge, walking down
        .move(200, 100, 0, 2).to(100, 100) // right square bottom, walking west
        .move(0, 100, 0, 1).to(0, 0)       // left square left side, walking north
        .move(100, 0, 0, 2).to(200, 0)     // right square top
        .move(100, 100, 0, 1).to(0, 100)   // left square bottom
        .move(200, 0, 0, 2).to(200, 100)   // right square right side
        .move(0, 0, 0, 1).to(100, 0);      // left square top
    const auto shape = compileShape(makeShape({{solid(kRed), solid(kBlue)}, {}}, r));
    const QImage img = draw(shape, 220, 120);
    EXPECT_TRUE(near(px(img, 50, 50), q(kRed)));
    EXPECT_TRUE(near(px(img, 150, 50), q(kBlue)));
    // No seam of background along the shared edge.
    EXPECT_TRUE(near(px(img, 99, 50), q(kRed)));
    EXPECT_TRUE(near(px(img, 100, 50), q(kBlue)));
    EXPECT_TRUE(near(px(img, 210, 50), kNone));
}

TEST(ShapeFill, SharedEdgeLeavesNoSeamWhenAntiAliased) {
    // Red and blue squares meet at x = 50.5 device pixels, through the middle of column 50.
    Records r;
    r.rect(0, 0, 101, 40, 0, 1).rect(101, 0, 99, 40, 0, 2);
    const auto shape = compileShape(makeShape({{solid(kRed), solid(kBlue)}, {}}, r));
    // Drawn at half size: the shared edge lands at x = 50.5.
    const QImage img = draw(shape, 100, 20, {}, {}, QTransform::fromScale(0.5, 0.5));
    const QColor seam = px(img, 50, 10);
    EXPECT_EQ(seam.alpha(), 255);
    EXPECT_NEAR(seam.red(), 128, 3);
    EXPECT_NEAR(seam.blue(), 128, 3);
    // Shapes whose fills may overlap are drawn one fill over the other.
    auto overlapping = shape;
    overlapping.tiledFills = false;
    EXPECT_LT(px(draw(overlapping, 100, 20, {}, {}, QTransform::fromScale(0.5, 0.5)), 50, 10)
                  .alpha(),
              250);
}

TEST(ShapeFill, InnerContourWithFillOnTheOtherSideIsAHole) {
    Records r;
    r.rect(0, 0, 200, 200, 0, 1);
    // Traced clockwise, the hole has the ring on its left: fill0.
    r.rect(50, 50, 100, 100, 1, 0);
    const QImage img = draw(compileShape(makeShape({{solid(kGreen)}, {}}, r)), 200, 200);
    EXPECT_TRUE(near(px(img, 25, 100), q(kGreen)));
    EXPECT_TRUE(near(px(img, 100, 100), kNone));
}

TEST(ShapeFill, CounterClockwiseContourWithFill0FillsLikeClockwiseWithFill1) {
    Records cw, ccw;
    cw.rect(10, 10, 50, 50, 0, 1);
    ccw.move(10, 10, 1, 0).to(10, 60).to(60, 60).to(60, 10).to(10, 10);
    for (const Records* r : {&cw, &ccw}) {
        const QImage img = draw(compileShape(makeShape({{solid(kBlue)}, {}}, *r)), 70, 70);
        EXPECT_TRUE(near(px(img, 35, 35), q(kBlue)));
        EXPECT_TRUE(near(px(img, 65, 35), kNone));
    }
}

TEST(ShapeFill, CurvedEdgesBoundTheFill) {
    Records r;
    // A half disc: straight top, curve below through (50, 100) at its apex.
    r.move(0, 0, 0, 1).to(100, 0).curve(100, 100, 50, 100).curve(0, 100, 0, 0);
    const QImage img = draw(compileShape(makeShape({{solid(kRed)}, {}}, r)), 110, 110);
    EXPECT_TRUE(near(px(img, 50, 50), q(kRed)));
    EXPECT_TRUE(near(px(img, 50, 95), q(kRed)));
    EXPECT_TRUE(near(px(img, 97, 97), kNone)); // outside the curve, inside its control box
}

TEST(ShapeFill, OpenContourIsClosedStraight) {
    Records r;
    r.move(0, 0, 0, 1).to(100, 0).to(100, 100); // never returns to the start
    const QImage img = draw(compileShape(makeShape({{solid(kRed)}, {}}, r)), 110, 110);
    EXPECT_TRUE(near(px(img, 80, 20), q(kRed)));
    EXPECT_TRUE(near(px(img, 20, 80), kNone));
}

TEST(ShapeFill, OutOfRangeStyleIndexDrawsNothing) {
    Records r;
    r.rect(0, 0, 50, 50, 0, 7, 9);
    const QImage img = draw(compileShape(makeShape({{solid(kRed)}, {line(20, kBlack)}}, r)),
                            60, 60);
    EXPECT_TRUE(near(px(img, 25, 25), kNone));
}

TEST(ShapeFill, NewStylesStartALayerDrawnAboveTheFirst) {
    Records r;
    r.rect(0, 0, 100, 100, 0, 1);
    // Index 1 after the new styles means the new array's first fill.
    r.styles({{solid(kBlue)}, {}}, {}, 1).rect(50, 0, 100, 100, {}, {});
    const auto shape = compileShape(makeShape({{solid(kRed)}, {}}, r));
    ASSERT_EQ(shape.layers.size(), 2u);
    const QImage img = draw(shape, 160, 110);
    EXPECT_TRUE(near(px(img, 25, 50), q(kRed)));
    EXPECT_TRUE(near(px(img, 75, 50), q(kBlue)));
    EXPECT_TRUE(near(px(img, 125, 50), q(kBlue)));
}

TEST(ShapeFill, FillsOfAGroupAreDrawnBeneathItsStrokes) {
    Records r;
    r.move(0, 50, 0, 0, 1).to(100, 50);   // a stroke first in the records
    r.rect(0, 0, 100, 100, 0, 1, 0);      // then a fill over the same place
    const auto shape =
        compileShape(makeShape({{solid(kRed)}, {line(200, kBlue)}}, r));
    const QImage img = draw(shape, 110, 110);
    EXPECT_TRUE(near(px(img, 50, 50), q(kBlue)));
    EXPECT_TRUE(near(px(img, 50, 20), q(kRed)));
}

TEST(ShapeFill, WindingRuleFlagFillsOverlaps) {
    Records r;
    r.rect(0, 0, 100, 100, 0, 1).rect(50, 0, 100, 100, 0, 1);
    auto def = makeShape({{solid(kRed)}, {}}, r, 4);
    EXPECT_TRUE(near(px(draw(compileShape(def), 160, 110), 75, 50), kNone)); // even-odd
    def.usesFillWindingRule = true;
    EXPECT_TRUE(near(px(draw(compileShape(def), 160, 110), 75, 50), q(kRed)));
}

// Stroke width on the device: (width in twips, device scale, expected covered rows).
struct WidthCase {
    uint16_t widthTwips;
    double scale;
    int firstRow, lastRow; // rows fully covered around y = 20.5 device pixels
};

class StrokeWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(StrokeWidth, CoversExpectedRows) {
    const auto c = GetParam();
    // A horizontal line whose centre is on the middle of device row 20.
    StyleChangeRecord start;
    start.lineStyle = 1;
    start.moveTo = Point{0, int32_t(std::lround(410 / c.scale))};
    DefineShape def = makeShape({{}, {line(c.widthTwips, kBlack)}}, Records{});
    def.shape.records = {start, StraightEdgeRecord{int32_t(2000 / c.scale), 0}};
    const QImage img = draw(compileShape(def), 120, 40, {}, {}, QTransform::fromScale(c.scale, c.scale));
    for (int y = c.firstRow; y <= c.lastRow; ++y)
        EXPECT_GT(px(img, 50, y).alpha(), 200) << "row " << y;
    EXPECT_LT(px(img, 50, c.firstRow - 1).alpha(), 60);
    EXPECT_LT(px(img, 50, c.lastRow + 1).alpha(), 60);
}

INSTANTIATE_TEST_SUITE_P(
    Shape, StrokeWidth,
    ::testing::Values(WidthCase{0, 1, 20, 20},   // hairline: one pixel
                      WidthCase{5, 1, 20, 20},   // thinner than a pixel: still one
                      WidthCase{60, 1, 19, 21},  // 3 px
                      WidthCase{20, 3, 19, 21},  // 1 px scaled by 3
                      WidthCase{0, 4, 20, 20})); // hairlines do not scale

TEST(Stroke, CapsExtendOrStopAtTheEnds) {
    auto lineWithCap = [](CapStyle cap) {
        LineStyle l = line(200, kBlack); // 10 px
        l.extended = true;
        l.startCap = l.endCap = cap;
        Records r;
        r.move(20, 20, {}, {}, 1).to(60, 20);
        DefineShape def = makeShape({{}, {l}}, r, 4);
        return draw(compileShape(def), 80, 40);
    };
    const QImage none = lineWithCap(CapStyle::None), square = lineWithCap(CapStyle::Square),
                 round = lineWithCap(CapStyle::Round);
    EXPECT_EQ(px(none, 17, 20).alpha(), 0);
    EXPECT_GT(px(square, 15, 15).alpha(), 200); // square corner
    EXPECT_GT(px(round, 17, 20).alpha(), 200);
    EXPECT_LT(px(round, 15, 15).alpha(), 30);   // round: the corner is cut
}

// Edges with the same fill on both sides (inner lines drawn over a fill, lines drawn with a
// fill selected on both sides) bound nothing: the fill keeps its outline, the stroke shows,
// and no wedge or closed-up line gets filled.
struct InnerEdgeCase {
    const char* name;
    Records records;
    bool winding;
    std::vector<std::pair<QPoint, QColor>> probes;
};

class SameFillBothSides : public ::testing::TestWithParam<InnerEdgeCase> {};

TEST_P(SameFillBothSides, EdgeIsLeftOutOfTheFill) {
    const auto& c = GetParam();
    DefineShape def = makeShape({{solid(kRed)}, {line(60, kBlue)}}, c.records);
    def.usesFillWindingRule = c.winding;
    const QImage img = draw(compileShape(def), 120, 120);
    for (const auto& [at, colour] : c.probes)
        EXPECT_TRUE(near(px(img, at.x(), at.y()), colour)) << c.name << " at " << at.x() << ","
                                                            << at.y();
}

const QColor kRedQ = q(kRed), kBlueQ = q(kBlue);

INSTANTIATE_TEST_SUITE_P(
    Shape, SameFillBothSides,
    ::testing::Values(
        // A square with a diagonal drawn across it: both halves stay filled.
        InnerEdgeCase{"diagonal",
                      Records().rect(10, 10, 100, 100, 0, 1).move(10, 10, 1, 1, 1).to(110, 110),
                      false,
                      {{{80, 30}, kRedQ}, {{30, 80}, kRedQ}, {{60, 60}, kBlueQ}}},
        // The diagonal first, in the middle of the square's own edges.
        InnerEdgeCase{"diagonal first",
                      Records()
                          .move(10, 10, 1, 1, 1).to(110, 110)
                          .move(10, 10, 0, 1, 0).to(110, 10).to(110, 110).to(10, 110).to(10, 10),
                      false,
                      {{{80, 30}, kRedQ}, {{30, 80}, kRedQ}}},
        // An outline drawn inside the fill, the fill on both its sides: no hole.
        InnerEdgeCase{"inner outline",
                      Records().rect(10, 10, 100, 100, 0, 1).rect(40, 40, 40, 40, 1, 1, 1),
                      false,
                      {{{60, 60}, kRedQ}, {{20, 20}, kRedQ}, {{40, 60}, kBlueQ}}},
        // An open bent line outside the square, fill selected on both sides: no wedge.
        InnerEdgeCase{"open line",
                      Records().rect(10, 10, 40, 40, 0, 1).move(60, 10, 1, 1, 1).to(110, 60).to(
                          60, 110),
                      false,
                      {{{30, 30}, kRedQ}, {{75, 60}, kNone}, {{95, 60}, kNone}}},
        // A spike from the square's side into the outside, fill on both sides.
        InnerEdgeCase{"spike",
                      Records().rect(10, 10, 50, 50, 0, 1).move(60, 35, 1, 1, 1).to(110, 35).to(
                          110, 100),
                      true,
                      {{{35, 35}, kRedQ}, {{100, 60}, kNone}, {{80, 50}, kNone}}}));

// A vertical line 2 px wide (40 twips) under a transform scaling x by 3 and y by 1: the
// stroke's width across the line depends on its scaling mode.
struct ScaleModeCase {
    bool noH, noV;
    double stageScale;
    int widthPx;
};

class StrokeScaleMode : public ::testing::TestWithParam<ScaleModeCase> {};

TEST_P(StrokeScaleMode, WidthFollowsTheAllowedAxes) {
    const auto c = GetParam();
    LineStyle l = line(40, kBlack);
    l.extended = true;
    l.noHScale = c.noH;
    l.noVScale = c.noV;
    l.startCap = l.endCap = CapStyle::None;
    Records r;
    r.move(10, 5, {}, {}, 1).to(10, 35);
    const auto shape = compileShape(makeShape({{}, {l}}, r, 4));
    // The stage zoom (a player window larger than the movie) comes on top of the object's.
    const QImage img = draw(shape, 120, 80, {}, {},
                            QTransform::fromScale(3, 1) *
                                QTransform::fromScale(c.stageScale, c.stageScale));
    int inked = 0;
    for (int x = 0; x < 120; ++x)
        inked += px(img, x, 20).alpha() > 128;
    EXPECT_NEAR(inked, c.widthPx, 1);
}

INSTANTIATE_TEST_SUITE_P(Shape, StrokeScaleMode,
                         ::testing::Values(ScaleModeCase{false, false, 1, 4},  // rms of 3 and 1
                                           ScaleModeCase{true, false, 1, 2},   // vertical only
                                           ScaleModeCase{false, true, 1, 6},   // horizontal only
                                           ScaleModeCase{true, true, 1, 2},    // neither
                                           // nor the stage zoom (a resized window)
                                           ScaleModeCase{true, true, 2, 2},
                                           ScaleModeCase{false, false, 2, 8},
                                           ScaleModeCase{true, false, 2, 4}));

TEST(Stroke, ClosedContourGetsAJoinNotCaps) {
    LineStyle l = line(200, kBlack);
    l.extended = true;
    l.startCap = l.endCap = CapStyle::None;
    l.join = JoinStyle::Miter;
    l.miterLimit = 3;
    Records r;
    r.rect(20, 20, 40, 40, {}, {}, 1);
    const QImage img = draw(compileShape(makeShape({{}, {l}}, r, 4)), 80, 80);
    EXPECT_GT(px(img, 16, 16).alpha(), 200); // mitred corner where the contour closes
}

TEST(Stroke, ColourTransformApplies) {
    Records r;
    r.move(0, 10, {}, {}, 1).to(50, 10);
    ColorTransform cx;
    cx.multR = 0;
    cx.addG = 255;
    const QImage img = draw(compileShape(makeShape({{}, {line(100, kRed)}}, r)), 60, 20, cx);
    EXPECT_TRUE(near(px(img, 25, 10), QColor(0, 255, 0)));
}

TEST(ClipLayer, TakesFillAreasOpaqueAndIgnoresStrokes) {
    Records r;
    r.rect(10, 10, 30, 30, 0, 1, 1).move(60, 20, 0, 0, 1).to(90, 20);
    const auto shape = compileShape(
        makeShape({{solid(RGBA{255, 0, 0, 40})}, {line(200, kBlue)}}, r));
    RenderContext ctx;
    ctx.clipLayer = true;
    const QImage img = draw(shape, 100, 50, {}, ctx);
    EXPECT_EQ(px(img, 25, 25).alpha(), 255);
    EXPECT_EQ(px(img, 75, 20).alpha(), 0); // the stroke is not part of a mask
    EXPECT_EQ(px(img, 7, 25).alpha(), 0);  // nor the outline's outer half
}

TEST(HitTest, InsideFillAndOnStrokeOnly) {
    Records r;
    r.rect(0, 0, 100, 100, 0, 1).move(200, 50, 0, 0, 1).to(300, 50);
    auto def = makeShape({{solid(kRed)}, {line(100, kBlack)}}, r);
    def.bounds = {0, 6000, 0, 2000};
    const auto shape = compileShape(def);
    EXPECT_TRUE(hitTest(shape, QPointF(1000, 1000)));
    EXPECT_TRUE(hitTest(shape, QPointF(5000, 1010)));
    EXPECT_FALSE(hitTest(shape, QPointF(5000, 1500)));
    EXPECT_FALSE(hitTest(shape, QPointF(3000, 1000)));
}

// A morph from a red 20 px square at the left to a blue 60 px square at the right.
DefineMorphShape squareMorph() {
    DefineMorphShape m;
    MorphFillStyle f;
    f.startColor = kRed;
    f.endColor = kBlue;
    m.fillStyles = {f};
    Records start, end;
    start.rect(0, 0, 20, 20, 0, 1);
    end.move(100, 0).to(160, 0).to(160, 60).to(100, 60).to(100, 0);
    m.startEdges = start.get();
    m.endEdges = end.get();
    m.startBounds = {0, 400, 0, 400};
    m.endBounds = {2000, 3200, 0, 1200};
    return m;
}

TEST(Morph, EndsAndMiddleInterpolateEdgesAndColours) {
    const auto m = squareMorph();
    const QImage s = draw(compileMorph(m, 0), 170, 70);
    EXPECT_TRUE(near(px(s, 10, 10), q(kRed)));
    EXPECT_TRUE(near(px(s, 30, 10), kNone));

    const QImage e = draw(compileMorph(m, 65535), 170, 70);
    EXPECT_TRUE(near(px(e, 10, 10), kNone));
    EXPECT_TRUE(near(px(e, 150, 50), q(kBlue)));

    // Halfway: x 50..90, y 0..40, colour half red half blue.
    const auto mid = compileMorph(m, 32768);
    const QImage h = draw(mid, 170, 70);
    EXPECT_TRUE(near(px(h, 52, 38), QColor(127, 0, 128), 2));
    EXPECT_TRUE(near(px(h, 47, 20), kNone));
    EXPECT_TRUE(near(px(h, 92, 20), kNone));
    EXPECT_NEAR(mid.bounds.left(), 1000, 1);
    EXPECT_NEAR(mid.bounds.width(), 800, 1);
}

TEST(Morph, StraightEdgeMorphsIntoCurve) {
    DefineMorphShape m;
    MorphFillStyle f;
    f.startColor = f.endColor = kGreen;
    m.fillStyles = {f};
    Records start, end;
    start.move(0, 0, 0, 1).to(100, 0).to(100, 100).to(0, 100).to(0, 0);
    // The bottom edge bows down to y = 150 at its middle (control at y = 200).
    end.move(0, 0).to(100, 0).to(100, 100).curve(50, 200, 0, 100).to(0, 0);
    m.startEdges = start.get();
    m.endEdges = end.get();
    EXPECT_TRUE(near(px(draw(compileMorph(m, 0), 110, 210), 50, 120), kNone));
    EXPECT_TRUE(near(px(draw(compileMorph(m, 65535), 110, 210), 50, 140), q(kGreen)));
}

TEST(Morph, LineWidthAndColourInterpolate) {
    DefineMorphShape m;
    MorphLineStyle l;
    l.startWidth = 20;
    l.endWidth = 220;
    l.startColor = kBlack;
    l.endColor = kWhite;
    m.lineStyles = {l};
    Records start, end;
    start.move(0, 20, {}, {}, 1).to(100, 20);
    end.move(0, 20).to(100, 20);
    m.startEdges = start.get();
    m.endEdges = end.get();
    const auto mid = compileMorph(m, 32768);
    ASSERT_EQ(mid.layers.size(), 1u);
    EXPECT_EQ(mid.layers[0].strokes.at(0).style.width, 120);
    EXPECT_TRUE(near(px(draw(mid, 110, 40), 50, 20), QColor(128, 128, 128), 2));
}

} // namespace

// A compiled shape keeps the lines it was last drawn with; drawn again at another scale it
// must look exactly as a shape drawn there first (no facets or widths left from before).
TEST(ShapeDrawCache, RedrawAtAnotherTransformMatchesAFreshShape) {
    Records r;
    r.move(10, 10, 0, 1, 1).curve(60, 0, 70, 40).curve(80, 80, 30, 70).curve(0, 60, 10, 10);
    const DefineShape def = makeShape({{solid(kRed)}, {line(120, kBlack)}}, r);
    const CompiledShape reused = compileShape(def);
    const QTransform transforms[] = {
        QTransform(),
        QTransform::fromScale(6, 6),
        QTransform::fromTranslate(7.25, 3.5) * QTransform::fromScale(6, 6),
        QTransform().rotate(30) * QTransform::fromScale(3, 2),
        QTransform::fromScale(0.5, 0.5),
    };
    for (const QTransform& t : transforms) {
        const QImage again = draw(reused, 600, 600, {}, {}, t);
        const QImage fresh = draw(compileShape(def), 600, 600, {}, {}, t);
        EXPECT_TRUE(again == fresh) << "transform " << t.m11() << " " << t.m12() << " " << t.dx();
    }
}
