// Mouse and keys: button states and hit areas, the transitions that run button actions,
// and clips that take the mouse through handler methods.

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "engine/player/Button.h"
#include "engine/player/Transform.h"

namespace yx::player::testing {
namespace {

namespace C = format::ButtonCondition;

// Every record sits at depth 1, so the states replace each other rather than stacking.
ButtonRecord record(uint16_t character, bool up, bool over, bool down, bool hit) {
    ButtonRecord r;
    r.stateUp = up;
    r.stateOver = over;
    r.stateDown = down;
    r.stateHitTest = hit;
    r.characterId = character;
    r.depth = 1;
    return r;
}

// Button 20: up shows shape 1, over shape 2, down shape 3; the hit area is shape 1
// (a 10x10 square at 0,0) placed at (50, 50).
std::vector<uint8_t> buttonMovie(std::vector<ButtonAction> actions, bool trackAsMenu = false) {
    DefineButton b;
    b.id = 20;
    b.version = 2;
    b.trackAsMenu = trackAsMenu;
    // The up record is also the only hit-area record. Each state has one record, so each state
    // shows exactly one shape.
    b.records = {record(1, true, false, false, true), record(2, false, true, false, false),
                 record(3, false, false, true, false)};
    b.records[1].depth = 1;
    b.records[2].depth = 1;
    b.actions = std::move(actions);
    // The hit square spans pixels 50..60. So (55,55) and (56,56) are over the button, and (10,10)
    // and (80,80) are not.
    PlaceObject pb = place(1, 20, 50, 50);
    pb.name = "btn";
    return movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0}), rectShape(2, 0, 0, 10, 10, {0, 255, 0}),
                  rectShape(3, 0, 0, 10, 10, {0, 0, 255}), b},
                 {{pb}});
}

// conditions is the button's condition word, and the marker's characters are the action bytes.
ButtonAction on(uint16_t conditions, const std::string& marker) {
    return {conditions, {marker.begin(), marker.end()}};
}

struct ButtonStage {
    std::vector<std::string> log;
    Player p;
    Button* button = nullptr;
    explicit ButtonStage(std::vector<uint8_t> file) {
        // Handler logging is on and lifecycle logging is off. The log is cleared after the first
        // frame, so the entries made while loading are not compared.
        p.setScriptEngine(std::make_unique<Recorder>(log, true));
        p.load(std::move(file));
        p.advanceFrame();
        button = p.root()->childAtDepth(1)->asButton();
        log.clear();
    }
    // The button's own reactions, without the mouse events every clip hears.
    std::vector<std::string> reactions() const {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.find(":onMouse") == std::string::npos) out.push_back(l);
        return out;
    }
    // This reads the character of the lowest-depth state child. With every record at depth 1, that
    // is the one shape on show.
    uint16_t shown() const { return button->stateChildren().begin()->second->characterId(); }
};

TEST(Buttons, StatesFollowTheMouseAndActionsRunOnTheirTimeline) {
    ButtonStage s(buttonMovie({on(C::IdleToOverUp, "over"), on(C::OverUpToOverDown, "press"),
                         on(C::OverDownToOverUp, "release"), on(C::OverUpToIdle, "out")}));
    ASSERT_NE(s.button, nullptr);
    EXPECT_EQ(s.shown(), 1);
    s.p.mouseMove(10, 10);
    EXPECT_EQ(s.button->state(), ButtonState::Up);
    s.p.mouseMove(55, 55);
    EXPECT_EQ(s.button->state(), ButtonState::Over);
    EXPECT_EQ(s.shown(), 2);
    EXPECT_EQ(s.p.mouseTarget(), s.button);
    s.p.mouseDown(55, 55);
    EXPECT_EQ(s.shown(), 3);
    s.p.mouseUp(56, 56);
    EXPECT_EQ(s.shown(), 2);
    s.p.mouseMove(80, 80);
    EXPECT_EQ(s.shown(), 1);
    // Each transition's action is logged under _root, because it runs on the button's parent
    // timeline. It comes before the handler call on the button itself.
    EXPECT_EQ(s.reactions(), (std::vector<std::string>{"A:_root:over", "H:btn:onRollOver", "A:_root:press",
                                               "H:btn:onPress", "A:_root:release", "H:btn:onRelease",
                                               "A:_root:out", "H:btn:onRollOut"}));
}

TEST(Buttons, ReleaseOutsideAndDragging) {
    ButtonStage s(buttonMovie({on(C::OverDownToOutDown, "dragOut"), on(C::OutDownToOverDown, "dragOver"),
                         on(C::OutDownToIdle, "releaseOutside")}));
    s.p.mouseMove(55, 55);
    s.p.mouseDown(55, 55);
    // Pressed inside and moved out, the button fires dragOut. Back in at (52,52) it fires
    // dragOver, and out again it fires dragOut once more. Releasing at (90,90) fires
    // releaseOutside and returns the button to Up.
    s.p.mouseMove(90, 90);
    s.p.mouseMove(52, 52);
    s.p.mouseMove(90, 90);
    s.p.mouseUp(90, 90);
    EXPECT_EQ(s.button->state(), ButtonState::Up);
    std::vector<std::string> actions;
    for (const auto& l : s.log)
        if (l.rfind("A:", 0) == 0) actions.push_back(l);
    EXPECT_EQ(actions, (std::vector<std::string>{"A:_root:dragOut", "A:_root:dragOver",
                                                 "A:_root:dragOut", "A:_root:releaseOutside"}));
}

TEST(Buttons, HitAreaIsTheShapeNotItsBox) {
    // A triangle hit area: the box's far corner is outside it.
    DefineShape tri = rectShape(4, 0, 0, 20, 20, {9, 9, 9});
    // The edges run from (0,0) to (400,0), then to (0,400), then back to the start. That is a
    // triangle of pixels (0,0), (20,0) and (0,20). Point (3,3) is inside because 3+3 < 20. Point
    // (18,18) is inside the 20x20 box but outside the triangle, because 36 > 20.
    tri.shape.records = {tri.shape.records[0], StraightEdgeRecord{400, 0},
                         StraightEdgeRecord{-400, 400}, StraightEdgeRecord{0, -400}};
    DefineButton b;
    b.id = 20;
    b.version = 2;
    b.records = {record(4, true, true, true, true)};
    auto file = movie({tri, b}, {{place(1, 20)}});
    Player p;
    p.load(file);
    p.advanceFrame();
    p.mouseMove(3, 3);
    EXPECT_NE(p.mouseTarget(), nullptr);
    p.mouseMove(18, 18);
    EXPECT_EQ(p.mouseTarget(), nullptr);
}

TEST(Buttons, KeyPressConditionsRunOnTheirKey) {
    // The key sits in the condition word shifted left by one. The test expects code 1 to match
    // keyDown with key code 37, and 'a' to match the typed character.
    const uint16_t keyA = uint16_t('a' << 1), keyLeft = uint16_t(1 << 1);
    ButtonStage s(buttonMovie({on(keyA, "a"), on(keyLeft, "left")}));
    s.p.keyDown(65, U'a');
    s.p.keyDown(37, 0);
    s.p.keyDown(66, U'b');
    // The whole log is compared, so 'b' must run nothing, and key presses must add no handler
    // entries.
    EXPECT_EQ(s.log, (std::vector<std::string>{"A:_root:a", "A:_root:left"}));
}

TEST(Buttons, InvisibleOrDisabledButtonsTakeNoMouse) {
    ButtonStage s(buttonMovie({on(C::IdleToOverUp, "over")}));
    s.button->setVisible(false);
    s.p.mouseMove(55, 55);
    EXPECT_EQ(s.p.mouseTarget(), nullptr);
    s.button->setVisible(true);
    s.button->setEnabled(false);
    // The move goes to a new point, so a disabled button really gets a fresh hit test rather than
    // a repeat of the one before.
    s.p.mouseMove(56, 56);
    EXPECT_EQ(s.p.mouseTarget(), nullptr);
    EXPECT_TRUE(s.reactions().empty());
}

class MouseClips final : public ScriptEngine {
public:
    explicit MouseClips(std::vector<std::string>& log) : log_(log) {}
    void runActions(DisplayObject&, std::span<const uint8_t>, ActionOrigin) override {}
    void callHandler(DisplayObject& t, std::string_view name) override {
        // rfind(prefix, 0) is 0 only when the name starts with prefix. So only names that start
        // with neither onEnter nor onLoad are logged.
        if (name.rfind("onEnter", 0) && name.rfind("onLoad", 0)) log_.push_back(t.name() + ":" + std::string(name));
    }
    // Only the clip named "hot" reports that it handles the mouse. This is what makes it act like
    // a button.
    bool handlesMouse(const DisplayObject& o) const override { return o.name() == "hot"; }

private:
    std::vector<std::string>& log_;
};

TEST(MouseClips, ClipsWithHandlersActLikeButtonsAndShowTheirStateFrames) {
    PlaceObject hot = place(1, 10, 20, 20);
    hot.name = "hot";
    auto file = movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0}),
                       sprite(10, {{FrameLabel{"_up", false}, place(1, 1)},
                                   {FrameLabel{"_over", false}},
                                   {FrameLabel{"_down", false}}})},
                      {{hot}});
    std::vector<std::string> log;
    Player p;
    p.setScriptEngine(std::make_unique<MouseClips>(log));
    p.load(file);
    p.advanceFrame();
    MovieClip* clip = p.root()->childAtDepth(1)->asMovieClip();
    p.mouseMove(25, 25);
    // The clip at (20,20) with a 10x10 shape covers 20..30, so (25,25) rolls over it. That sends
    // it to the _over frame, frame 2, and pressing sends it to _down, frame 3.
    EXPECT_EQ(clip->currentFrame(), 2);
    p.mouseDown(25, 25);
    EXPECT_EQ(clip->currentFrame(), 3);
    p.mouseUp(25, 25);
    EXPECT_EQ(clip->currentFrame(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "hot:onMouseMove", ":onMouseMove", "hot:onRollOver", "hot:onMouseDown",
                       ":onMouseDown", "hot:onPress", "hot:onMouseUp", ":onMouseUp", "hot:onRelease"}));
}

TEST(Dragging, FollowsTheMouseInsideItsConstraintAndFindsTheDropTarget) {
    PlaceObject target = place(1, 10, 100, 100);
    target.name = "target";
    PlaceObject piece = place(2, 10, 10, 10);
    piece.name = "piece";
    Player p;
    p.load(movie({rectShape(1, 0, 0, 20, 20, {255, 0, 0}), sprite(10, {{place(1, 1)}})},
                 {{target, piece}}));
    p.advanceFrame();
    DisplayObject* dragged = p.root()->childByName("piece", true);
    p.mouseMove(15, 15);
    p.startDrag(*dragged, false, nullptr);
    p.mouseMove(45, 25);
    // The grab at (15,15) on a piece at (10,10) keeps a (5,5) offset. So the mouse at (45,25) puts
    // the piece at (40,20).
    EXPECT_DOUBLE_EQ(dragged->x(), 40) << "keeps the offset it was grabbed at";
    EXPECT_DOUBLE_EQ(dragged->y(), 20);
    EXPECT_EQ(p.dropTarget(dragged), nullptr);
    p.mouseMove(105, 105);
    // At (105,105) the piece overlaps the target's 100..120 square.
    ASSERT_NE(p.dropTarget(dragged), nullptr);
    EXPECT_EQ(p.dropTarget(dragged)->name(), "target");
    Bounds box{0, 0, 50, 50, true};
    p.startDrag(*dragged, true, &box);
    // Locked to the centre, the mouse's x of 105 is held back to the box's limit of 50.
    EXPECT_DOUBLE_EQ(dragged->x(), 50) << "centred on the mouse, held in the box";
    p.stopDrag();
    p.mouseMove(5, 5);
    // After stopDrag, moving the mouse no longer moves the piece.
    EXPECT_DOUBLE_EQ(dragged->x(), 50);
    EXPECT_EQ(p.draggedObject(), nullptr);
}

} // namespace
} // namespace yx::player::testing
