// yxswf's command line by GNU conventions: help and version on standard output with status 0;
// a usage error says so on standard error, prints nothing on standard output, and exits with 2.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "Fixtures.h"

namespace yx::player::testing {
namespace {

struct Result {
    int status = -1;
    QString out, err;
};

Result yxswfIn(const QString& folder, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(YXSWF_PATH, args);
    Result r;
    if (!p.waitForFinished(120000)) return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

struct UsageCase {
    const char* name;
    QStringList args;
    int status;
    const char* says; // on standard output for status 0, on standard error otherwise
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, AnswersOnTheRightStreamWithTheRightStatus) {
    const UsageCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Result r = yxswfIn(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << r.out.toStdString() << r.err.toStdString();
    if (c.status == 0) {
        EXPECT_TRUE(r.out.contains(QLatin1String(c.says))) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    } else {
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliUsage,
    ::testing::Values(
        UsageCase{"help", {"--help"}, 0, "usage: yxswf COMMAND"},
        UsageCase{"help_short", {"-h"}, 0, "usage: yxswf COMMAND"},
        UsageCase{"version", {"--version"}, 0, "yxswf "},
        UsageCase{"info_help", {"info", "--help"}, 0, "usage: yxswf info"},
        UsageCase{"run_help", {"run", "--help"}, 0, "usage: yxswf run"},
        UsageCase{"render_help", {"render", "-h"}, 0, "usage: yxswf render"},
        UsageCase{"check_help", {"check", "--help"}, 0, "usage: yxswf check"},
        UsageCase{"no_command", {}, 2, "usage: yxswf"},
        UsageCase{"unknown_command", {"frobnicate"}, 2, "unknown command 'frobnicate'"},
        UsageCase{"info_no_file", {"info"}, 2, "no file given"},
        UsageCase{"info_unknown_option", {"info", "--bogus", "m.swf"}, 2, "unknown option '--bogus'"},
        UsageCase{"run_no_file", {"run"}, 2, "usage: yxswf run"},
        UsageCase{"run_unknown_option", {"run", "m.swf", "--bogus"}, 2, "unknown option '--bogus'"},
        UsageCase{"run_frames_not_a_number", {"run", "m.swf", "--frames", "ten"}, 2,
                  "--frames needs a number"},
        UsageCase{"run_frames_trailing", {"run", "m.swf", "--frames", "5x"}, 2,
                  "--frames needs a number"},
        UsageCase{"run_frames_missing", {"run", "m.swf", "--frames"}, 2, "--frames needs a number"},
        UsageCase{"run_step_unknown", {"run", "m.swf", "--step", "beat"}, 2, "--step is frame or tick"},
        UsageCase{"run_two_movies", {"run", "a.swf", "b.swf"}, 2, "one movie at a time"},
        UsageCase{"render_no_file", {"render"}, 2, "usage: yxswf render"},
        UsageCase{"render_out_missing", {"render", "m.swf", "--out"}, 2, "--out needs a path"},
        UsageCase{"check_no_case", {"check"}, 2, "usage: yxswf check"},
        UsageCase{"check_unknown_option", {"check", "--bogus", "x"}, 2, "unknown option '--bogus'"},
        UsageCase{"check_images_missing", {"check", "x", "--images"}, 2, "--images needs a folder"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// "--" ends the options: a movie whose name starts with "-" can still be inspected.
TEST(CliUsageFiles, DoubleDashTakesTheRestAsFileNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<uint8_t> swf = movie({rectShape(1, 0, 0, 10, 10, {255, 0, 0})}, {{place(1, 1)}});
    QFile f(dir.filePath("-odd.swf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(swf.data()), qsizetype(swf.size()));
    f.close();

    const Result taken = yxswfIn(dir.path(), {"info", "--", "-odd.swf"});
    EXPECT_EQ(taken.status, 0) << taken.err.toStdString();
    EXPECT_TRUE(taken.out.contains("1 file(s), 0 malformed")) << taken.out.toStdString();

    const Result option = yxswfIn(dir.path(), {"info", "-odd.swf"});
    EXPECT_EQ(option.status, 2);
    EXPECT_TRUE(option.err.contains("unknown option '-odd.swf'")) << option.err.toStdString();
}

} // namespace
} // namespace yx::player::testing
