// Watching the movie: ready states and the loading indicator, the end of a movie and moving
// on through the playlist, and the seek bar scaled both ways without feeding back.
#include "ShellTestEnv.h"
#include "UiTestKit.h"
#include "platform/ProgressBar.h"
#include "platform/ShockwaveFlash.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/UFlashMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class Monitor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
        // The tests run the ticks themselves.
        w->TimerPlayCtrl->stop();
        w->tmrPlaying->stop();
    }
    void TearDown() override { w.reset(); }

    // A movie of `frames` frames; a high rate reaches the end quickly, a rate of 1 stands
    // nearly still.
    QString movie(const QString& name, int frames, double rate = 1) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(uitest::miniSwf(frames, rate));
        return path;
    }
    // Loads through the controller and waits until the window has taken the frame count.
    void load(const QString& path) {
        FlashCtrl->LoadMovie(path);
        ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4; }));
    }
    QTreeWidgetItem* selected() const { return fmPlayList->Selected(); }

    QTemporaryDir dir;
    std::unique_ptr<TfmFlashMain> w;
};

TEST_F(Monitor, ReadyStatesShowTheIndicatorThenTakeTheCount) {
    QList<std::tuple<int, bool, bool, int, int>> seen; // state, FLoading, shown, count, max
    QObject::connect(w->Flash, &TShockwaveFlash::OnReadyStateChange, w.get(), [&](int state) {
        seen.append({state, w->FLoading, !w->pnlFlashProgress->isHidden(), FlashCtrl->FTotalFrames,
                     w->tbFlash->maximum()});
    });
    load(movie("a.swf", 25));
    const QList<std::tuple<int, bool, bool, int, int>> expected{{3, true, true, 0, 10},
                                                                {4, false, false, 25, 25}};
    EXPECT_EQ(seen, expected);

    w->FlashReadyStateChange(2); // others: nothing
    EXPECT_TRUE(w->pnlFlashProgress->isHidden());
    w->FlashReadyStateChange(3);
    EXPECT_TRUE(w->FLoading);
    w->FlashReadyStateChange(4); // hides and takes the count, also without a 3 before
    w->FlashReadyStateChange(4);
    EXPECT_FALSE(w->FLoading);
    EXPECT_TRUE(w->pnlFlashProgress->isHidden());
    EXPECT_EQ(FlashCtrl->FTotalFrames, 25);
}

TEST_F(Monitor, LoadingAnimationStepsOnTheBarsTagEveryTick) {
    w->rzprgrsbrFlash->Tag = 92;
    w->TimerPlayCtrlTimer(); // not loading
    EXPECT_EQ(w->rzprgrsbrFlash->Tag, 92);
    w->FlashReadyStateChange(3);
    QList<int> shown;
    for (int i = 0; i < 4; ++i) {
        w->TimerPlayCtrlTimer();
        shown << w->rzprgrsbrFlash->Percent();
    }
    EXPECT_EQ(shown, (QList<int>{92, 96, 0, 4}));
    EXPECT_EQ(w->rzprgrsbrFlash->Tag, 8);
    w->FlashReadyStateChange(4);
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->rzprgrsbrFlash->Percent(), 4); // nothing resets it when loading ends
}

TEST_F(Monitor, SeekBarFollowsTheMovieAndSeeksItBothScaled) {
    load(movie("a.swf", 40));
    ASSERT_EQ(w->tbFlash->maximum(), 40);
    QSignalSpy moves(w->tbFlash, &QSlider::valueChanged);

    // Up: the bar 4 times finer than the movie. The program's moves never seek.
    w->tbFlash->setMaximum(160);
    w->Flash->GotoFrame(10);
    w->Flash->Play();
    w->tmrPlayingTimer();
    EXPECT_EQ(w->tbFlash->value(), 40);
    EXPECT_EQ(w->FLastTrackPos, 40);
    EXPECT_EQ(w->Flash->FrameNum(), 10);
    EXPECT_TRUE(w->Flash->IsPlaying());
    const qsizetype before = moves.count();
    w->tmrPlayingTimer(); // standing still: no move at all
    EXPECT_EQ(moves.count(), before);

    w->tbFlash->setValue(100); // the user: frame 100 * 40 / 160, and play goes on
    EXPECT_EQ(w->Flash->FrameNum(), 25);
    EXPECT_EQ(w->FLastTrackPos, 100);
    EXPECT_TRUE(w->Flash->IsPlaying());
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);

    w->tbFlash->setSliderDown(true); // held by the user: the movie does not pull it away
    w->Flash->GotoFrame(30);
    w->tmrPlayingTimer();
    EXPECT_EQ(w->tbFlash->value(), 100);
    w->tbFlash->setSliderDown(false);
    w->tmrPlayingTimer();
    EXPECT_EQ(w->tbFlash->value(), 120);

    // Down: the bar coarser than the movie; products truncate.
    w->tbFlash->setMaximum(7);
    w->tbFlash->setValue(3);
    EXPECT_EQ(w->Flash->FrameNum(), 17);
    w->ShowMoviePosition(39);
    EXPECT_EQ(w->tbFlash->value(), 6);
    EXPECT_EQ(w->Flash->FrameNum(), 17);
}

TEST_F(Monitor, SeekKeepsAPausedOrStoppedMovieWhereItIs) {
    load(movie("a.swf", 40));
    FlashCtrl->Pause();
    w->tbFlash->setValue(12);
    EXPECT_EQ(w->Flash->FrameNum(), 12);
    EXPECT_FALSE(w->Flash->IsPlaying());
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPaused);
    FlashCtrl->Stop();
    w->tbFlash->setValue(30);
    EXPECT_EQ(w->Flash->FrameNum(), 30);
    EXPECT_FALSE(w->Flash->IsPlaying());
    w->tbFlash->setValue(40); // the far end passes the count itself, which is accepted
    EXPECT_EQ(w->Flash->FrameNum(), 39);
}

TEST_F(Monitor, WithoutACountTheBarIsHeldAtZero) {
    w->tbFlash->setValue(6); // the user: snapped back
    EXPECT_EQ(w->tbFlash->value(), 0);
    EXPECT_EQ(w->FLastTrackPos, 0);
    w->tmrPlayingTimer();
    EXPECT_EQ(w->tbFlash->value(), 0);
}

TEST_F(Monitor, LongMoviesScaleIn64Bits) {
    load(movie("a.swf", 40));
    FlashCtrl->FTotalFrames = 100000;
    w->tbFlash->setMaximum(100000);
    w->ShowMoviePosition(99999); // 100000 * 99999 passes 32 bits
    EXPECT_EQ(w->tbFlash->value(), 99999);
    w->tbFlash->setMaximum(3);
    w->tbFlash->setMaximum(100000);
    w->tbFlash->setValue(99990);
    EXPECT_EQ(w->FLastTrackPos, 99990);
    EXPECT_EQ(w->Flash->FrameNum(), 39); // frame 99990, clamped to the movie
}

TEST_F(Monitor, ShorterMovieAfterALongerOneStartsAtItsBeginning) {
    load(movie("long.swf", 40));
    w->tbFlash->setValue(40);
    load(movie("short.swf", 10));
    EXPECT_EQ(w->tbFlash->maximum(), 10);
    EXPECT_EQ(w->tbFlash->value(), 10);
    EXPECT_EQ(w->FLastTrackPos, 10);
    EXPECT_EQ(w->Flash->FrameNum(), 0); // not sent to its end
    w->tmrPlayingTimer();
    EXPECT_EQ(w->tbFlash->value(), 0);
}

TEST_F(Monitor, EndOfMovieMovesOnThroughTheList) {
    const QStringList paths{movie("a.swf", 3, 120), movie("b.swf", 3, 120), movie("c.swf", 3, 120)};
    for (const QString& p : paths)
        fmPlayList->AddEntry(p);
    w->btBtnReplayListClick();
    ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4; }));
    for (int next : {1, 2, 0}) {
        ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->FrameNum() == 3; }));
        w->TimerPlayCtrlTimer(); // the end: stopped, then the next entry, the first after the last
        EXPECT_EQ(w->Flash->Movie(), paths.at(next));
        EXPECT_EQ(selected(), fmPlayList->Entry(next));
        EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);
        ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4; }));
    }
}

TEST_F(Monitor, ASingleEntryRestartsAndAnEmptyListStaysStopped) {
    const QString only = movie("a.swf", 3, 120);
    fmPlayList->AddEntry(only);
    w->btBtnReplayListClick();
    ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->FrameNum() == 3; }));
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->Flash->Movie(), only);
    EXPECT_EQ(w->Flash->ReadyState(), 0); // loaded again
    ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->FrameNum() == 3; }));

    fmPlayList->ClearList();
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(FlashCtrl->GetPlayState(), psStopped);
    EXPECT_EQ(w->Flash->FrameNum(), 0);
    EXPECT_EQ(w->Flash->ReadyState(), 4); // the same movie, on its first frame
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(FlashCtrl->GetPlayState(), psStopped);
}

TEST_F(Monitor, AStopByTheUserMovesOnButAPauseDoesNot) {
    const QStringList paths{movie("a.swf", 40), movie("b.swf", 40)};
    for (const QString& p : paths)
        fmPlayList->AddEntry(p);
    w->btBtnReplayListClick();
    ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4; }));
    w->btBtnSleepClick();
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->Flash->Movie(), paths.at(0));
    w->btBtnStopClick();
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->Flash->Movie(), paths.at(1));
}

TEST_F(Monitor, TicksBeforeAnyMovieLeaveTheFirstOneOpenedToPlay) {
    for (int i = 0; i < 3; ++i)
        w->TimerPlayCtrlTimer(); // nothing loaded: nothing ends
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);
    const QStringList paths{movie("a.swf", 40, 12), movie("b.swf", 40, 12)};
    for (const QString& p : paths)
        fmPlayList->AddEntry(p);
    fmPlayList->SelectFirst();
    FlashCtrl->LoadMovie(paths.at(0)); // as opening a folder does
    ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4; }));
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->Flash->Movie(), paths.at(0));
    EXPECT_TRUE(w->Flash->IsPlaying());
}

} // namespace
