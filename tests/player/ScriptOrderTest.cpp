// When the player asks the script engine to run what: frame actions, init actions and clip
// events, in Flash Player's order.

#include <gtest/gtest.h>

#include "Fixtures.h"

namespace yx::player::testing {
namespace {

namespace E = format::ClipEvent;

ClipActions events(std::initializer_list<std::pair<uint32_t, std::string>> list) {
    ClipActions a;
    for (const auto& [event, marker] : list) {
        a.allEvents |= event;
        a.records.push_back({event, 0, {marker.begin(), marker.end()}});
    }
    return a;
}

std::vector<std::string> run(const std::vector<uint8_t>& file, int frames, bool handlers = false) {
    std::vector<std::string> log;
    Player p;
    p.setHoldAtEnd(false);
    p.setScriptEngine(std::make_unique<Recorder>(log, handlers));
    p.load(file);
    for (int i = 0; i < frames; ++i) {
        log.push_back("frame");
        p.advanceFrame();
    }
    return log;
}

// A clip placed on frame 2 with every life-cycle event, removed on frame 4.
TEST(ScriptOrder, ClipEventsAroundFrameActions) {
    PlaceObject clip = place(1, 10);
    clip.name = "clip";
    clip.clipActions = events({{E::Initialize, "init"}, {E::Construct, "construct"},
                               {E::Load, "load"}, {E::EnterFrame, "enterFrame"},
                               {E::Unload, "unload"}});
    auto file = movie({sprite(10, {{action("clip frame 1")}})},
                      {{action("r1")}, {action("r2"), clip}, {action("r3")}, {removeAt(1), action("r4")}});
    EXPECT_EQ(run(file, 4), (std::vector<std::string>{
                                "frame", "A:_root:r1",
                                "frame", "A:clip:init", "A:clip:construct", "A:_root:r2",
                                "A:clip:load", "A:clip:clip frame 1",
                                "frame", "A:clip:enterFrame", "A:_root:r3",
                                // the clip's enterFrame was queued, but it was gone by then
                                "frame", "A:clip:unload", "A:_root:r4"}));
}

// Clips made later act first on later frames; on the frame they appear, the timeline's own
// tag order rules.
TEST(ScriptOrder, NewerClipsRunBeforeOlderOnes) {
    PlaceObject a = place(1, 10), b = place(2, 10);
    a.name = "a";
    b.name = "b";
    auto file = movie({sprite(10, {{action("1")}, {action("2")}})},
                      {{action("root1"), a, b}, {action("root2")}});
    EXPECT_EQ(run(file, 2), (std::vector<std::string>{"frame", "A:_root:root1", "A:a:1", "A:b:1",
                                                      "frame", "A:b:2", "A:a:2", "A:_root:root2"}));
}

TEST(ScriptOrder, InitActionsRunFirstAndOnce) {
    auto file = movie({sprite(10, {{}})},
                      {{action("frame"), DoInitAction{10, {'i', 'n', 'i', 't'}}}, {}});
    std::vector<std::string> log = run(file, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"frame", "A:_root:init", "A:_root:frame", "frame",
                                             "frame", "A:_root:frame", "frame"}));
}

TEST(ScriptOrder, GotoQueuesTheTargetFramesActionsOnly) {
    std::vector<std::string> log;
    Player p;
    p.setScriptEngine(std::make_unique<Recorder>(log));
    p.load(movie({}, {{action("1")}, {action("2")}, {action("3")}, {action("4")}}));
    p.advanceFrame();
    log.clear();
    p.gotoFrame(3);
    EXPECT_EQ(log, std::vector<std::string>{"A:_root:4"});
    log.clear();
    p.gotoFrame(1);
    EXPECT_EQ(log, std::vector<std::string>{"A:_root:2"});
}

TEST(ScriptOrder, HandlersFollowTheirClipEvents) {
    PlaceObject clip = place(1, 10);
    clip.name = "clip";
    clip.clipActions = events({{E::EnterFrame, "enterFrame"}});
    auto log = run(movie({sprite(10, {{}})}, {{clip}}), 2, true);
    EXPECT_EQ(log, (std::vector<std::string>{"frame", "H:_root:onLoad", "H:clip:onLoad", "frame",
                                             "A:clip:enterFrame", "H:clip:onEnterFrame",
                                             "H:_root:onEnterFrame"}));
}

TEST(ScriptOrder, EveryObjectIsDestroyedOnceAndReported) {
    std::vector<std::string> log;
    int destroyed = 0;
    {
        Player p;
        auto rec = std::make_unique<Recorder>(log, false, true);
        rec->destroyedOut = &destroyed;
        p.setScriptEngine(std::move(rec));
        p.load(movie({rectShape(1, 0, 0, 5, 5, {1, 2, 3}), sprite(10, {{place(1, 1)}})},
                     {{place(1, 10), place(2, 10)}, {removeAt(1)}}));
        p.advanceFrame();
        p.advanceFrame();
        EXPECT_EQ(destroyed, 2) << "the removed sprite and its shape, at the end of the frame";
    }
    EXPECT_EQ(destroyed, 5) << "everything else when the player goes";
    EXPECT_EQ(log, (std::vector<std::string>{"+_root", "+instance1", "+", "+instance2", "+", "-",
                                             "-instance1", "-", "-instance2", "-_root"}));
}

// A handler runs only for events the placement's summary of all events also names: the
// summary is what the player consults, the records only say what to run.
struct SummaryCase {
    const char* name;
    uint32_t summary;
    std::vector<std::string> expected;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class EventSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(EventSummary, OnlySummarisedEventsRun) {
    PlaceObject clip = place(1, 10);
    clip.name = "clip";
    clip.clipActions = events({{E::Initialize | E::Construct, "init+construct"}, {E::Load, "load"},
                               {E::EnterFrame, "enterFrame"}});
    clip.clipActions->allEvents = GetParam().summary;
    auto file = movie({sprite(10, {{}})}, {{clip}, {}});
    EXPECT_EQ(run(file, 2), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ScriptOrder, EventSummary,
    ::testing::Values(
        SummaryCase{"All", E::Initialize | E::Construct | E::Load | E::EnterFrame,
                    {"frame", "A:clip:init+construct", "A:clip:init+construct", "A:clip:load", "frame",
                     "A:clip:enterFrame"}},
        SummaryCase{"InitializeOnly", E::Initialize, {"frame", "A:clip:init+construct", "frame"}},
        SummaryCase{"LoadAndEnterFrame", E::Load | E::EnterFrame,
                    {"frame", "A:clip:load", "frame", "A:clip:enterFrame"}},
        SummaryCase{"None", 0, {"frame", "frame"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace yx::player::testing
