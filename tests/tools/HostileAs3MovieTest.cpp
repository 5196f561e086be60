// yxswf run on ActionScript 3 movies made to crash, freeze or flood the program: each ends
// with Flash Player's error in the trace or a warning on standard error, and exit status 0,
// within a time set by the limit.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "AbcBuilder.h"
#include "Fixtures.h"

namespace yx::player::testing {
namespace {

using yx::avm2::test::AbcBuilder;
using yx::avm2::test::CodeBuilder;

namespace op {
enum : uint8_t {
    label = 0x09, jump = 0x10, iflt = 0x15, pushbyte = 0x24, pushstring = 0x2C, pushint = 0x2D,
    pushscope = 0x30, callpropvoid = 0x4F, returnvoid = 0x47, newarray = 0x56,
    findpropstrict = 0x5D, getlocal = 0x62, setlocal = 0x63, convert_i = 0x73,
    increment = 0x91, add = 0xA0, getlocal0 = 0xD0, getlocal1 = 0xD1, setlocal1 = 0xD5,
};
}

using Emit = std::function<void(AbcBuilder&, CodeBuilder&)>;

DoAbc script(const Emit& body) {
    AbcBuilder b;
    CodeBuilder c;
    c.op(op::getlocal0).op(op::pushscope);
    body(b, c);
    c.op(op::returnvoid);
    DoAbc t;
    t.abc = AbcBuilder::scriptOnly(b, c, 8, 4);
    return t;
}

void trace(AbcBuilder& b, CodeBuilder& c, const Emit& value) {
    const uint32_t name = b.publicName("trace");
    c.op(op::findpropstrict, name);
    value(b, c);
    c.op(op::callpropvoid, name, 1);
}

// for (;;) body
void loopForever(CodeBuilder& c, const std::function<void()>& body) {
    const size_t top = c.size();
    c.op(op::label);
    body();
    c.branch(op::jump, top);
}

struct Attack {
    const char* name;
    Emit frame1; // frame 2 traces "frame 2"
    std::vector<TagValue> definitions;
    const char* warning; // expected on standard error ("" for none)
    const char* output;  // expected in the trace
    bool goesOn = true;  // frame 2 still runs
};

class HostileAs3Movie : public ::testing::TestWithParam<Attack> {};

TEST_P(HostileAs3Movie, RunEndsWithAWarningAndStatusZero) {
    const Attack& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<TagValue> defs = c.definitions;
    FileAttributes attributes;
    attributes.actionScript3 = true;
    defs.insert(defs.begin(), attributes);
    const Emit frame2 = [](AbcBuilder& b, CodeBuilder& k) {
        trace(b, k, [](AbcBuilder& bb, CodeBuilder& kk) { kk.op(op::pushstring, bb.string("frame 2")); });
    };
    const auto bytes = movie(defs, {{script(c.frame1)}, {script(frame2)}, {}});
    const QString path = dir.filePath("m.swf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    f.close();

    QProcess p;
    p.start(YXSWF_PATH, {"run", path, "--frames", "2"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    if (*c.warning) {
        EXPECT_TRUE(err.contains(QString("warning: ") + c.warning)) << err.toStdString();
    } else {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    EXPECT_TRUE(out.contains(c.output)) << out.left(2000).toStdString();
    EXPECT_EQ(out.contains("frame 2"), c.goesOn) << out.left(2000).toStdString();
}

void selfArray(AbcBuilder& b, CodeBuilder& c) {
    c.op(op::newarray, 0).op(op::setlocal1).op(op::getlocal1).op(op::getlocal1);
    c.op(op::callpropvoid, b.publicName("push"), 1);
}

void nestedArray(AbcBuilder& b, CodeBuilder& c) {
    c.op(op::newarray, 0).op(op::setlocal1).op(op::pushbyte).u8(0).op(op::setlocal, 2);
    const size_t top = c.size();
    c.op(op::label).op(op::getlocal1).op(op::newarray, 1).op(op::setlocal1);
    c.op(op::getlocal, 2).op(op::increment).op(op::convert_i).op(op::setlocal, 2);
    c.op(op::getlocal, 2).op(op::pushint, b.intConst(300000)).branch(op::iflt, top);
}

void traceLocal1(AbcBuilder& b, CodeBuilder& c) {
    trace(b, c, [](AbcBuilder&, CodeBuilder& k) { k.op(op::getlocal1); });
}

// s = "0123456789"; for (;;) s = s + piece (s itself when piece is empty)
Emit growString(std::string piece) {
    return [piece](AbcBuilder& b, CodeBuilder& c) {
        c.op(op::pushstring, b.string("0123456789")).op(op::setlocal1);
        loopForever(c, [&] {
            c.op(op::getlocal1);
            if (piece.empty()) c.op(op::getlocal1);
            else c.op(op::pushstring, b.string(piece));
            c.op(op::add).op(op::setlocal1);
        });
    };
}

constexpr const char* kOverflow = "StackOverflowError: Error #1023: Stack overflow occurred.";

INSTANTIATE_TEST_SUITE_P(
    Attacks, HostileAs3Movie,
    ::testing::Values(
        Attack{"trace_of_an_array_holding_itself",
               [](AbcBuilder& b, CodeBuilder& c) {
                   selfArray(b, c);
                   traceLocal1(b, c);
               },
               {}, "", kOverflow},
        Attack{"an_array_nested_300000_levels_as_a_string",
               [](AbcBuilder& b, CodeBuilder& c) {
                   nestedArray(b, c);
                   traceLocal1(b, c);
               },
               {}, "", kOverflow},
        // The movie's ScriptLimits sets one second: the run ends about then, and goes on.
        Attack{"a_frame_script_that_never_ends",
               [](AbcBuilder&, CodeBuilder& c) { loopForever(c, [] {}); },
               {ScriptLimits{256, 1}},
               "script stopped: A script in this movie is causing Flash Player to run slowly.",
               "ScriptTimeoutError: Error #1502"},
        Attack{"a_string_doubled_in_a_loop", growString(""), {}, "",
               "MemoryError: Error #1000: The system is out of memory."},
        Attack{"a_string_concatenated_forever", growString(std::string(4000, 'x')), {},
               "The movie was stopped: it uses more memory for strings than a movie may.", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace yx::player::testing
