// yxswf run, render and check as a user runs them: real movie files written by the test SWF
// writer into a temporary folder, the real program, its output and exit status.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "Fixtures.h"

namespace yx::player::testing {
namespace {

struct Outcome {
    int status = -1;
    QString out, err;
};

Outcome yxswf(const QStringList& args) {
    QProcess p;
    p.start(YXSWF_PATH, args);
    Outcome r;
    if (!p.waitForFinished(120000)) return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray bytes(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// Two frames: a red square at (0,0), then moved to (100,100). Stage 200x200, blue.
std::vector<uint8_t> squareMovie() {
    return movie({SetBackgroundColor{{0, 0, 255}}, rectShape(1, 0, 0, 50, 50, {255, 0, 0})},
                 {{place(1, 1)}, {moveTo(1, 100, 100)}});
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A case folder holding the square movie, an expected image rendered by yxswf itself
    // after `frames` steps, and the given case.toml.
    QString makeCase(const QString& name, const QString& toml, int frames = 2) {
        QString path = dir.filePath(name);
        QDir().mkpath(path);
        write(path + "/test.swf", bytes(squareMovie()));
        write(path + "/case.toml", toml.toUtf8());
        write(path + "/output.txt", "");
        Outcome r = yxswf({"render", path + "/test.swf", "--frames", QString::number(frames), "--out",
                       path + "/output.expected.png"});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return path;
    }

    QTemporaryDir dir;
};

const char* kCase = "swf = \"test.swf\"\nframes = 2\nstep = \"frame\"\n"
                    "[[image]]\nname = \"output\"\nfile = \"output.expected.png\"\n"
                    "at = \"last_frame\"\nchecks = [{ tolerance = 0, max_outliers = 0 }]\n";

TEST_F(Cli, RenderWritesTheStageAfterTheSteps) {
    QString swf = dir.filePath("m.swf");
    write(swf, bytes(squareMovie()));
    Outcome r = yxswf({"render", swf, "--frames", "2", "--out", dir.filePath("frames"), "--at", "1,2",
                   "--size", "400x300"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QImage first(dir.filePath("frames/frame-0001.png")), second(dir.filePath("frames/frame-0002.png"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.size(), QSize(400, 300));
    // Show all: scale 1.5, 50 pixels of bars left and right.
    EXPECT_EQ(first.pixel(60, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(second.pixel(60, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(second.pixel(50 + 160, 160) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Cli, CheckPassesAMatchingCase) {
    QString c = makeCase("square", kCase);
    Outcome r = yxswf({"check", c});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(r.out, "PASS square\n1 passed, 0 failed\n");
}

TEST_F(Cli, CheckFailsOnAPictureOutsideTheTolerance) {
    QString c = makeCase("square", kCase, 1); // expected shows frame 1, the case runs 2
    Outcome r = yxswf({"check", c});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith("FAIL square: image 'output': ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("0 passed, 1 failed\n"));
    // A budget as large as the difference lets it through.
    QString lenient = QString(kCase).replace("max_outliers = 0", "max_outliers = 100000");
    write(c + "/case.toml", lenient.toUtf8());
    EXPECT_EQ(yxswf({"check", c}).status, 0);
}

TEST_F(Cli, CheckFailsOnTheTraceAndOnBrokenCases) {
    QString traced = makeCase("a_traced", kCase);
    write(traced + "/output.txt", "hello\n");
    QString broken = makeCase("b_broken", "frames = \n");
    QString noMovie = makeCase("c_nomovie", kCase);
    QFile::remove(noMovie + "/test.swf");
    makeCase("d_fine", kCase);
    Outcome r = yxswf({"check", dir.path()}); // a folder of cases, taken in name order
    EXPECT_EQ(r.status, 1);
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_EQ(lines[0], "FAIL a_traced: trace line 1: expected \"hello\", got \"<end>\"");
    EXPECT_TRUE(lines[1].startsWith("FAIL b_broken: case.toml line 1:")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("FAIL c_nomovie: cannot open")) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "PASS d_fine");
    EXPECT_EQ(lines[4], "1 passed, 3 failed");
    Outcome summary = yxswf({"check", "--summary", dir.filePath("d_fine")});
    EXPECT_EQ(summary.out, "1 passed, 0 failed\n");
}

// A SWF 5 movie tracing the byte E9: "é" on a Western system (the corpus's), "й" on a
// Russian one. The check reads the movie as on the system named by --locale.
TEST_F(Cli, CheckReadsSwf5TextWithTheLocalesCodePage) {
    const QString c = dir.filePath("legacy");
    QDir().mkpath(c);
    // Push "\xE9", Trace, End.
    const DoAction trace{{0x96, 0x03, 0x00, 0x00, 0xE9, 0x00, 0x26, 0x00}};
    write(c + "/test.swf", bytes(movie({}, {{trace}}, 24, 5)));
    write(c + "/case.toml", "swf = \"test.swf\"\nframes = 1\nstep = \"frame\"\n");
    write(c + "/output.txt", "\xC3\xA9\n");
    Outcome western = yxswf({"check", c});
    EXPECT_EQ(western.status, 0) << western.out.toStdString();
    Outcome russian = yxswf({"check", c, "--locale", "ru_RU.UTF-8"});
    EXPECT_EQ(russian.status, 1);
    EXPECT_TRUE(russian.out.contains(QString::fromUtf8("got \"й\""))) << russian.out.toStdString();
    EXPECT_EQ(yxswf({"check", c, "--locale"}).status, 2);
}

TEST_F(Cli, RunPlaysHeadlessAndReportsBadInput) {
    QString swf = dir.filePath("m.swf");
    write(swf, bytes(squareMovie()));
    Outcome ok = yxswf({"run", swf, "--frames", "10", "--step", "tick"});
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, "") << "a movie without scripts traces nothing";
    write(dir.filePath("bad.swf"), "not a movie at all");
    Outcome bad = yxswf({"run", dir.filePath("bad.swf")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains("bad.swf")) << bad.err.toStdString();
    EXPECT_EQ(yxswf({"run", dir.filePath("missing.swf")}).status, 1);
    EXPECT_EQ(yxswf({"run", swf, "--frames"}).status, 2);
    EXPECT_EQ(yxswf({"render", swf, "--out", dir.filePath("x.png"), "--size", "0x5"}).status, 2);
    EXPECT_EQ(yxswf({"check"}).status, 2);
}

// An event sound started on frame 1 comes out in the WAV file at its level, and the file
// is exactly as long as the steps run.
TEST_F(Cli, RunWritesTheMixedSoundAsWav) {
    format::DefineSound tone;
    tone.id = 7;
    tone.format = uint8_t(format::SoundFormat::PcmLittleEndian);
    tone.rate = 3; // 44 kHz
    tone.is16Bit = true;
    tone.sampleCount = 44100 / 4;
    for (uint32_t i = 0; i < tone.sampleCount; ++i) {
        int16_t v = (i / 50) % 2 ? 8000 : -8000; // a 441 Hz square wave
        tone.data.push_back(uint8_t(v));
        tone.data.push_back(uint8_t(uint16_t(v) >> 8));
    }
    format::StartSound start;
    start.soundId = 7;
    QString swf = dir.filePath("tone.swf");
    write(swf, bytes(movie({tone}, {{start}, {}}, 10)));
    QString wav = dir.filePath("out.wav");
    Outcome r = yxswf({"run", swf, "--frames", "5", "--hold-end", "--audio-out", wav});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray data = f.readAll();
    ASSERT_GT(data.size(), 44);
    EXPECT_EQ(data.left(4), "RIFF");
    const qsizetype frames = (data.size() - 44) / 4; // 16-bit stereo
    EXPECT_EQ(frames, 5 * 4410) << "five steps at 10 fps are half a second";
    auto sample = [&](qsizetype frame, int channel) {
        const char* p = data.constData() + 44 + frame * 4 + channel * 2;
        return int16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
    };
    int peak = 0;
    for (qsizetype i = 0; i < 11025; ++i) peak = std::max(peak, std::abs(int(sample(i, 0))));
    EXPECT_GT(peak, 4000) << "the tone is heard in the first quarter second";
    int after = 0;
    for (qsizetype i = 11025 + 2000; i < frames; ++i) after = std::max(after, std::abs(int(sample(i, 1))));
    EXPECT_EQ(after, 0) << "and is over after its quarter second";
    EXPECT_EQ(yxswf({"run", swf, "--audio-out", dir.filePath("no/such/folder/x.wav")}).status, 1);
}

// A few corpus cases the timeline and renderer already meet, when the corpus is there.
TEST(CliCorpus, ScriptFreeVisualCasesPass) {
    QDir corpus(CORPUS_DIR "/visual");
    if (!corpus.exists()) GTEST_SKIP() << "no corpus at " << CORPUS_DIR;
    QStringList cases;
    for (const char* name : {"visual__simple_shapes__winding_rule", "visual__gradient_nonsequential_ratios",
                             "visual__blend_modes__overlay_onto_stage"})
        cases << corpus.filePath(name);
    Outcome r = yxswf(QStringList{"check"} + cases);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("3 passed, 0 failed\n")) << r.out.toStdString();
}

} // namespace
} // namespace yx::player::testing
