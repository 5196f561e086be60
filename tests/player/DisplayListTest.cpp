// Display-list semantics of the timeline: placing, moving, replacing and removing objects,
// goto in both directions, looping, and sprites playing on their own.

#include <gtest/gtest.h>

#include <sstream>

#include "Fixtures.h"

namespace yx::player::testing {
namespace {

struct TimelineCase {
    const char* name;
    std::vector<std::vector<TagValue>> frames; // root frames
    std::vector<TagValue> extraDefinitions;     // sprites etc. after the three shapes
    // Steps: "n" next frame, "gN" goto frame N (1-based) and stop, "s" stop, "p" play.
    const char* steps;
    // The display list after each step, separated by " | ".
    const char* expected;
    bool holdAtEnd = false;
};

std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + sep.size();
    }
}

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class TimelineTable : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTable, DisplayListAfterEachStep) {
    const TimelineCase& c = GetParam();
    std::vector<TagValue> defs = {rectShape(1, 0, 0, 10, 10, {255, 0, 0}),
                                  rectShape(2, 0, 0, 10, 10, {0, 255, 0}),
                                  rectShape(3, 0, 0, 10, 10, {0, 0, 255})};
    defs.insert(defs.end(), c.extraDefinitions.begin(), c.extraDefinitions.end());
    Player p;
    p.setHoldAtEnd(c.holdAtEnd);
    p.load(movie(defs, c.frames));
    ASSERT_EQ(p.loadState(), LoadState::Complete) << p.errorMessage();

    std::map<uint64_t, char> names;
    std::vector<std::string> expected = split(c.expected, " | ");
    std::istringstream steps(c.steps);
    std::string step;
    size_t i = 0;
    while (steps >> step) {
        if (step == "n") p.advanceFrame();
        else if (step == "s") p.stop();
        else if (step == "p") p.play();
        else if (step[0] == 'g') p.gotoFrame(std::stoi(step.substr(1)) - 1);
        ASSERT_LT(i, expected.size()) << "more steps than expected states";
        ASSERT_NE(p.root(), nullptr);
        EXPECT_EQ(describe(*p.root(), names), expected[i]) << "after step " << i + 1 << " (" << step << ")";
        ++i;
    }
    EXPECT_EQ(i, expected.size());
}

const TimelineCase kTimelineCases[] = {
    {"PlaceMoveRemove",
     {{place(1, 1)}, {moveTo(1, 40)}, {removeAt(1)}},
     {},
     "n n n",
     "1:1@0/a | 1:1@40/a | "},
    {"ReplaceSwapsTheShapeInPlace",
     {{place(1, 1)}, {replaceWith(1, 2)}},
     {},
     "n n",
     "1:1@0/a | 1:2@0/a"},
    {"PlaceOnAnOccupiedDepthIsIgnored",
     {{place(1, 1, 5)}, {place(1, 2, 30)}},
     {},
     "n n",
     "1:1@5/a | 1:1@5/a"},
    {"GotoBackKeepsObjectsThatStayAndResetsThem",
     {{place(1, 1)}, {moveTo(1, 40), place(2, 2)}, {}},
     {},
     "n n n g1",
     "1:1@0/a | 1:1@40/a 2:2@0/b | 1:1@40/a 2:2@0/b | 1:1@0/a"},
    {"GotoBackRecreatesWhatWasPlacedAgainLater",
     {{place(1, 1)}, {removeAt(1), place(1, 2)}, {}},
     {},
     "n n g1",
     "1:1@0/a | 1:2@0/b | 1:1@0/c"},
    {"GotoForwardAppliesTheLastMoveOnly",
     {{place(1, 1)}, {moveTo(1, 20)}, {moveTo(1, 40)}},
     {},
     "n g3 g2",
     "1:1@0/a | 1:1@40/a | 1:1@20/a"},
    {"GotoForwardSkipsObjectsGoneByTheTarget",
     {{}, {place(1, 1)}, {removeAt(1), place(2, 2)}},
     {},
     "n g3 g2",
     " | 2:2@0/a | 1:1@0/b"},
    {"GotoCurrentFrameChangesNothing",
     {{place(1, 1)}, {moveTo(1, 20)}},
     {},
     "n g1",
     "1:1@0/a | 1:1@0/a"},
    {"LoopingRewindsToFrameOne",
     {{place(1, 1)}, {place(2, 2)}},
     {},
     "n n n n",
     "1:1@0/a | 1:1@0/a 2:2@0/b | 1:1@0/a | 1:1@0/a 2:2@0/c"},
    {"HoldAtEndKeepsTheLastFrame",
     {{place(1, 1)}, {place(2, 2)}},
     {},
     "n n n n",
     "1:1@0/a | 1:1@0/a 2:2@0/b | 1:1@0/a 2:2@0/b | 1:1@0/a 2:2@0/b",
     true},
    {"SpritesPlayTheirOwnTimeline",
     {{place(1, 10)}},
     {sprite(10, {{place(1, 1)}, {moveTo(1, 20)}, {moveTo(1, 40)}})},
     "n n n n",
     "1:10@0/a[1:1@0/b] | 1:10@0/a[1:1@20/b] | 1:10@0/a[1:1@40/b] | 1:10@0/a[1:1@0/b]"},
    {"SpritesPlayOnWhenTheRootStops",
     {{place(1, 10)}, {place(2, 3)}},
     {sprite(10, {{place(1, 1)}, {moveTo(1, 20)}, {moveTo(1, 40)}})},
     "n s n n",
     "1:10@0/a[1:1@0/b] | 1:10@0/a[1:1@0/b] | 1:10@0/a[1:1@20/b] | 1:10@0/a[1:1@40/b]"},
    {"SpriteStartsOverWhenPlacedAgain",
     {{place(1, 10)}, {}, {removeAt(1)}, {place(1, 10)}},
     {sprite(10, {{place(1, 1)}, {moveTo(1, 20)}, {moveTo(1, 40)}})},
     "n n n n",
     "1:10@0/a[1:1@0/b] | 1:10@0/a[1:1@20/b] |  | 1:10@0/c[1:1@0/d]"},
    {"GotoBackKeepsAPlayingSpriteWhereItIs",
     {{place(1, 10)}, {}, {}},
     {sprite(10, {{place(1, 1)}, {moveTo(1, 20)}, {moveTo(1, 40)}, {}, {}})},
     "n n n g1",
     "1:10@0/a[1:1@0/b] | 1:10@0/a[1:1@20/b] | 1:10@0/a[1:1@40/b] | 1:10@0/a[1:1@40/b]"},
};

INSTANTIATE_TEST_SUITE_P(Player, TimelineTable, ::testing::ValuesIn(kTimelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Timeline, PlaceOnOccupiedDepthWarnsLikeTheDebuggerPlayer) {
    std::vector<std::string> lines;
    Player p;
    p.backends().setLog(std::make_unique<TraceLog>(lines));
    p.load(movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0})}, {{place(1, 1)}, {place(1, 1)}}));
    p.advanceFrame();
    p.advanceFrame();
    EXPECT_EQ(lines, std::vector<std::string>{"Warning: Failed to place object at depth 1."});
}

TEST(Timeline, ForwardGotoCreatesOnlyWhatTheTargetFrameShows) {
    std::vector<std::string> log;
    Player p;
    p.setScriptEngine(std::make_unique<Recorder>(log, false, true));
    p.load(movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0}), sprite(10, {{}})},
                 {{}, {place(1, 10)}, {removeAt(1), place(2, 10)}, {}}));
    p.advanceFrame();
    p.gotoFrame(3);
    // The root, then one sprite: the one at depth 1 in frame 2 never existed.
    EXPECT_EQ(log, (std::vector<std::string>{"+_root", "+instance1"}));
    EXPECT_EQ(p.root()->childAtDepth(2)->name(), "instance1");
}

TEST(Timeline, FrameLabelsAreFoundWithoutLetterCase) {
    Player p;
    p.load(movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0})},
                 {{place(1, 1)}, {FrameLabel{"Middle", false}, moveTo(1, 30)}, {}}));
    p.advanceFrame();
    MovieClip* root = p.root();
    EXPECT_EQ(root->frameForLabel("middle"), 2);
    EXPECT_TRUE(root->gotoLabel("MIDDLE", false));
    EXPECT_EQ(root->currentFrame(), 2);
    EXPECT_EQ(root->childAtDepth(1)->x(), 30);
    EXPECT_FALSE(root->gotoLabel("nowhere", false));
    EXPECT_EQ(root->currentFrame(), 2);
}

TEST(Timeline, ScriptTransformedObjectsIgnoreTimelineMoves) {
    Player p;
    p.load(movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0})}, {{place(1, 1)}, {moveTo(1, 40)}}));
    p.advanceFrame();
    DisplayObject* obj = p.root()->childAtDepth(1);
    obj->setX(7);
    p.advanceFrame();
    EXPECT_EQ(obj->x(), 7);
}

// What a goto keeps of objects scripts put in the display list: going back rebuilds the
// timeline's depths (below kScriptDepthBase), so anything a script made or swapped there
// goes; script depths are left alone. Going forward keeps both.
struct ScriptDepthCase {
    const char* name;
    void (*script)(MovieClip& root); // run on frame 3, before the goto
    int gotoFrame;                   // 1-based
    const char* expected;
};

void PrintTo(const ScriptDepthCase& c, std::ostream* os) { *os << c.name; }

class ScriptDepthsOnGoto : public ::testing::TestWithParam<ScriptDepthCase> {};

TEST_P(ScriptDepthsOnGoto, DisplayListAfterTheGoto) {
    Player p;
    p.load(movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0}), rectShape(2, 0, 0, 10, 10, {0, 255, 0})},
                 {{place(1, 1)}, {place(2, 2, 20)}, {}, {}}));
    ASSERT_EQ(p.loadState(), LoadState::Complete) << p.errorMessage();
    p.advanceFrame();
    p.advanceFrame();
    p.advanceFrame();
    p.stop();
    std::map<uint64_t, char> names;
    describe(*p.root(), names); // frame 3's objects are a (depth 1) and b (depth 2)
    GetParam().script(*p.root());
    p.gotoFrame(GetParam().gotoFrame - 1);
    EXPECT_EQ(describe(*p.root(), names), GetParam().expected);
}

constexpr int kScript = kScriptDepthBase;

const ScriptDepthCase kScriptDepthCases[] = {
    {"BackRemovesAClipMadeAtATimelineDepth", [](MovieClip& r) { r.createEmptyClip("e", 5); }, 1, "1:1@0/a"},
    {"BackKeepsAClipMadeAtAScriptDepth", [](MovieClip& r) { r.createEmptyClip("e", kScript + 1); }, 1,
     "1:1@0/a 16385:0@0/c[]"},
    {"BackKeepsATimelineObjectSwappedToAScriptDepthAndPlacesAnew",
     [](MovieClip& r) { r.swapChildDepth(*r.childAtDepth(1), kScript + 2); }, 1, "1:1@0/c 16386:1@0/a"},
    {"BackRemovesAScriptClipSwappedToATimelineDepth",
     [](MovieClip& r) { r.swapChildDepth(*r.createEmptyClip("e", kScript), 3); }, 1, "1:1@0/a"},
    {"ForwardKeepsAClipMadeAtATimelineDepth", [](MovieClip& r) { r.createEmptyClip("e", 5); }, 4,
     "1:1@0/a 2:2@20/b 5:0@0/c[]"},
};

INSTANTIATE_TEST_SUITE_P(Player, ScriptDepthsOnGoto, ::testing::ValuesIn(kScriptDepthCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace yx::player::testing
