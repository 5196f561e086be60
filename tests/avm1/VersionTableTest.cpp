// Built-in members by SWF version: what a movie of each version finds through typeof,
// and that the one table of version marks names only members that exist.
#include "TestUtil.h"

#include "engine/avm1/VersionTable.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace yx::avm1;
using namespace yx::avm1::testing;

namespace {

// Pushes the value at a dotted path: the first part is a variable, the rest members.
void pushPath(Asm& a, const std::string& path) {
    std::stringstream parts(path);
    std::string part;
    bool first = true;
    while (std::getline(parts, part, '.')) {
        a.push(part).op(first ? Op::GetVariable : Op::GetMember);
        first = false;
    }
}

std::string typeOfAt(const std::string& path, int version) {
    Asm a;
    pushPath(a, path);
    a.op(Op::TypeOf).op(Op::Trace);
    std::string out = run(a, version);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

struct MemberCase {
    const char* path;
    const char* swf5;
    const char* swf6;
    const char* swf7;
    const char* swf8;
};

class MemberByVersion : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberByVersion, TypeOfMatchesTheVersion) {
    const MemberCase& c = GetParam();
    EXPECT_EQ(typeOfAt(c.path, 5), c.swf5) << c.path << " in SWF 5";
    EXPECT_EQ(typeOfAt(c.path, 6), c.swf6) << c.path << " in SWF 6";
    EXPECT_EQ(typeOfAt(c.path, 7), c.swf7) << c.path << " in SWF 7";
    EXPECT_EQ(typeOfAt(c.path, 8), c.swf8) << c.path << " in SWF 8";
}

constexpr const char* F = "function";
constexpr const char* U = "undefined";
constexpr const char* O = "object";

INSTANTIATE_TEST_SUITE_P(
    VersionTable, MemberByVersion,
    ::testing::Values(
        // Flash 5 members stay visible to every movie.
        MemberCase{"Key.isDown", F, F, F, F}, MemberCase{"Mouse.hide", F, F, F, F},
        MemberCase{"MovieClip.prototype.gotoAndStop", F, F, F, F},
        MemberCase{"MovieClip.prototype.getURL", F, F, F, F},
        MemberCase{"MovieClip.prototype.loadVariables", F, F, F, F},
        MemberCase{"Sound.prototype.setVolume", F, F, F, F}, MemberCase{"Object.prototype.toString", F, F, F, F},
        // Classes are never hidden, even the ones added later.
        MemberCase{"TextSnapshot", F, F, F, F}, MemberCase{"LoadVars", F, F, F, F},
        MemberCase{"System.capabilities", O, O, O, O}, MemberCase{"AsBroadcaster", F, F, F, F},
        MemberCase{"$version", "string", "string", "string", "string"},
        MemberCase{"getVersion", F, F, F, F},
        // Listener methods came with AsBroadcaster in Flash 6.
        MemberCase{"Key.addListener", U, F, F, F}, MemberCase{"Key._listeners", U, O, O, O},
        MemberCase{"Mouse.removeListener", U, F, F, F}, MemberCase{"Stage.broadcastMessage", U, F, F, F},
        MemberCase{"Selection.addListener", U, F, F, F},
        MemberCase{"Object.registerClass", U, F, F, F},
        MemberCase{"Object.prototype.hasOwnProperty", U, F, F, F},
        MemberCase{"Function.prototype.apply", U, F, F, F},
        MemberCase{"MovieClip.prototype.createEmptyMovieClip", U, F, F, F},
        MemberCase{"MovieClip.prototype.lineTo", U, F, F, F},
        MemberCase{"MovieClip.prototype.getDepth", U, F, F, F},
        MemberCase{"Sound.prototype.loadSound", U, F, F, F},
        MemberCase{"MovieClip.prototype.getNextHighestDepth", U, U, F, F},
        MemberCase{"MovieClip.prototype.getSWFVersion", F, F, F, F},
        MemberCase{"TextField.StyleSheet", U, U, F, F},
        MemberCase{"MovieClip.prototype.attachBitmap", U, U, U, F},
        MemberCase{"MovieClip.prototype.getRect", U, U, U, F}, MemberCase{"setTimeout", U, U, U, F},
        MemberCase{"flash", U, U, U, O}, MemberCase{"flash.geom.Matrix", U, U, U, F},
        // Player services: present for the version that brought them, answering "none here".
        MemberCase{"TextField.getFontList", U, F, F, F}, MemberCase{"Camera.get", U, F, F, F},
        MemberCase{"Microphone.names", U, O, O, O}, MemberCase{"System.exactSettings", U, U, "boolean", "boolean"},
        MemberCase{"PrintJob.prototype.start", U, U, F, F}, MemberCase{"Key.isAccessible", U, U, U, F},
        MemberCase{"System.IME.setEnabled", U, U, U, F}, MemberCase{"System.IME.KOREAN", U, U, U, "string"},
        MemberCase{"CustomActions", U, U, U, U}, MemberCase{"XMLSocket.prototype.connect", F, F, F, F},
        MemberCase{"System.capabilities.serverString", "string", "string", "string", "string"},
        MemberCase{"System.capabilities.hasPrinting", "boolean", "boolean", "boolean", "boolean"}),
    [](const auto& info) {
        std::string name = info.param.path;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(VersionTable, EveryRuleNamesAnInstalledMember) {
    StubHost host(8);
    EXPECT_EQ(applyVersionTable(host.vm()), std::vector<std::string>{});
}

// A hidden member is absent from for..in as well, and a SWF 5 movie may still define its
// own member of the same name.
TEST(VersionTable, HiddenMembersAreAbsentButMayBeShadowed) {
    Asm a;
    a.push("Key").op(Op::GetVariable).op(Op::Enumerate2);
    a.label("loop").op(Op::PushDuplicate).push(Null{}).op(Op::Equals2).ifTrue("done");
    a.op(Op::Trace).jump("loop");
    a.label("done").op(Op::Pop);
    a.push("Key").op(Op::GetVariable).push({"addListener", "mine"}).op(Op::SetMember);
    a.push("Key").op(Op::GetVariable).push("addListener").op(Op::GetMember).op(Op::Trace);
    // ASSetPropFlags(Key, null, 0, 1) shows every hidden member, but not ones of later versions.
    a.push({1, 0}).push(Null{}).push("Key").op(Op::GetVariable).push({4, "ASSetPropFlags"}).op(Op::CallFunction).op(Op::Pop);
    a.push("Key").op(Op::GetVariable).push("removeListener").op(Op::GetMember).op(Op::TypeOf).op(Op::Trace);
    EXPECT_EQ(run(a, 5), "mine\nundefined\n");
}

// Rectangle methods taking a Point or another Rectangle.
struct RectCase {
    const char* method;
    std::vector<double> arg; // a Point (2 numbers) or a Rectangle (4)
    const char* expected;    // what the call returns, then the rectangle, one per line
};

class RectangleMethods : public ::testing::TestWithParam<RectCase> {};

void newGeom(Asm& a, const char* cls, const std::vector<double>& args) {
    for (size_t i = args.size(); i-- > 0;) a.push(args[i]);
    a.push(static_cast<int>(args.size())).push("flash").op(Op::GetVariable).push("geom").op(Op::GetMember);
    a.push(cls).op(Op::NewMethod);
}

TEST_P(RectangleMethods, ResultAndRectangle) {
    const RectCase& c = GetParam();
    Asm a;
    a.push("r");
    newGeom(a, "Rectangle", {10, 20, 30, 40});
    a.op(Op::SetVariable);
    newGeom(a, c.arg.size() == 2 ? "Point" : "Rectangle", c.arg);
    a.push({1, "r"}).op(Op::GetVariable).push(c.method).op(Op::CallMethod).op(Op::Trace);
    a.push("r").op(Op::GetVariable).op(Op::Trace);
    EXPECT_EQ(run(a, 8), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Geom, RectangleMethods,
    ::testing::Values(
        RectCase{"containsRectangle", {10, 20, 30, 40}, "true\n(x=10, y=20, w=30, h=40)\n"},
        RectCase{"containsRectangle", {15, 25, 5, 5}, "true\n(x=10, y=20, w=30, h=40)\n"},
        RectCase{"containsRectangle", {15, 25, 30, 5}, "false\n(x=10, y=20, w=30, h=40)\n"},
        RectCase{"containsRectangle", {5, 25, 5, 5}, "false\n(x=10, y=20, w=30, h=40)\n"},
        RectCase{"offsetPoint", {1, -2}, "undefined\n(x=11, y=18, w=30, h=40)\n"},
        RectCase{"inflatePoint", {1, 2}, "undefined\n(x=9, y=18, w=32, h=44)\n"}));

// Which object owns a built-in member: the class, its prototype or each instance.
struct OwnerCase {
    const char* owner;
    const char* name;
    bool own;
};

class BuiltinOwner : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(BuiltinOwner, HasOwnPropertyAnswers) {
    Asm a;
    a.push({GetParam().name, 1});
    pushPath(a, GetParam().owner);
    a.push("hasOwnProperty").op(Op::CallMethod).op(Op::Trace);
    EXPECT_EQ(run(a, 8), GetParam().own ? "true\n" : "false\n");
}

INSTANTIATE_TEST_SUITE_P(
    VersionTable, BuiltinOwner,
    ::testing::Values(OwnerCase{"Color.prototype", "setRGB", true}, OwnerCase{"Color", "setRGB", false},
                      OwnerCase{"Number.prototype", "toString", true}, OwnerCase{"Number", "MAX_VALUE", true},
                      OwnerCase{"Number.prototype", "MAX_VALUE", false},
                      OwnerCase{"flash.geom.ColorTransform.prototype", "redMultiplier", true},
                      OwnerCase{"flash.geom.ColorTransform.prototype", "alphaOffset", true},
                      OwnerCase{"flash.geom.ColorTransform.prototype", "rgb", true},
                      OwnerCase{"System.capabilities", "version", true},
                      OwnerCase{"System.capabilities", "serverString", true},
                      OwnerCase{"flash.external.ExternalInterface", "available", true},
                      OwnerCase{"Key", "addListener", true}, OwnerCase{"Object.prototype", "addListener", false}));

// A ColorTransform keeps its numbers natively: the instance has no own copies, yet reads,
// writes and the constructor's defaults go through the prototype's accessors.
TEST(ColorTransformFields, LiveOnTheInstanceBehindPrototypeAccessors) {
    Asm a;
    a.push("ct");
    newGeom(a, "ColorTransform", {2, 1, 1, 1, 10});
    a.op(Op::SetVariable);
    a.push({"redMultiplier", 1, "ct"}).op(Op::GetVariable).push("hasOwnProperty").op(Op::CallMethod).op(Op::Trace);
    a.push("ct").op(Op::GetVariable).push("redMultiplier").op(Op::GetMember).op(Op::Trace);
    a.push("ct").op(Op::GetVariable).push("blueOffset").op(Op::GetMember).op(Op::Trace);
    a.push("ct").op(Op::GetVariable).push({"greenOffset", 255}).op(Op::SetMember);
    a.push("ct").op(Op::GetVariable).push("rgb").op(Op::GetMember).op(Op::Trace);
    a.push("ct").op(Op::GetVariable).op(Op::Trace);
    EXPECT_EQ(run(a, 8), "false\n2\n0\n720640\n(redMultiplier=2, greenMultiplier=1, blueMultiplier=1, "
                         "alphaMultiplier=1, redOffset=10, greenOffset=255, blueOffset=0, alphaOffset=0)\n");
}

} // namespace
