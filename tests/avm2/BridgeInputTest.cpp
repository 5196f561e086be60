// ActionScript 3 movies in the real player: a document class that draws a square and
// listens for the mouse gets mouseDown and click only when the press (and, for click, the
// release too) lands on what it drew.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "AbcBuilder.h"
#include "SwfWriter.h"
#include "engine/avm2/bridge/Avm2Engine.h"
#include "engine/player/Backends.h"
#include "engine/player/Player.h"

namespace {

using yx::avm2::test::AbcBuilder;
using yx::avm2::test::CodeBuilder;

enum Op : uint8_t {
    getlocal0 = 0xD0, getlocal1 = 0xD1, pushscope = 0x30, constructsuper = 0x49, pushbyte = 0x24,
    pushint = 0x2D, pushstring = 0x2C, getproperty = 0x66, callpropvoid = 0x4F, returnvoid = 0x47,
    getscopeobject = 0x65, getlex = 0x60, newclass = 0x58, initproperty = 0x68, popscope = 0x1D,
    findpropstrict = 0x5D,
};

// class Main extends MovieClip {
//     function Main() {
//         graphics.beginFill(0xFF0000); graphics.drawRect(0, 0, 100, 100);
//         addEventListener("mouseDown", report); addEventListener("click", report);
//     }
//     function report(e) { trace(e.type); }
// }
std::vector<uint8_t> mainAbc() {
    AbcBuilder b;
    uint32_t clipName = b.qname(b.ns(0x16, "flash.display"), "MovieClip");
    uint32_t mainName = b.publicName("Main");
    uint32_t report = b.publicName("report");
    uint32_t graphics = b.publicName("graphics");
    uint32_t beginFill = b.publicName("beginFill");
    uint32_t drawRect = b.publicName("drawRect");
    uint32_t listen = b.publicName("addEventListener");
    uint32_t trace = b.publicName("trace");
    uint32_t type = b.publicName("type");
    uint32_t red = b.intConst(0xFF0000);

    uint32_t iinit = b.method(0);
    CodeBuilder ic;
    ic.op(getlocal0).op(pushscope).op(getlocal0).op(constructsuper, 0);
    ic.op(getlocal0).op(getproperty, graphics).op(pushint, red).op(callpropvoid, beginFill, 1);
    ic.op(getlocal0).op(getproperty, graphics).op(pushbyte).u8(0).op(pushbyte).u8(0);
    ic.op(pushbyte).u8(100).op(pushbyte).u8(100).op(callpropvoid, drawRect, 4);
    for (const char* event : {"mouseDown", "click"}) {
        ic.op(getlocal0).op(pushstring, b.string(event)).op(getlocal0).op(getproperty, report);
        ic.op(callpropvoid, listen, 2);
    }
    ic.op(returnvoid);
    b.body(iinit, 6, 1, 1, 2, ic);

    uint32_t reportFn = b.method(1);
    CodeBuilder rc;
    rc.op(getlocal0).op(pushscope).op(findpropstrict, trace).op(getlocal1).op(getproperty, type);
    rc.op(callpropvoid, trace, 1).op(returnvoid);
    b.body(reportFn, 3, 2, 1, 2, rc);

    uint32_t cinit = b.method(0);
    CodeBuilder cc;
    cc.op(returnvoid);
    b.body(cinit, 1, 1, 1, 2, cc);
    b.addClass(mainName, clipName, 0x01, iinit, cinit, {{report, 1, 0, reportFn}});

    uint32_t init = b.method(0);
    CodeBuilder sc;
    sc.op(getlocal0).op(pushscope).op(getscopeobject, 0).op(getlex, clipName).op(pushscope);
    sc.op(getlex, clipName).op(newclass, 0).op(popscope).op(initproperty, mainName).op(returnvoid);
    b.body(init, 3, 1, 1, 3, sc);
    b.script(init, {{mainName, 4, 1, 0}});
    return b.bytes();
}

std::vector<uint8_t> movie() {
    yx::testing::SwfWriter w(10, {0, 4000, 0, 4000}, 30);
    yx::format::FileAttributes fa;
    fa.actionScript3 = true;
    w.tag(fa);
    yx::format::DoAbc abc;
    abc.abc = mainAbc();
    w.tag(abc);
    yx::format::SymbolClass links;
    links.symbols.push_back({0, "Main"});
    w.tag(links);
    w.showFrame();
    return w.bytes();
}

struct TraceLog final : yx::player::LogBackend {
    std::string* out;
    explicit TraceLog(std::string* o) : out(o) {}
    void trace(std::string_view line) override {
        out->append(line);
        out->push_back('\n');
    }
};

struct ClickCase {
    const char* name;
    double downX, downY, upX, upY;
    const char* trace;
};

class Avm2Mouse : public testing::TestWithParam<ClickCase> {};

TEST_P(Avm2Mouse, EventsReachWhatIsUnderThePointer) {
    const ClickCase& c = GetParam();
    std::string traced;
    yx::player::Player player;
    player.backends().setLog(std::make_unique<TraceLog>(&traced));
    player.setScriptEngineFactory(&yx::avm2::bridge::makeAvm2Engine);
    player.load(movie());
    player.advanceFrame();
    ASSERT_EQ(traced, "");
    player.mouseMove(c.downX, c.downY);
    player.mouseDown(c.downX, c.downY);
    player.mouseMove(c.upX, c.upY);
    player.mouseUp(c.upX, c.upY);
    EXPECT_EQ(traced, c.trace);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Avm2Mouse,
    testing::Values(ClickCase{"OnTheSquare", 50, 50, 50, 50, "mouseDown\nclick\n"},
                    ClickCase{"BesideIt", 150, 150, 150, 150, ""},
                    ClickCase{"ReleasedElsewhere", 50, 50, 150, 150, "mouseDown\n"},
                    ClickCase{"PressedElsewhere", 150, 150, 50, 50, ""}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

} // namespace
