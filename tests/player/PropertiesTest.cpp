// The display-object API scripts use: properties in script units, and children made,
// copied, moved and removed by script.

#include <gtest/gtest.h>

#include <cmath>

#include "Fixtures.h"

namespace yx::player::testing {
namespace {

struct Stage {
    Player p;
    explicit Stage(const std::vector<std::vector<TagValue>>& frames = {{}}) {
        ExportAssets ex;
        ex.assets.push_back({10, "Box"});
        p.load(movie({rectShape(1, 0, 0, 100, 50, {255, 0, 0}),
                      sprite(10, {{place(1, 1)}, {}}), ex},
                     frames));
        p.advanceFrame();
    }
    MovieClip& root() { return *p.root(); }
};

TEST(Properties, ScaleAndRotationKeepEachOtherExactly) {
    Stage s({{place(1, 1, 10, 20)}});
    DisplayObject& o = *s.root().childAtDepth(1);
    EXPECT_DOUBLE_EQ(o.x(), 10);
    EXPECT_DOUBLE_EQ(o.y(), 20);
    o.setXScale(200);
    o.setRotation(90);
    o.setYScale(-50);
    EXPECT_DOUBLE_EQ(o.xScale(), 200);
    EXPECT_DOUBLE_EQ(o.yScale(), -50);
    EXPECT_DOUBLE_EQ(o.rotation(), 90);
    EXPECT_NEAR(o.matrix().b, 2, 1e-12);
    EXPECT_NEAR(o.width(), 25, 1e-9) << "turned a quarter: 100x50 scaled to 200x25, then stood up";
    EXPECT_NEAR(o.height(), 200, 1e-9);
    o.setRotation(270);
    EXPECT_DOUBLE_EQ(o.rotation(), -90);
    o.setX(std::nan(""));
    EXPECT_DOUBLE_EQ(o.x(), 10) << "NaN leaves the property alone";
}

TEST(Properties, FlippedMatricesReadAsNegativeScale) {
    PlaceObject flipped = place(1, 1);
    flipped.matrix->scaleY = -1;
    Stage s({{flipped}});
    DisplayObject& o = *s.root().childAtDepth(1);
    EXPECT_DOUBLE_EQ(o.xScale(), 100);
    EXPECT_DOUBLE_EQ(o.yScale(), -100);
    EXPECT_DOUBLE_EQ(o.rotation(), 0);
}

TEST(Properties, SizeAlphaAndVisibility) {
    Stage s({{place(1, 1)}});
    DisplayObject& o = *s.root().childAtDepth(1);
    EXPECT_DOUBLE_EQ(o.width(), 100);
    o.setWidth(25);
    EXPECT_DOUBLE_EQ(o.xScale(), 25);
    EXPECT_DOUBLE_EQ(o.alpha(), 100);
    o.setAlpha(30);
    EXPECT_NEAR(o.concatenatedColorTransform().aMul, 0.3, 1e-12);
    o.setVisible(false);
    EXPECT_FALSE(o.visible());
}

TEST(Properties, PathsAndCoordinateSpaces) {
    PlaceObject outer = place(1, 10, 100, 0);
    outer.name = "outer";
    Stage s({{outer}});
    auto* outerClip = s.root().childAtDepth(1)->asMovieClip();
    ASSERT_NE(outerClip, nullptr);
    MovieClip* inner = outerClip->createEmptyClip("inner", kScriptDepthBase);
    inner->setX(5);
    inner->setXScale(200);
    EXPECT_EQ(inner->targetPath(), "_level0.outer.inner");
    EXPECT_EQ(s.root().childByName("OUTER", false), outerClip);
    EXPECT_EQ(s.root().childByName("OUTER", true), nullptr);
    Point2 g = inner->localToGlobal({10, 10});
    EXPECT_DOUBLE_EQ(g.x, 125);
    EXPECT_DOUBLE_EQ(g.y, 10);
    Point2 l = inner->globalToLocal(g);
    EXPECT_DOUBLE_EQ(l.x, 10);
    Bounds b = outerClip->boundsIn(nullptr);
    EXPECT_DOUBLE_EQ(b.xMin, 100 * 20);
    EXPECT_DOUBLE_EQ(b.xMax, 200 * 20);
    EXPECT_TRUE(outerClip->hitTest({150 * 20, 25 * 20}, true));
    EXPECT_FALSE(outerClip->hitTest({150 * 20, 60 * 20}, true));
}

TEST(ScriptChildren, AttachDuplicateSwapRemove) {
    Stage s;
    MovieClip& root = s.root();
    EXPECT_EQ(root.nextHighestDepth(), kScriptDepthBase);
    const Character* box = s.p.library().byExportName("box");
    ASSERT_NE(box, nullptr);
    DisplayObject* a = root.attachCharacter(*box, "a", kScriptDepthBase);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->asMovieClip()->currentFrame(), 1) << "an attached clip shows its first frame at once";
    a->setX(33);
    DisplayObject* b = root.duplicateChild(*a, "b", kScriptDepthBase + 5);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->x(), 33);
    EXPECT_EQ(root.nextHighestDepth(), kScriptDepthBase + 6);
    EXPECT_TRUE(root.swapChildDepth(*a, kScriptDepthBase + 5));
    EXPECT_EQ(root.childAtDepth(kScriptDepthBase + 5), a);
    EXPECT_EQ(root.childAtDepth(kScriptDepthBase), b);
    EXPECT_EQ(b->depth(), kScriptDepthBase);
    // Attaching at an occupied depth replaces what was there.
    DisplayObject* c = root.attachCharacter(*box, "c", kScriptDepthBase);
    EXPECT_TRUE(b->removed());
    EXPECT_EQ(root.childAtDepth(kScriptDepthBase), c);
    EXPECT_TRUE(root.removeChild(*a));
    EXPECT_TRUE(a->removed());
    EXPECT_FALSE(root.removeChild(*a));
    s.p.advanceFrame(); // removed objects go at the end of the frame
    EXPECT_EQ(root.children().size(), 1u);
}

TEST(ScriptChildren, TimelineLeavesScriptDepthsAloneOnRewind) {
    Stage s({{place(1, 1)}, {}});
    MovieClip& root = s.root();
    root.createEmptyClip("made", kScriptDepthBase);
    s.p.advanceFrame();
    s.p.gotoFrame(0);
    EXPECT_NE(root.childByName("made", true), nullptr);
    EXPECT_NE(root.childAtDepth(1), nullptr);
}

} // namespace
} // namespace yx::player::testing
