// yxswf run on movies made to crash, freeze or flood the program: each ends with a warning
// on standard error and exit status 0 (or a clear error), within a time set by the limit.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "Assembler.h"
#include "Fixtures.h"

namespace yx::player::testing {
namespace {

using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;

DoAction code(const Asm& a) { return DoAction{a.finish()}; }

void getVar(Asm& a, const char* name) { a.push(name).op(Op::GetVariable); }

// for (i = 0; i < count; i++) body(a)
void loop(Asm& a, int count, const std::function<void(Asm&)>& body) {
    a.push({"i", 0}).op(Op::SetVariable);
    a.label("loop");
    body(a);
    a.push("i");
    getVar(a, "i");
    a.op(Op::Increment).op(Op::SetVariable);
    getVar(a, "i");
    a.push(count).op(Op::Less2).ifTrue("loop");
}

struct Attack {
    const char* name;
    std::function<void(Asm&)> script;    // frame 1; frame 2 traces "frame 2"
    std::vector<TagValue> definitions;
    const char* warning;                 // expected on standard error ("" for none)
    const char* output;                  // expected in the trace
};

class HostileMovie : public ::testing::TestWithParam<Attack> {};

TEST_P(HostileMovie, RunEndsWithAWarningAndStatusZero) {
    const Attack& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Asm a;
    c.script(a);
    const auto bytes = movie(c.definitions, {{code(a)}, {code(Asm().trace("frame 2"))}, {}});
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
    EXPECT_TRUE(out.contains(c.output)) << out.toStdString();
}

void selfArray(Asm& a) {
    a.push({"a", 0}).op(Op::InitArray).op(Op::SetVariable);
    getVar(a, "a");
    a.push(1);
    getVar(a, "a");
    a.push("push").op(Op::CallMethod).op(Op::Pop);
}

const char* kRecursion = "script stopped: 256 levels of recursion were exceeded in one action list.";

INSTANTIATE_TEST_SUITE_P(
    Attacks, HostileMovie,
    ::testing::Values(
        Attack{"trace_of_an_array_holding_itself",
               [](Asm& a) {
                   selfArray(a);
                   getVar(a, "a");
                   a.op(Op::Trace);
               },
               {}, kRecursion, ""},
        Attack{"an_array_nested_300000_levels_as_a_string",
               [](Asm& a) {
                   a.push({"d", 0}).op(Op::InitArray).op(Op::SetVariable);
                   loop(a, 300000, [](Asm& b) {
                       b.push("d");
                       getVar(b, "d");
                       b.push(1).op(Op::InitArray).op(Op::SetVariable);
                   });
                   getVar(a, "d");
                   a.op(Op::ToString).op(Op::Trace);
               },
               {}, kRecursion, ""},
        Attack{"an_xml_tree_nested_300000_levels_as_a_string",
               [](Asm& a) {
                   auto node = [](Asm& b, const char* name) {
                       b.push(name).push({"a", 1, 2, "XMLNode"}).op(Op::NewObject).op(Op::SetVariable);
                   };
                   node(a, "x");
                   loop(a, 300000, [node](Asm& b) {
                       node(b, "p");
                       getVar(b, "x");
                       b.push(1);
                       getVar(b, "p");
                       b.push("appendChild").op(Op::CallMethod).op(Op::Pop);
                       b.push("x");
                       getVar(b, "p");
                       b.op(Op::SetVariable);
                   });
                   a.push(0);
                   getVar(a, "x");
                   a.push("toString").op(Op::CallMethod).push("length").op(Op::GetMember).op(Op::Trace);
               },
               {}, "", "2100005\nframe 2"},
        Attack{"a_builtin_toString_resolving_to_itself_compared",
               [](Asm& a) {
                   a.push({"o", 0}).op(Op::InitObject).op(Op::SetVariable);
                   for (const char* member : {"toString", "valueOf"}) {
                       getVar(a, "o");
                       a.push(member);
                       getVar(a, "String");
                       a.push("prototype").op(Op::GetMember).push("toString").op(Op::GetMember);
                       a.op(Op::SetMember);
                   }
                   getVar(a, "o");
                   a.push("x").op(Op::Equals2).op(Op::Trace);
               },
               {}, kRecursion, ""},
        // The movie's ScriptLimits sets one second: the run ends about then.
        Attack{"a_frame_script_that_never_ends",
               [](Asm& a) { a.label("top").jump("top"); },
               {ScriptLimits{256, 1}},
               "script stopped: A script in this movie is causing Flash Player to run slowly.",
               "frame 2"},
        Attack{"a_string_doubled_in_a_loop",
               [](Asm& a) {
                   a.push({"s", "x"}).op(Op::SetVariable);
                   a.label("top");
                   a.push("s");
                   getVar(a, "s");
                   getVar(a, "s");
                   a.op(Op::Add2).op(Op::SetVariable).jump("top");
               },
               {}, "The movie was stopped: it uses more memory for strings than a movie may.",
               ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A compressed movie declaring a body of gigabytes is refused before anything is inflated.
TEST(HostileMovieFile, ACompressedMovieDeclaringTooMuchIsAClearError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray body = QByteArray(1024, '\0');
    QByteArray file = "CWS\x0a";
    const quint32 length = 0xF0000000u;
    for (int i = 0; i < 4; ++i) file += char((length >> (8 * i)) & 0xFF);
    file += qCompress(body, 9).mid(4);
    const QString path = dir.filePath("big.swf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    QProcess p;
    p.start(YXSWF_PATH, {"run", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains("exceeds the limit")) << err.toStdString();
}

} // namespace
} // namespace yx::player::testing
