// The control plays each movie in the machine its FileAttributes names: an ActionScript 3
// movie whose document class stops the timeline on its second frame holds there, while
// the same frames without the machine play on to the end.
#include "platform/ShockwaveFlash.h"

#include "AbcBuilder.h"
#include "UiTestKit.h"
#include "SwfWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using uitest::waitFor;
using namespace yx::format;
using yx::avm2::test::AbcBuilder;
using yx::avm2::test::CodeBuilder;

namespace {

enum Op : uint8_t {
    getlocal0 = 0xD0, pushscope = 0x30, constructsuper = 0x49, pushbyte = 0x24, getproperty = 0x66,
    callpropvoid = 0x4F, returnvoid = 0x47, getscopeobject = 0x65, getlex = 0x60, newclass = 0x58,
    initproperty = 0x68, popscope = 0x1D,
};

// class Main extends flash.display.MovieClip {
//     function Main() { addFrameScript(1, halt); }
//     function halt() { stop(); }
// }
std::vector<uint8_t> documentClassAbc() {
    AbcBuilder b;
    uint32_t display = b.ns(0x16, "flash.display");
    uint32_t clipName = b.qname(display, "MovieClip");
    uint32_t mainName = b.publicName("Main");
    uint32_t haltName = b.publicName("halt");
    uint32_t stopName = b.publicName("stop");
    uint32_t addFrameScript = b.publicName("addFrameScript");

    uint32_t iinit = b.method(0);
    CodeBuilder ic;
    ic.op(getlocal0).op(pushscope).op(getlocal0).op(constructsuper, 0);
    ic.op(getlocal0).op(pushbyte).u8(1).op(getlocal0).op(getproperty, haltName).op(callpropvoid, addFrameScript, 2);
    ic.op(returnvoid);
    b.body(iinit, 4, 1, 1, 2, ic);

    uint32_t halt = b.method(0);
    CodeBuilder hc;
    hc.op(getlocal0).op(pushscope).op(getlocal0).op(callpropvoid, stopName, 0).op(returnvoid);
    b.body(halt, 2, 1, 1, 2, hc);

    uint32_t cinit = b.method(0);
    CodeBuilder cc;
    cc.op(returnvoid);
    b.body(cinit, 1, 1, 1, 2, cc);

    b.addClass(mainName, clipName, 0x01, iinit, cinit, {{haltName, 1, 0, halt}});

    uint32_t init = b.method(0);
    CodeBuilder sc;
    sc.op(getlocal0).op(pushscope).op(getscopeobject, 0).op(getlex, clipName).op(pushscope);
    sc.op(getlex, clipName).op(newclass, 0).op(popscope).op(initproperty, mainName).op(returnvoid);
    b.body(init, 3, 1, 1, 3, sc);
    b.script(init, {{mainName, 4, 1, 0}});
    return b.bytes();
}

enum class Attributes { None, ActionScript3, ActionScript1 };

struct Case {
    const char* name;
    uint8_t version;
    Attributes attributes;
    int heldFrame; // FrameNum once play stops: 1 when the document class ran, 3 (the end) when not
};

std::vector<uint8_t> movie(const Case& c) {
    yx::testing::SwfWriter w(c.version, {0, 2000, 0, 2000}, 60);
    if (c.attributes != Attributes::None) {
        FileAttributes fa;
        fa.actionScript3 = c.attributes == Attributes::ActionScript3;
        w.tag(fa);
    }
    DoAbc abc;
    abc.name = "main";
    abc.abc = documentClassAbc();
    w.tag(abc);
    SymbolClass links;
    links.symbols.push_back({0, "Main"});
    w.tag(links);
    w.showFrame().showFrame().showFrame();
    return w.bytes();
}

class ScriptMachine : public testing::TestWithParam<Case> {};

TEST_P(ScriptMachine, TheMovieRunsInTheMachineItNames) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("m.swf");
    const std::vector<uint8_t> bytes = movie(c);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    f.close();

    TShockwaveFlash flash;
    flash.SetMovie(path);
    ASSERT_TRUE(waitFor([&] { return flash.ReadyState() == 4 && !flash.IsPlaying(); }));
    EXPECT_EQ(flash.FrameNum(), c.heldFrame);
    EXPECT_EQ(flash.TotalFrames(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Movies, ScriptMachine,
    testing::Values(Case{"FlagSet", 10, Attributes::ActionScript3, 1},
                    // Flash Player honours the flag in files of any version.
                    Case{"FlagSetInVersion8", 8, Attributes::ActionScript3, 1},
                    // Early ActionScript 3 files carry bytecode without FileAttributes.
                    Case{"BytecodeWithoutAttributes", 9, Attributes::None, 1},
                    // The flag off: the bytecode is not run and the timeline plays to its end.
                    Case{"FlagClear", 10, Attributes::ActionScript1, 3}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
