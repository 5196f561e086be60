// Movies from the SWF writer played by the real player with the AVM1 engine plugged in:
// scripts see the player's timelines, objects and input, and the player survives scripts.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "Fixtures.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/player/Button.h"
#include "engine/player/EditText.h"

namespace yx::avm1::bridge {
namespace {

using namespace yx::format;
using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;
using yx::avm1::testing::PushItem;
using yx::player::testing::button;
using yx::player::testing::movie;
using yx::player::testing::place;
using yx::player::testing::rectShape;
using yx::player::testing::sprite;
using yx::player::testing::TraceLog;

DoAction code(const Asm& a) { return DoAction{a.finish()}; }
DoAction traceAction(const std::string& text) { return code(Asm().trace(text)); }

struct Stage {
    std::vector<std::string> traces;
    player::Player p;
    explicit Stage(std::vector<uint8_t> file) {
        p.backends().setLog(std::make_unique<TraceLog>(traces));
        p.setScriptEngine(makeAvm1Engine(p));
        p.load(std::move(file));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) p.advanceFrame();
    }
    Vm* vm() { return static_cast<Avm1Engine*>(p.scriptEngine())->vm(); }
};

TEST(Bridge, FrameScriptsTraceOnTheirFrame) {
    Stage s(movie({}, {{traceAction("one")}, {traceAction("two")}, {}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"one"}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"one", "two"}));
}

TEST(Bridge, ThisIsTheTimelineTheScriptRunsOn) {
    // The sprite's frame script traces its own path; the root's traces _level0.
    PlaceObject pc = place(1, 2);
    pc.name = "kid";
    Asm self;
    self.push("this").op(Op::GetVariable).op(Op::Trace);
    Stage s(movie({sprite(2, {{code(self)}})}, {{pc, code(self)}}));
    s.frames(1);
    ASSERT_EQ(s.traces.size(), 2u);
    EXPECT_EQ(s.traces[0], "_level0.kid");
    EXPECT_EQ(s.traces[1], "_level0");
}

TEST(Bridge, StopInAFrameScriptHoldsTheRoot) {
    Stage s(movie({}, {{code(Asm().op(Op::Stop))}, {traceAction("never")}, {}}));
    s.frames(5);
    EXPECT_FALSE(s.p.isPlaying());
    EXPECT_EQ(s.p.currentFrame(), 0);
    EXPECT_FALSE(s.p.reachedEnd());
    EXPECT_TRUE(s.traces.empty());
}

TEST(Bridge, GotoByLabelAndByNumber) {
    // Frame 1 jumps to label "L" (frame 3) and plays; frame 4 goes back to frame 2 and stops.
    Asm toLabel;
    toLabel.gotoLabel("L").op(Op::Play);
    Asm back;
    back.push(2).gotoFrame2(false);
    Stage s(movie({}, {{code(toLabel)},
                       {traceAction("two")},
                       {FrameLabel{"L"}, traceAction("three")},
                       {traceAction("four"), code(back)},
                       {traceAction("five")}}));
    s.frames(6);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"three", "four", "two"}));
    EXPECT_EQ(s.p.currentFrame(), 1);
    EXPECT_FALSE(s.p.isPlaying());
}

TEST(Bridge, ButtonReleaseActionRunsOnTheButtonsTimeline) {
    namespace C = format::ButtonCondition;
    DefineButton b = button(20, 1);
    Asm release;
    release.push("this").op(Op::GetVariable).op(Op::Trace);
    b.actions = {ButtonAction{C::OverDownToOverUp, release.finish()}};
    PlaceObject pb = place(1, 20, 50, 50);
    pb.name = "btn";
    Stage s(movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0}), b},
                  {{pb, code(Asm().op(Op::Stop))}}));
    s.frames(1);
    s.p.mouseMove(55, 55);
    s.p.mouseDown(55, 55);
    EXPECT_TRUE(s.traces.empty());
    s.p.mouseUp(55, 55);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"_level0"}));
}

TEST(Bridge, OnEnterFrameRunsEveryFrame) {
    Asm a;
    a.push("this").op(Op::GetVariable).push("onEnterFrame");
    a.defineFunction("", {}, [](Asm& f) { f.trace("tick"); });
    a.op(Op::SetMember).op(Op::Stop);
    Stage s(movie({}, {{code(a)}, {}}));
    s.frames(1);
    EXPECT_TRUE(s.traces.empty());
    s.frames(3);
    EXPECT_EQ(s.traces, (std::vector<std::string>(3, "tick")));
}

TEST(Bridge, ClipsMadeByScriptJoinTheDisplayList) {
    // createEmptyMovieClip("made", 5) and attachMovie("sym", "att", 7) on the root.
    Asm a;
    a.push({5, "made", 2, "_root"}).op(Op::GetVariable).push("createEmptyMovieClip");
    a.op(Op::CallMethod).op(Op::Pop);
    a.push({7, "att", "sym", 3, "_root"}).op(Op::GetVariable).push("attachMovie");
    a.op(Op::CallMethod).op(Op::Trace);
    a.op(Op::Stop);
    ExportAssets ex;
    ex.assets.push_back({2, "sym"});
    Stage s(movie({sprite(2, {{traceAction("attached frame")}}), ex}, {{code(a)}}));
    s.frames(1);
    auto* made = s.p.root()->childAtDepth(player::kScriptDepthBase + 5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "made");
    EXPECT_NE(made->asMovieClip(), nullptr);
    auto* att = s.p.root()->childAtDepth(player::kScriptDepthBase + 7);
    ASSERT_NE(att, nullptr);
    EXPECT_EQ(att->name(), "att");
    EXPECT_EQ(att->characterId(), 2);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"_level0.att", "attached frame"}));
}

TEST(Bridge, ReferencesToRemovedClipsAreSafe) {
    // Frame 1 makes a clip, keeps it in a variable and removes it; frame 2 reads it again
    // after the player freed the object.
    Asm make;
    make.push("keep").push({1, "tmp", 2, "_root"}).op(Op::GetVariable).push("createEmptyMovieClip");
    make.op(Op::CallMethod).op(Op::SetVariable);
    make.push({0, "keep"}).op(Op::GetVariable).push("removeMovieClip").op(Op::CallMethod).op(Op::Pop);
    Asm read;
    read.push("keep").op(Op::GetVariable).push("_name").op(Op::GetMember).op(Op::Trace);
    read.op(Op::Stop);
    Stage s(movie({}, {{code(make)}, {code(read)}}));
    s.frames(1);
    EXPECT_EQ(s.p.root()->childAtDepth(player::kScriptDepthBase + 1), nullptr);
    s.frames(1);
    ASSERT_EQ(s.traces.size(), 1u);
    EXPECT_NE(s.traces[0], "tmp");
}

TEST(Bridge, AnEndlessLoopIsStoppedAndThePlayerGoesOn) {
    Asm loop;
    loop.label("top").jump("top");
    Stage s(movie({}, {{traceAction("one")},
                       {code(loop), traceAction("same frame")},
                       {traceAction("next frame")},
                       {}}));
    s.frames(1);
    ASSERT_NE(s.vm(), nullptr);
    s.vm()->limits.maxActions = 100000; // the default stands for seconds of running
    s.frames(2);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"one", "same frame", "next frame"}));
}

// A text field definition; `variable` binds it, `text` is its initial text.
DefineEditText editText(uint16_t id, const std::string& variable, const std::string& text,
                        bool html = false) {
    DefineEditText e;
    e.id = id;
    e.bounds = {0, 2000, 0, 400};
    e.hasText = !text.empty();
    e.initialText = text;
    e.variableName = variable;
    e.html = html;
    return e;
}

PlaceObject placeNamed(int depth, uint16_t id, const std::string& name) {
    PlaceObject p = place(depth, id);
    p.name = name;
    return p;
}

// trace(<path>) for a dotted path of members starting at a variable.
Asm& traceMember(Asm& a, const std::string& object, const std::string& member) {
    return a.push(object).op(Op::GetVariable).push(member).op(Op::GetMember).op(Op::Trace);
}

Asm& setMember(Asm& a, const std::string& object, const std::string& member, PushItem value) {
    return a.push(object).op(Op::GetVariable).push({PushItem(member), value}).op(Op::SetMember);
}

player::EditText* fieldAt(player::Player& p, const std::string& name) {
    player::DisplayObject* o = p.root()->childByName(name, true);
    return o ? o->asEditText() : nullptr;
}

TEST(BridgeText, ScriptsReadAndSetTheFieldsText) {
    Asm a;
    traceMember(a, "tf", "text");
    traceMember(a, "tf", "length");
    traceMember(a, "tf", "variable");
    setMember(a, "tf", "text", "bye");
    traceMember(a, "tf", "text");
    // Plain fields show markup as typed; HTML fields show its text.
    setMember(a, "tf", "htmlText", "<b>x</b>");
    traceMember(a, "tf", "text");
    setMember(a, "tf", "html", true);
    setMember(a, "tf", "htmlText", "<b>bold</b> &amp; more");
    traceMember(a, "tf", "text");
    traceMember(a, "tf", "html");
    Stage s(movie({editText(1, "", "hello")}, {{placeNamed(1, 1, "tf"), code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"hello", "5", "null", "bye", "<b>x</b>",
                                                  "bold & more", "true"}));
    player::EditText* tf = fieldAt(s.p, "tf");
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(tf->text(), "bold & more");
    EXPECT_TRUE(tf->html());
}

TEST(BridgeText, BoundFieldsFollowTheirVariable) {
    // Frame 1: the variable starts with the field's text; setting either changes both.
    Asm one;
    one.push("v").op(Op::GetVariable).op(Op::Trace);
    traceMember(one, "tf", "variable");
    one.push({"v", "changed"}).op(Op::SetVariable);
    traceMember(one, "tf", "text");
    setMember(one, "tf", "text", "typed");
    one.push("v").op(Op::GetVariable).op(Op::Trace);
    one.push({"v", 42}).op(Op::SetVariable);
    // Frame 2: a number shows as its string once the frame has played.
    Stage s(movie({editText(1, "v", "init")}, {{placeNamed(1, 1, "tf"), code(one)}, {}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"init", "v", "changed", "typed"}));
    s.p.advanceTime(0);
    ASSERT_NE(fieldAt(s.p, "tf"), nullptr);
    EXPECT_EQ(fieldAt(s.p, "tf")->text(), "42");
}

TEST(BridgeText, VariablePathsAreRelativeToTheFieldsTimeline) {
    // Fields inside "kid" bound to a root variable by dotted and slash paths, to the
    // kid's own variable, and (by script) rebound; an empty field leaves absent variables alone.
    Asm root;
    root.push({"score", 7}).op(Op::SetVariable);
    root.push({"kid.own", "mine"}).op(Op::SetVariable);
    root.push("kid.d.text").op(Op::GetVariable).op(Op::Trace);
    root.push("kid.e.text").op(Op::GetVariable).op(Op::Trace);
    root.push("kid.f.text").op(Op::GetVariable).op(Op::Trace);
    root.push("kid.g.text").op(Op::GetVariable).op(Op::Trace);
    root.push("absent").op(Op::GetVariable).op(Op::TypeOf).op(Op::Trace);
    root.push({"kid.g.variable", "_root.score"}).op(Op::SetVariable);
    root.push("kid.g.text").op(Op::GetVariable).op(Op::Trace);
    Stage s(movie({editText(1, "_root.score", ""), editText(2, "/:score", ""),
                   editText(3, "own", ""), editText(4, "absent", ""),
                   sprite(5, {{placeNamed(1, 1, "d"), placeNamed(2, 2, "e"),
                               placeNamed(3, 3, "f"), placeNamed(4, 4, "g")}})},
                  {{placeNamed(1, 5, "kid"), code(root)}}));
    s.frames(1);
    EXPECT_EQ(s.traces,
              (std::vector<std::string>{"7", "7", "mine", "", "undefined", "7"}));
}

TEST(BridgeText, AFieldInsideAButtonFollowsTheButtonsTimeline) {
    // Clip "kid" holds a button whose states show a field bound to "label": the variable is
    // the kid's, and setting it through a path changes the field.
    DefineButton b = button(20, 1);
    Asm root;
    root.push("kid.label").op(Op::GetVariable).op(Op::Trace);
    root.push({"_level0.kid.label", "Working"}).op(Op::SetVariable);
    Stage s(movie({editText(1, "label", "Broken"), b, sprite(5, {{place(1, 20)}})},
                  {{placeNamed(1, 5, "kid"), code(root)}}));
    s.frames(1);
    s.p.advanceTime(0);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"Broken"}));
    auto* kid = dynamic_cast<player::MovieClip*>(s.p.root()->childByName("kid", true));
    ASSERT_NE(kid, nullptr);
    std::string shown;
    for (player::DisplayObject* button : kid->children())
        if (auto* bt = dynamic_cast<player::Button*>(button))
            for (const auto& [depth, f] : bt->stateChildren())
                if (auto* t = f->asEditText()) shown = t->text();
    EXPECT_EQ(shown, "Working");
}

TEST(BridgeText, TheMoviesMarkupIsBoldOnlyWhereItsTagsSay) {
    // The field's font is bold, yet its HTML text is bold only inside <b>.
    DefineFont font;
    font.id = 9;
    font.version = 2;
    font.name = "F";
    font.bold = true;
    DefineEditText e = editText(1, "", "a<b>b</b>", true);
    e.hasFont = true;
    e.fontId = 9;
    e.fontHeight = 240;
    Asm a;
    for (int i : {0, 1})
        a.push({i + 1, i, 2, "tf"}).op(Op::GetVariable).push("getTextFormat").op(Op::CallMethod)
            .push("bold").op(Op::GetMember).op(Op::Trace);
    Stage s(movie({font, e}, {{placeNamed(1, 1, "tf"), code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"false", "true"}));
}

TEST(BridgeText, TrailingSpacesCountInTheWidthByVersionAndAlignment) {
    // "a " in a left-, right- or centre-aligned field: the space counts up to SWF 7, and
    // from SWF 8 only when the text is not right-aligned or centred.
    struct Case {
        uint8_t version;
        uint8_t align; // 0 left, 1 right, 2 centre
        bool spaceCounts;
    };
    for (const Case c : {Case{7, 0, true}, Case{7, 1, true}, Case{8, 0, true},
                         Case{8, 1, false}, Case{8, 2, false}}) {
        Asm a;
        for (const char* text : {"a", "a "}) {
            setMember(a, "tf", "text", text);
            traceMember(a, "tf", "textWidth");
        }
        DefineEditText e = editText(1, "", "");
        e.hasLayout = true;
        e.align = c.align;
        Stage s(movie({e}, {{placeNamed(1, 1, "tf"), code(a)}}, 24, c.version));
        s.frames(1);
        ASSERT_EQ(s.traces.size(), 2u);
        EXPECT_EQ(s.traces[0] != s.traces[1], c.spaceCounts)
            << int(c.version) << " " << int(c.align);
    }
}

TEST(BridgeText, HtmlLeavesNewTextLeftAlignedByVersion) {
    // Centred fields: "plain" gets plain text, "set" HTML by script, "own" has HTML text of
    // its own, "empty" is an HTML field without text. Traces each new-text alignment.
    struct Case {
        uint8_t version;
        std::vector<std::string> aligns;
    };
    for (const Case& c : {Case{7, {"center", "left", "left", "left"}},
                          Case{8, {"center", "center", "center", "left"}}}) {
        auto centred = [](uint16_t id, const std::string& text, bool html) {
            DefineEditText e = editText(id, "", text, html);
            e.hasLayout = true;
            e.align = 2;
            return e;
        };
        Asm a;
        setMember(a, "plain", "text", "a");
        setMember(a, "set", "html", true);
        setMember(a, "set", "htmlText", "a<br>b");
        for (const char* name : {"plain", "set", "own", "empty"})
            a.push({0, name}).op(Op::GetVariable).push("getNewTextFormat").op(Op::CallMethod)
                .push("align").op(Op::GetMember).op(Op::Trace);
        Stage s(movie({centred(1, "", false), centred(2, "x", true), centred(3, "", true)},
                      {{placeNamed(1, 1, "plain"), placeNamed(2, 1, "set"),
                        placeNamed(3, 2, "own"), placeNamed(4, 3, "empty"), code(a)}},
                      24, c.version));
        s.frames(1);
        EXPECT_EQ(s.traces, c.aligns) << int(c.version);
    }
}

TEST(BridgeText, AWatchOnTextSeesNoOldValueAndChoosesTheText) {
    // tf.watch("text", function(p, o, n) { trace(typeof o); return n + "!"; })
    Asm a;
    a.defineFunction("w", {"p", "o", "n"}, [](Asm& b) {
        b.push("o").op(Op::GetVariable).op(Op::TypeOf).op(Op::Trace);
        b.push("n").op(Op::GetVariable).push("!").op(Op::Add2).op(Op::Return);
    });
    a.push("w").op(Op::GetVariable).push("text").push(2).push("tf").op(Op::GetVariable)
        .push("watch").op(Op::CallMethod).op(Op::Pop);
    setMember(a, "tf", "text", "hi");
    traceMember(a, "tf", "text");
    Stage s(movie({editText(1, "", "start")}, {{placeNamed(1, 1, "tf"), code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces, (std::vector<std::string>{"undefined", "hi!"}));
    ASSERT_NE(fieldAt(s.p, "tf"), nullptr);
    EXPECT_EQ(fieldAt(s.p, "tf")->text(), "hi!");
}

TEST(BridgeText, RebindingStartsFromTheDefinedTextAndObjectsDoNotPushChanges) {
    // tf (defined "Hello", bound to v) is typed over, then bound to the absent "foo": it
    // shows "Hello" again and foo takes it. Bound into a plain object, the field takes the
    // value once; later changes to the object stay there, while typing still writes back.
    Asm a;
    setMember(a, "tf", "text", "typed");
    setMember(a, "tf", "variable", "foo");
    a.push("foo").op(Op::GetVariable).op(Op::Trace);
    traceMember(a, "tf", "text");
    a.push("obj").push("theVar").push("first").push(1).op(Op::InitObject).op(Op::SetVariable);
    setMember(a, "tf", "variable", "obj.theVar");
    traceMember(a, "tf", "text");
    setMember(a, "obj", "theVar", "later");
    traceMember(a, "tf", "text");
    setMember(a, "tf", "text", "back");
    traceMember(a, "obj", "theVar");
    Stage s(movie({editText(1, "v", "Hello")}, {{placeNamed(1, 1, "tf"), code(a)}}));
    s.frames(1);
    EXPECT_EQ(s.traces,
              (std::vector<std::string>{"Hello", "Hello", "first", "first", "back"}));
}

} // namespace
} // namespace yx::avm1::bridge
