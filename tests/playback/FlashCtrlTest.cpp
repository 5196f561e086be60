#include "FakeFlash.h"
#include "platform/ShockwaveFlash.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"

#include <QTreeWidgetItem>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct CommandCase {
    const char* name;
    int totalFrames;
    bool controlPlaying;
    TPlayState start;
    std::function<TPlayState(TFlashCtrl&)> command;
    QStringList calls;
    TPlayState result;
};

// Brings a controller into `state` through its own commands, then forgets the calls.
void enterState(TFlashCtrl& ctrl, FakeFlash& flash, TPlayState state) {
    if (state == psPaused)
        ctrl.Pause();
    else if (state == psStopped)
        ctrl.Stop();
    flash.calls.clear();
}

class CommandTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTable, CallsTheControlAndSetsTheState) {
    const CommandCase& c = GetParam();
    FakeFlash flash;
    TFlashCtrl ctrl(flash, nullptr);
    EXPECT_EQ(ctrl.GetPlayState(), psPlaying);
    enterState(ctrl, flash, c.start);
    ctrl.FTotalFrames = c.totalFrames;
    flash.playing = c.controlPlaying;
    const TPlayState returned = c.command(ctrl);
    EXPECT_EQ(flash.calls, c.calls);
    EXPECT_EQ(ctrl.GetPlayState(), c.result);
    EXPECT_EQ(returned, c.result);
}

const auto play = [](TFlashCtrl& c) { return c.Play(); };
const auto pause = [](TFlashCtrl& c) { return c.Pause(); };
const auto stop = [](TFlashCtrl& c) { return c.Stop(); };
const auto replay = [](TFlashCtrl& c) { return c.Replay(); };
const auto load = [](TFlashCtrl& c) { return c.LoadMovie(QStringLiteral("/m/b.swf")); };

INSTANTIATE_TEST_SUITE_P(
    States, CommandTable,
    ::testing::Values(
        CommandCase{"playWithoutMovieDoesNothing", 0, false, psPaused, play, {}, psPaused},
        CommandCase{"playNegativeCountDoesNothing", -1, false, psStopped, play, {}, psStopped},
        CommandCase{"playResumesPaused", 10, false, psPaused, play, {"Play"}, psPlaying},
        CommandCase{"playWhilePlayingKeepsPaused", 10, true, psPaused, play, {}, psPaused},
        CommandCase{"playWhilePlayingKeepsStopped", 10, true, psStopped, play, {}, psStopped},
        CommandCase{"pauseWithoutMovie", 0, false, psPlaying, pause, {"Stop"}, psPaused},
        CommandCase{"pauseFromStopped", 10, false, psStopped, pause, {"Stop"}, psPaused},
        CommandCase{
            "stopWithoutMovie", 0, true, psPlaying, stop, {"StopPlay", "Rewind"}, psStopped},
        CommandCase{"stopFromPaused", 5, false, psPaused, stop, {"StopPlay", "Rewind"}, psStopped},
        CommandCase{"replayWithoutMovieDoesNothing", 0, false, psPaused, replay, {}, psPaused},
        CommandCase{"replayPlaysFromTheStart",
                    10,
                    false,
                    psPaused,
                    replay,
                    {"StopPlay", "Rewind", "Play"},
                    psPlaying},
        // A control that still reports playing after the rewind is not told to play.
        CommandCase{"replayOnAControlStillPlaying",
                    10,
                    true,
                    psPlaying,
                    replay,
                    {"StopPlay", "Rewind"},
                    psStopped},
        // Before any movie has completed, a control that plays is only given the movie...
        CommandCase{
            "loadBeforeAnyMovieOnlySets", 0, true, psPaused, load, {"SetMovie:/m/b.swf"}, psPaused},
        // ...and one halted by a pause or stop given before any movie is started, so the new
        // movie does not stand frozen on its first frame.
        CommandCase{"loadAfterAnEarlyPauseStartsTheMovie",
                    0,
                    false,
                    psPaused,
                    load,
                    {"SetMovie:/m/b.swf", "Play"},
                    psPlaying},
        CommandCase{"loadAfterAnEarlyStopStartsTheMovie",
                    0,
                    false,
                    psStopped,
                    load,
                    {"SetMovie:/m/b.swf", "Play"},
                    psPlaying},
        CommandCase{"loadAfterAMovieReplays",
                    12,
                    false,
                    psStopped,
                    load,
                    {"SetMovie:/m/b.swf", "StopPlay", "Rewind", "Play"},
                    psPlaying}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlashCtrl, GotoFrameAcceptsZeroToTotalFramesAndKeepsTheState) {
    FakeFlash flash;
    TFlashCtrl ctrl(flash, nullptr);
    ctrl.Pause();
    flash.calls.clear();
    ctrl.FTotalFrames = 20;
    for (int frame : {-1, 0, 7, 20, 21})
        ctrl.GotoFrame(frame);
    EXPECT_EQ(flash.calls, (QStringList{"GotoFrame:0", "GotoFrame:7", "GotoFrame:20"}));
    EXPECT_EQ(ctrl.GetPlayState(), psPaused);
    flash.frame = 13;
    EXPECT_EQ(ctrl.GetFrameNum(), 13);
}

TEST(FlashCtrl, CreateFlashCtrlSetsTheGlobal) {
    FakeFlash flash;
    TFlashCtrl::CreateFlashCtrl(flash, nullptr);
    ASSERT_NE(FlashCtrl, nullptr);
    EXPECT_EQ(&FlashCtrl->Flash(), &flash);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);
    EXPECT_EQ(FlashCtrl->FTotalFrames, 0);
    ReleaseFlashCtrl();
    EXPECT_EQ(FlashCtrl, nullptr);
}

// Stepping through the real playlist window.
class StepThroughList : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* path : {"/m/a.swf", "/m/b.swf", "/m/c.swf"})
            list.AddEntry(QString::fromLatin1(path));
        ctrl.FTotalFrames = 0; // no movie completed: loading only sets the movie
        flash.playing = true;  // as the control starts: playing on
    }
    TfmPlayList list{TMainOpenItems{}};
    FakeFlash flash;
    TFlashCtrl ctrl{flash, &list};
};

TEST_F(StepThroughList, NextPriorFirstLoadTheSelectedEntry) {
    ctrl.PlayNext(); // nothing selected: the first entry
    ctrl.PlayNext();
    ctrl.PlayPrior();
    ctrl.PlayFirst();
    EXPECT_EQ(flash.calls, (QStringList{"SetMovie:/m/a.swf", "SetMovie:/m/b.swf",
                                        "SetMovie:/m/a.swf", "SetMovie:/m/a.swf"}));
}

TEST_F(StepThroughList, NoWrapAtEitherEnd) {
    ctrl.PlayPrior(); // nothing selected: no entry before it
    EXPECT_TRUE(flash.calls.isEmpty());
    ctrl.Pause();
    list.SelectEntry(skLast);
    flash.calls.clear();
    ctrl.PlayNext();
    ctrl.PlayNext();
    EXPECT_TRUE(flash.calls.isEmpty());
    EXPECT_EQ(ctrl.GetPlayState(), psPaused);
    EXPECT_EQ(list.Selected(), list.Entry(2));
}

TEST(FlashCtrl, EmptyOrMissingListDoesNothing) {
    FakeFlash flash;
    TfmPlayList list{TMainOpenItems{}};
    TFlashCtrl withList(flash, &list);
    TFlashCtrl withoutList(flash, nullptr);
    for (TFlashCtrl* ctrl : {&withList, &withoutList}) {
        ctrl->PlayFirst();
        ctrl->PlayNext();
        ctrl->PlayPrior();
    }
    EXPECT_TRUE(flash.calls.isEmpty());
}

TEST(FlashCtrl, EntryWithoutRecordIsSkipped) {
    struct OneBareNode : IFlashPlayList {
        QTreeWidgetItem node;
        QTreeWidgetItem* SelectFirst() override { return &node; }
        QTreeWidgetItem* SelectNext() override { return &node; }
        QTreeWidgetItem* SelectPrior() override { return &node; }
    } list;
    FakeFlash flash;
    TFlashCtrl ctrl(flash, &list);
    ctrl.PlayFirst();
    EXPECT_TRUE(flash.calls.isEmpty());
}

// The real control behind the controller: commands on a control with no movie.
TEST(FlashCtrl, DrivesTheRealControl) {
    TShockwaveFlash flash;
    TFlashCtrl ctrl(flash, nullptr);
    ctrl.Pause();
    EXPECT_FALSE(flash.Playing());
    ctrl.FTotalFrames = 3; // as if a movie had completed loading
    EXPECT_EQ(ctrl.Play(), psPlaying);
    EXPECT_TRUE(flash.Playing());
    EXPECT_EQ(ctrl.Stop(), psStopped);
    EXPECT_FALSE(flash.Playing());
    EXPECT_EQ(ctrl.LoadMovie(QStringLiteral("/no/such.swf")), psPlaying);
    EXPECT_EQ(flash.Movie(), "/no/such.swf");
    EXPECT_EQ(ctrl.GetFrameNum(), 0);
}

} // namespace
