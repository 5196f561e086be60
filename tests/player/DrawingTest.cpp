// A clip's drawing: the order fills and lines are kept in, fills closed by endFill or shown
// closed while open, moves inside a fill, clear, bounds, hit tests and duplicates.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "engine/player/Drawing.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"

namespace yx::player::testing {
namespace {

using K = DrawingCommand::Kind;

format::FillStyle solid(uint8_t r) {
    format::FillStyle f;
    f.color = {r, 0, 0, 255};
    return f;
}

format::LineStyle line(uint16_t width) {
    format::LineStyle s;
    s.width = width;
    return s;
}

// "F" for a fill, "L" for a line, then the commands: m x,y / l x,y / c x,y.
std::string describe(const std::vector<DrawingItem>& items) {
    std::string out;
    for (const DrawingItem& item : items) {
        out += item.isFill ? "F" : "L";
        for (const DrawingCommand& c : item.commands) {
            out += c.kind == K::Move ? " m" : c.kind == K::Line ? " l" : " c";
            out += std::to_string(int(c.to.x)) + "," + std::to_string(int(c.to.y));
        }
        out += "; ";
    }
    return out;
}

TEST(Drawing, EndFillClosesTheOutlineAndItsLineBackToTheStart) {
    Drawing d;
    d.moveTo({10, 10});
    d.beginFill(solid(255));
    d.lineStyle(line(20));
    d.lineTo({100, 10});
    d.lineTo({100, 100});
    d.endFill();
    EXPECT_EQ(describe(d.items()),
              "F m10,10 l100,10 l100,100 l10,10; L m10,10 l100,10 l100,100 l10,10; ");
}

TEST(Drawing, LinesDrawnInsideAFillGoAboveItAndLinesBeforeItStayBelow) {
    Drawing d;
    d.lineStyle(line(20));
    d.lineTo({50, 0});
    d.beginFill(solid(1));
    d.lineTo({50, 50});
    d.lineTo({50, 0}); // back where the fill began: nothing to close
    d.beginFill(solid(2)); // ends the first fill
    d.lineTo({0, 50});
    d.endFill();
    EXPECT_EQ(describe(d.items()),
              "L m0,0 l50,0; F m50,0 l50,50 l50,0; L m50,0 l50,50 l50,0; "
              "F m50,0 l0,50 l50,0; L m50,0 l0,50 l50,0; ");
}

TEST(Drawing, AnOpenFillShowsClosedAndDrawingGoesOn) {
    Drawing d;
    d.beginFill(solid(1));
    d.lineTo({100, 0});
    d.lineTo({100, 100});
    EXPECT_EQ(describe(d.items()), "F m0,0 l100,0 l100,100 l0,0; ");
    d.lineTo({0, 100});
    d.endFill();
    EXPECT_EQ(describe(d.items()), "F m0,0 l100,0 l100,100 l0,100 l0,0; ");
}

TEST(Drawing, AMoveInsideAFillClosesTheOutlineAndItsLineAndStartsAnother) {
    Drawing d;
    d.beginFill(solid(1));
    d.moveTo({10, 10}); // nothing drawn yet: only the start moves
    d.lineStyle(line(20));
    d.lineTo({20, 10});
    d.moveTo({50, 50});
    d.lineTo({60, 50});
    d.lineTo({60, 60});
    d.endFill();
    EXPECT_EQ(describe(d.items()),
              "F m0,0 m10,10 l20,10 l10,10 m50,50 l60,50 l60,60 l50,50; "
              "L m10,10 l20,10 l10,10; L m50,50 l60,50 l60,60 l50,50; ");
}

TEST(Drawing, AFillWithoutEdgesDrawsNothingAndClearForgetsTheLineStyle) {
    Drawing d;
    d.beginFill(solid(1));
    d.moveTo({5, 5});
    d.endFill();
    EXPECT_TRUE(d.items().empty());
    d.lineStyle(line(20));
    d.lineTo({10, 0});
    d.clear();
    EXPECT_TRUE(d.empty());
    d.lineTo({10, 10});
    EXPECT_TRUE(d.items().empty()) << "no line style after clear";
    EXPECT_FALSE(d.bounds().valid);
}

TEST(Drawing, BoundsTakeHalfTheLineWidthAndTheCurvesBulge) {
    Drawing d;
    d.lineStyle(line(40));
    d.lineTo({100, 0});
    Bounds b = d.bounds();
    EXPECT_DOUBLE_EQ(b.xMin, -20);
    EXPECT_DOUBLE_EQ(b.yMax, 20);
    d.clear();
    d.beginFill(solid(1));
    d.curveTo({50, 100}, {100, 0}); // peaks at y = 50
    b = d.bounds();
    EXPECT_DOUBLE_EQ(b.yMax, 50);
    EXPECT_DOUBLE_EQ(b.xMax, 100);
}

TEST(Drawing, HitsTheFillsEvenOddTheLinesByTheirWidthAndTheImpliedClosingSide) {
    Drawing d;
    d.beginFill(solid(1));
    d.lineTo({1000, 0});
    d.lineTo({1000, 1000});
    d.lineTo({0, 1000});
    d.moveTo({250, 250}); // a hole: the outer outline closes, the inner one is even-odd
    d.lineTo({750, 250});
    d.lineTo({750, 750});
    d.lineTo({250, 750});
    d.endFill();
    d.lineStyle(line(100));
    d.moveTo({2000, 0});
    d.lineTo({3000, 0});
    d.lineTo({3000, 1000}); // open: the closing side has no line
    EXPECT_TRUE(d.contains({100, 500}));
    EXPECT_FALSE(d.contains({500, 500})) << "inside the hole";
    EXPECT_FALSE(d.contains({1500, 500}));
    EXPECT_TRUE(d.contains({2500, 40})) << "within half the line's width";
    EXPECT_FALSE(d.contains({2500, 80}));
    EXPECT_FALSE(d.contains({2500, 500})) << "a line encloses nothing";
}

TEST(Drawing, ADuplicatedClipStartsWithTheOriginalsDrawing) {
    Player p;
    p.load(movie({}, {{}}));
    p.advanceFrame();
    MovieClip* a = p.root()->createEmptyClip("a", kScriptDepthBase + 1);
    ASSERT_NE(a, nullptr);
    a->editDrawing().beginFill(solid(1));
    a->editDrawing().lineTo({200, 0});
    a->editDrawing().lineTo({200, 100});
    DisplayObject* b = p.root()->duplicateChild(*a, "b", kScriptDepthBase + 2);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->asMovieClip()->drawing(), nullptr);
    EXPECT_EQ(describe(b->asMovieClip()->drawing()->items()), describe(a->drawing()->items()));
    EXPECT_DOUBLE_EQ(b->width(), 10);
    // Drawing on the copy leaves the original alone.
    b->asMovieClip()->editDrawing().clear();
    EXPECT_FALSE(a->drawing()->empty());
}

} // namespace
} // namespace yx::player::testing
