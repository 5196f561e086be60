// The movie control with movies that misbehave: a script that never ends brings up the
// question whether to stop it, and the movie goes on after the answer; a movie over its
// memory budget is stopped with a message while the control keeps answering.
#include "platform/ShockwaveFlash.h"

#include "AbcBuilder.h"
#include "Assembler.h"
#include "Fixtures.h"
#include "UiTestKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using uitest::waitFor;
using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;
using namespace yx::format;

namespace {

QString writeMovie(const QTemporaryDir& dir, const std::vector<uint8_t>& bytes) {
    const QString path = dir.filePath("m.swf");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return path;
}

DoAction code(const Asm& a) { return DoAction{a.finish()}; }

// Three frames at 60 fps; the first one's script never ends.
std::vector<uint8_t> endlessMovie() {
    Asm endless;
    endless.label("top").jump("top");
    return yx::player::testing::movie({}, {{code(endless)}, {}, {}}, 60);
}

// Each reading of the engine's clock moves it by a second: a script reaches the 15 s limit
// after a few thousand actions instead of after 15 s.
void fastClock(TShockwaveFlash& flash) {
    auto now = std::make_shared<double>(0);
    flash.SetMonotonicClock([now] { return *now += 1000; });
}

TEST(RunawayMovie, AnEndlessScriptIsStoppedOnTheAnswerAndTheMovieGoesOn) {
    for (bool stop : {true, false}) {
        QTemporaryDir dir;
        TShockwaveFlash flash;
        fastClock(flash);
        int questions = 0;
        // "否" first lets the script run another period; the next question is answered "是".
        flash.SetSlowScriptQuestion([&] { return ++questions > 1 || stop; });
        flash.SetMovie(writeMovie(dir, endlessMovie()));
        ASSERT_TRUE(waitFor([&] { return flash.FrameNum() == 3; })) << stop;
        EXPECT_EQ(questions, stop ? 1 : 2);
        EXPECT_TRUE(flash.StoppedMessage().isEmpty());
    }
}

// An ActionScript 3 frame script that never ends: the same question, and the same answers.
TEST(RunawayMovie, AnEndlessAs3ScriptBringsUpTheSameQuestion) {
    using yx::avm2::test::AbcBuilder;
    using yx::avm2::test::CodeBuilder;
    AbcBuilder b;
    CodeBuilder c;
    c.op(0xD0).op(0x30); // getlocal0 pushscope
    const size_t top = c.size();
    c.op(0x09).branch(0x10, top); // top: label; jump top
    DoAbc loop;
    loop.abc = AbcBuilder::scriptOnly(b, c);
    FileAttributes as3;
    as3.actionScript3 = true;
    for (bool stop : {true, false}) {
        QTemporaryDir dir;
        TShockwaveFlash flash;
        fastClock(flash);
        int questions = 0;
        flash.SetSlowScriptQuestion([&] { return ++questions > 1 || stop; });
        flash.SetMovie(writeMovie(dir, yx::player::testing::movie({as3}, {{loop}, {}, {}}, 60)));
        ASSERT_TRUE(waitFor([&] { return flash.FrameNum() == 3; })) << stop;
        EXPECT_EQ(questions, stop ? 1 : 2);
        EXPECT_TRUE(flash.StoppedMessage().isEmpty());
    }
}

// Without a replacement the question is Flash Player's, in the program's language, modal
// over the window; "是" stops the script.
TEST(RunawayMovie, TheQuestionIsAModalDialog) {
    QTemporaryDir dir;
    TShockwaveFlash flash;
    flash.show();
    fastClock(flash);
    QString text;
    bool modal = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        text = box->text();
        modal = box->windowModality() == Qt::ApplicationModal;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("是")) b->click();
    });
    answer.start();
    flash.SetMovie(writeMovie(dir, endlessMovie()));
    ASSERT_TRUE(waitFor([&] { return flash.FrameNum() == 3; }, 10000));
    answer.stop();
    EXPECT_TRUE(text.contains(QStringLiteral("是否中止该脚本？"))) << text.toStdString();
    EXPECT_TRUE(modal);
}

// A new movie asked for while the question is open replaces the running one only once the
// engine has left the script.
TEST(RunawayMovie, ANewMovieSetDuringTheQuestionWaitsForTheAnswer) {
    QTemporaryDir dir, other;
    TShockwaveFlash flash;
    fastClock(flash);
    const QString next = writeMovie(other, yx::player::testing::movie({}, {{}, {}}, 60));
    int questions = 0;
    flash.SetSlowScriptQuestion([&] {
        ++questions;
        flash.SetMovie(next);
        EXPECT_NE(flash.Movie(), next); // not yet: the old movie's script is still running
        return false;                   // the answer no longer matters: the script ends
    });
    flash.SetMovie(writeMovie(dir, endlessMovie()));
    ASSERT_TRUE(waitFor([&] { return flash.Movie() == next && flash.FrameNum() == 2; }));
    EXPECT_EQ(questions, 1);
}

// A string doubled until it passes the movie's budget stops the movie; the control shows
// why and still answers (it draws, and takes the next movie).
TEST(RunawayMovie, AMovieOverItsMemoryBudgetIsStoppedWithAMessage) {
    QTemporaryDir dir;
    TShockwaveFlash flash;
    flash.resize(200, 150);
    yx::player::MemoryLimits small;
    small.stringBytes = 1 << 20;
    flash.SetMemoryLimits(small);
    Asm a;
    a.push({"s", "x"}).op(Op::SetVariable);
    a.label("top");
    a.push("s").push("s").op(Op::GetVariable).push("s").op(Op::GetVariable).op(Op::Add2);
    a.op(Op::SetVariable).jump("top");
    flash.SetMovie(writeMovie(dir, yx::player::testing::movie({}, {{code(a)}, {}}, 60)));
    ASSERT_TRUE(waitFor([&] { return !flash.StoppedMessage().isEmpty(); }));
    EXPECT_TRUE(flash.StoppedMessage().contains(QStringLiteral("strings")));
    EXPECT_FALSE(flash.grab().toImage().isNull());
    flash.SetMovie(writeMovie(dir, yx::player::testing::movie({}, {{}, {}}, 60)));
    EXPECT_TRUE(flash.StoppedMessage().isEmpty());
    ASSERT_TRUE(waitFor([&] { return flash.FrameNum() == 2; }));
}

// A compressed movie whose body inflates to about a hundred megabytes is taken in slice by
// slice: the event loop gets turns while it loads, and the movie then shows.
TEST(RunawayMovie, AHugeCompressedBodyLoadsWhileTheEventLoopTurns) {
    QByteArray plain = uitest::miniSwf(1);
    QByteArray body = plain.mid(8) + QByteArray(96 << 20, '\0');
    QByteArray file = "CWS";
    file += char(plain[3]);
    const quint32 length = quint32(8 + body.size());
    for (int i = 0; i < 4; ++i) file += char((length >> (8 * i)) & 0xFF);
    file += qCompress(body, 9).mid(4); // the zlib stream, without Qt's length prefix
    body.clear();
    QTemporaryDir dir;
    const QString path = dir.filePath("big.swf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();

    TShockwaveFlash flash;
    int turns = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (flash.Loading()) ++turns;
    });
    turn.start();
    flash.SetMovie(path);
    ASSERT_TRUE(waitFor([&] { return !flash.Loading(); }, 20000));
    EXPECT_GE(turns, 3);
    EXPECT_TRUE(flash.ErrorMessage().isEmpty()) << flash.ErrorMessage().toStdString();
    ASSERT_TRUE(waitFor([&] { return flash.ReadyState() == 4; }));
}

} // namespace
