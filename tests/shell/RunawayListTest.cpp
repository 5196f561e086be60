// A movie the player had to stop from outside (over its memory budget, or its endless script
// aborted at the user's answer) ends like a movie played through: the playlist moves on to the
// next entry, and a notice over the movie says what happened.
#include "Assembler.h"
#include "Fixtures.h"
#include "ShellTestEnv.h"
#include "UiTestKit.h"
#include "engine/player/MemoryBudget.h"
#include "platform/ShockwaveFlash.h"
#include "playback/MovieNotice.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/UFlashMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using yx::avm1::testing::Asm;
using yx::avm1::testing::Op;

yx::format::DoAction code(const Asm& a) { return yx::format::DoAction{a.finish()}; }

// s = "x"; for (;;) s = s + s;
Asm doublingString() {
    Asm a;
    a.push({"s", "x"}).op(Op::SetVariable);
    a.label("top");
    a.push("s").push("s").op(Op::GetVariable).push("s").op(Op::GetVariable).op(Op::Add2);
    a.op(Op::SetVariable).jump("top");
    return a;
}

Asm endlessLoop() {
    Asm a;
    a.label("top").jump("top");
    return a;
}

struct StopCase {
    const char* name;
    Asm (*script)();
    const char* noticePart;
};

class RunawayList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
        w->TimerPlayCtrl->stop(); // the test runs the ticks itself
        w->tmrPlaying->stop();
        yx::player::MemoryLimits small;
        small.stringBytes = 1 << 20;
        w->Flash->SetMemoryLimits(small);
        // Every reading of the engine's clock moves it by a second: an endless script meets its
        // limit after a few thousand actions; the question is answered "是".
        auto now = std::make_shared<double>(0);
        w->Flash->SetMonotonicClock([now] { return *now += 1000; });
        w->Flash->SetSlowScriptQuestion([this] {
            ++questions;
            return true;
        });
    }
    void TearDown() override { w.reset(); }

    QString write(const QString& name, const std::vector<uint8_t>& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<TfmFlashMain> w;
    int questions = 0;
};

class StoppedEntry : public RunawayList, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedEntry, MovesTheListOnAndSaysWhy) {
    // Many frames at a low rate: the movie is nowhere near its end when it is stopped.
    const QString bad = write("bad.swf", yx::player::testing::movie(
                                             {}, {{code(GetParam().script())}, {}, {}, {}, {}, {}}, 1));
    const QString good = write("good.swf", yx::player::testing::movie({}, {{}, {}, {}}, 1));
    fmPlayList->AddEntry(bad);
    fmPlayList->AddEntry(good);
    w->btBtnReplayListClick();
    ASSERT_EQ(w->Flash->Movie(), bad);
    ASSERT_TRUE(uitest::waitFor([&] { return FlashCtrl->GetPlayState() == psStopped; }));
    TMovieNotice* notice = TMovieNotice::Find(w->Flash);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isHidden()); // shown (the window itself is not on screen)
    EXPECT_TRUE(notice->text().contains(QStringLiteral("bad.swf")));
    EXPECT_TRUE(notice->text().contains(QString::fromUtf8(GetParam().noticePart)))
        << notice->text().toStdString();
    w->TimerPlayCtrlTimer(); // as at a movie's end: the next entry
    EXPECT_EQ(w->Flash->Movie(), good);
    EXPECT_EQ(fmPlayList->Selected(), fmPlayList->Entry(1));
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);
    ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4; }));
    EXPECT_TRUE(w->Flash->StoppedMessage().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StoppedEntry,
    ::testing::Values(StopCase{"OverItsMemoryBudget", doublingString, "内存超出限制"},
                      StopCase{"ScriptAbortedByTheUser", endlessLoop, "已被中止"}),
    [](const auto& info) { return std::string(info.param.name); });

// A movie that plays to its end on its own keeps moving the list on without any notice.
TEST_F(RunawayList, ANormalEndShowsNoNotice) {
    const QString a = write("a.swf", yx::player::testing::movie({}, {{}, {}, {}}, 120));
    const QString b = write("b.swf", yx::player::testing::movie({}, {{}, {}, {}}, 120));
    fmPlayList->AddEntry(a);
    fmPlayList->AddEntry(b);
    w->btBtnReplayListClick();
    ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4 && w->Flash->FrameNum() == 3; }));
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->Flash->Movie(), b);
    EXPECT_EQ(TMovieNotice::Find(w->Flash), nullptr);
    EXPECT_EQ(questions, 0);
}

} // namespace
