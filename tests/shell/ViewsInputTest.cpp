// The main window's views and geometry, and its input: the application hook's five steps at
// chosen cursor positions, the window's keys, the idle cursor and the volume panel.
#include "ShellTestEnv.h"
#include "about/UDlg.h"
#include "platform/ShockwaveFlash.h"
#include "platform/SizePanel.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/UFlashMain.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets a new main window, shown at (50, 60) with a 640×480 client area and with both
// timers stopped, so every tick below comes from an explicit call and the counts it checks are
// exact.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
        // The tests run the ticks themselves.
        w->TimerPlayCtrl->stop();
        w->tmrPlaying->stop();
        w->show();
        // The move and resize come after show, and processEvents then delivers the pending show,
        // move and resize events before any test reads the geometry.
        w->move(50, 60);
        w->resize(640, 480);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The popup menu is closed before the window is destroyed because some tests, such as the
        // right-press one, leave it open.
        w->ppmFlash->close();
        w.reset();
    }

    static QRect screen() { return QGuiApplication::primaryScreen()->geometry(); }
    // This is true only when an override cursor is set and it is the blank shape; with no override
    // cursor at all, it is false.
    bool cursorHidden() const {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c && c->shape() == Qt::BlankCursor;
    }
    // Any event at all runs the hook's steps.
    static void anyEvent() {
        // The event is sent synchronously to the application object, so the hook's steps have
        // finished when this returns; tests place the cursor with QCursor::setPos first.
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(qApp, &e);
    }
    // The local and global positions are both `at`, which defaults to (5, 5). A move carries no
    // held buttons, and any other type holds `button`. The return value is what event delivery
    // reports, which the tests use to tell whether a press was consumed.
    static bool send(QObject* target, QEvent::Type type, Qt::MouseButton button,
                     QPoint at = {5, 5}) {
        QMouseEvent e(type, at, at, button, type == QEvent::MouseMove ? Qt::NoButton : button, {});
        return QCoreApplication::sendEvent(target, &e);
    }
    static void key(QWidget* target, int qtKey) {
        // A bare key press with no modifiers and no text.
        QKeyEvent e(QEvent::KeyPress, qtKey, {});
        QCoreApplication::sendEvent(target, &e);
    }

    std::unique_ptr<TfmFlashMain> w;
};

TEST_F(Window, FullScreenHasItsBoundsAndLeavingRestoresTheWindowExactly) {
    // The playlist is shown first so the test can check that full screen hides it without changing
    // the user's choice.
    w->tbBtnShowPlayListClick();
    ASSERT_TRUE(w->FPlayListShown);
    const QRect before = w->geometry();
    const Qt::WindowFlags flags = w->windowFlags();

    w->pmmFullScreenClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->FNormalView);
    // The full-screen bounds reach 20 pixels above the screen's top. On a 1920×1080 screen this is
    // (0, -20, 1920, 1100).
    EXPECT_EQ(w->geometry(), QRect(0, -20, screen().width(), screen().height() + 20));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->pnlStatus->isHidden());
    EXPECT_TRUE(w->pnlLeft->isHidden());
    EXPECT_FALSE(w->tbBtnShowPlayList->isVisible());
    EXPECT_TRUE(w->FPlayListShown); // the user's choice stays

    w->pmmFullScreenClick(); // already there: nothing
    EXPECT_EQ(w->geometry(), QRect(0, -20, screen().width(), screen().height() + 20));

    // Setting the counter to 0 here lets the later check show that leaving full screen sets it to
    // 1 rather than leaving it alone.
    w->FIdleTicks = 0;
    w->mmiNormalScreenClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->FNormalView);
    EXPECT_EQ(w->geometry(), before);
    EXPECT_EQ(w->windowFlags(), flags);
    EXPECT_FALSE(w->pnlStatus->isHidden());
    EXPECT_FALSE(w->pnlLeft->isHidden());
    EXPECT_TRUE(w->tbBtnShowPlayList->isVisible());
    EXPECT_EQ(w->FIdleTicks, 1);

    w->mmiNormalScreenClick(); // already there: nothing
    EXPECT_EQ(w->geometry(), before);

    // With the playlist now hidden, the round trip through the toggle button must not bring the
    // left panel back.
    w->tbBtnShowPlayListClick(); // hidden by the user: stays hidden after full screen
    w->btnFullScreenClick();
    EXPECT_FALSE(w->FNormalView);
    w->btnFullScreenClick();
    EXPECT_TRUE(w->FNormalView);
    EXPECT_TRUE(w->pnlLeft->isHidden());
}

// Each preset gives the framed window its named size, and 160 pixels are added while the playlist
// is shown. For example, 800×600 becomes 960×600 and 700×525 becomes 860×525.
TEST_F(Window, PresetsSizeTheWindowAndMakeRoomForThePlaylist) {
    // Sizes of the window with its frame.
    const auto outer = [&] { return w->frameGeometry().size(); };
    w->N800X6002Click();
    EXPECT_EQ(outer(), QSize(800, 600));
    w->tbBtnShowPlayListClick();
    w->N800X6002Click();
    EXPECT_EQ(outer(), QSize(960, 600));
    w->pmmN700X525Click();
    EXPECT_EQ(outer(), QSize(860, 525));
    w->tbBtnShowPlayListClick();
    w->N600X450Click();
    EXPECT_EQ(outer(), QSize(600, 450));

    // In full screen a preset only resizes the borderless window in place at (0, -20). Leaving
    // restores the bounds saved on entry, not the preset's size.
    const QRect before = w->geometry();
    w->EnterFullScreen();
    w->N400X300Click(); // stays borderless, at the top left, in full screen
    EXPECT_EQ(w->geometry(), QRect(0, -20, 400, 300));
    EXPECT_FALSE(w->FNormalView);
    w->LeaveFullScreen();
    EXPECT_EQ(w->geometry(), before);
}

// Showing the playlist widens 500 to 660, and hiding it takes off the same 160. After the user
// narrows the window to 400, hiding would give 240, which is below the least width, so the framed
// window stops at 300.
TEST_F(Window, PlaylistButtonWidensAndNarrowsByThePanel) {
    w->resize(500, 400);
    w->tbBtnShowPlayListClick();
    EXPECT_TRUE(w->FPlayListShown);
    EXPECT_FALSE(w->pnlLeft->isHidden());
    EXPECT_EQ(w->width(), 660);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->WorkSpace->width(), 500); // the movie area keeps its width
    w->tbBtnShowPlayListClick();
    EXPECT_FALSE(w->FPlayListShown);
    EXPECT_EQ(w->width(), 500);

    w->tbBtnShowPlayListClick();
    w->resize(400, 400); // the user narrows the window; hiding cannot go below the minimum
    w->tbBtnShowPlayListClick();
    EXPECT_EQ(w->frameGeometry().width(), 300); // the window's, frame included
}

TEST_F(Window, StayOnTopAndMaximiseInEitherView) {
    // Clicking "never" twice leaves the flag off. Changing window flags in Qt hides a widget, so
    // the test also checks that the window is shown again.
    w->pmmNerverClick();
    EXPECT_FALSE(w->FStayOnTop);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->isVisible());
    w->pmmNerverClick();
    EXPECT_FALSE(w->FStayOnTop);
    w->EnterFullScreen();
    // Clicking "always" twice in full screen keeps the flag on, and leaving full screen keeps both
    // the hint and the frame.
    w->pmmAllwayClick();
    EXPECT_TRUE(w->FStayOnTop);
    w->pmmAllwayClick();
    w->LeaveFullScreen(); // the choice made in full screen stays
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint);

    w->pmmMaxFormClick();
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w->FNormalView);
    // The maximised state is undone before entering full screen, so the second maximise starts
    // from a full-screen window. It maximises the window but keeps the full-screen view.
    w->showNormal();
    w->EnterFullScreen();
    w->pmmMaxFormClick();
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(w->FNormalView);
}

TEST_F(Window, ResizingInTheNormalViewGivesTheMovieTheFocus) {
    // The focus starts in the playlist's tree, so the check shows that the resize itself moves the
    // focus to the movie.
    fmPlayList->rtvFileList->setFocus();
    w->resize(600, 450);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->focusWidget(), w->Flash);
}

TEST_F(Window, DoubleClickOnTheMovieSwitchesTheViewAndStillReachesIt) {
    // Double clicks on the work space or the toolbar, and a right double click on the movie, leave
    // the view as it is. Only a left double click on the movie switches it.
    send(w->WorkSpace, QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(w->tbFlash, QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(w->Flash, QEvent::MouseButtonDblClick, Qt::RightButton);
    EXPECT_TRUE(w->FNormalView);
    EXPECT_FALSE(send(w->Flash, QEvent::MouseButtonDblClick, Qt::LeftButton) &&
                 w->FNormalView); // not swallowed
    EXPECT_FALSE(w->FNormalView);
    // A second left double click switches back to the normal view.
    send(w->Flash, QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_TRUE(w->FNormalView);
}

// Records the mouse presses that reach an object.
class PressRecorder : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        // Returning false passes every event on, so the recorder only counts presses that get as
        // far as the movie's own filters.
        return false;
    }
};

TEST_F(Window, RightPressOnTheMovieOpensTheMenuInsteadOfReachingIt) {
    PressRecorder movie;
    w->Flash->installEventFilter(&movie);
    // The cursor is placed first, and the menu must open at its x position, 200.
    QCursor::setPos(200, 150);
    send(w->tbFlash, QEvent::MouseButtonPress, Qt::RightButton); // elsewhere: nothing here
    EXPECT_FALSE(w->ppmFlash->isVisible());
    EXPECT_TRUE(send(w->Flash, QEvent::MouseButtonPress, Qt::RightButton));
    EXPECT_TRUE(w->ppmFlash->isVisible());
    EXPECT_EQ(w->ppmFlash->x(), 200);
    // The count stays at zero because the right press is consumed before the movie's filters see
    // it. A left press does reach them, which brings the count to 1.
    EXPECT_EQ(movie.presses, 0);
    w->ppmFlash->close();
    send(w->Flash, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(movie.presses, 1);

    w->EnterFullScreen(); // the same in full screen
    // In full screen a right press opens the menu again, and the count stays at 1.
    send(w->Flash, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(w->ppmFlash->isVisible());
    EXPECT_EQ(movie.presses, 1);
}

TEST_F(Window, StatusStripShowsOnTheScreensLowestRowsInFullScreen) {
    const int h = screen().height();
    // The cursor starts on the row that hides the strip in full screen, which shows that the
    // normal view ignores the cursor.
    QCursor::setPos(300, h - 28);
    anyEvent();
    EXPECT_FALSE(w->pnlStatus->isHidden()); // normal view: always shown
    w->EnterFullScreen();
    anyEvent();
    EXPECT_TRUE(w->pnlStatus->isHidden());
    // Rows from h-27 down to h show the strip, h-28 and above hide it. On a 1080-row screen, rows
    // 1053 to 1080 show it and row 1052 hides it.
    const std::pair<int, bool> rows[] = {{h - 27, true},  {h - 1, true}, {h, true},
                                         {h - 28, false}, {0, false},    {h - 20, true}};
    for (const auto& [y, shown] : rows) {
        QCursor::setPos(5, y);
        anyEvent();
        EXPECT_EQ(w->pnlStatus->isHidden(), !shown) << y;
    }
    w->LeaveFullScreen();
    QCursor::setPos(300, 10);
    anyEvent();
    EXPECT_FALSE(w->pnlStatus->isHidden());
}

TEST_F(Window, IdleCursorHidesOnTheThirdTickAndTheMouseShowsIt) {
    // In the normal view the ticks leave the counter at 1.
    for (int i = 0; i < 5; ++i)
        w->TimerPlayCtrlTimer(); // normal view: no counting
    EXPECT_EQ(w->FIdleTicks, 1);
    EXPECT_FALSE(cursorHidden());

    w->EnterFullScreen();
    // Full screen counts from 1: two ticks reach 3, the third hides the cursor and resets the
    // counter to 0, and further ticks keep it at 0 and hidden.
    w->TimerPlayCtrlTimer();
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->FIdleTicks, 3);
    EXPECT_FALSE(cursorHidden());
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->FIdleTicks, 0);
    EXPECT_TRUE(cursorHidden());
    w->TimerPlayCtrlTimer();
    EXPECT_EQ(w->FIdleTicks, 0);
    EXPECT_TRUE(cursorHidden());

    // Releases, double clicks and keys are no mouse activity.
    send(w->WorkSpace, QEvent::MouseButtonRelease, Qt::LeftButton);
    key(w.get(), Qt::Key_A);
    EXPECT_TRUE(cursorHidden());
    // For each button the counter is set to 3, so a single tick hides the cursor. A press then
    // resets the counter to 1 and shows the cursor.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        w->FIdleTicks = 3;
        w->TimerPlayCtrlTimer();
        ASSERT_TRUE(cursorHidden());
        send(w->tbFlash, QEvent::MouseButtonPress, button);
        EXPECT_EQ(w->FIdleTicks, 1);
        EXPECT_FALSE(cursorHidden());
    }
    w->ppmFlash->close();
    // Three ticks from 1 hide the cursor again before the move.
    w->TimerPlayCtrlTimer();
    w->TimerPlayCtrlTimer();
    w->TimerPlayCtrlTimer();
    EXPECT_TRUE(cursorHidden());
    send(w->Flash, QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(w->FIdleTicks, 1);
    EXPECT_FALSE(cursorHidden());

    // Leaving full screen with the cursor hidden gives it back.
    w->TimerPlayCtrlTimer();
    w->TimerPlayCtrlTimer();
    w->TimerPlayCtrlTimer();
    ASSERT_TRUE(cursorHidden());
    w->LeaveFullScreen();
    EXPECT_FALSE(cursorHidden());
    // Leaving full screen removes the override cursor entirely instead of replacing it with a
    // visible shape.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The panel opens with its far corner 4 pixels right of and below the cursor. The area that keeps
// it open includes the lines at its top-left and at the top-left plus its size. One pixel past
// them closes it.
TEST_F(Window, VolumePanelOpensAtTheCursorAndClosesOnePixelOutside) {
    const QPoint cursor = w->mapToGlobal(QPoint(600, 460));
    QCursor::setPos(cursor);
    w->btnSoundClick();
    EXPECT_FALSE(w->pnlSound->isHidden());
    const QPoint topLeft = w->mapToGlobal(w->pnlSound->pos());
    EXPECT_EQ(topLeft + QPoint(w->pnlSound->width(), w->pnlSound->height()), cursor + QPoint(4, 4));
    // An event with the cursor still where the panel opened leaves the panel open.
    anyEvent();
    EXPECT_FALSE(w->pnlSound->isHidden());
    const QPoint corner = topLeft + QPoint(w->pnlSound->width(), w->pnlSound->height());
    for (QPoint edge : {topLeft, corner, QPoint(topLeft.x(), corner.y())}) {
        QCursor::setPos(edge); // on the edge lines: stays open
        anyEvent();
        EXPECT_FALSE(w->pnlSound->isHidden());
    }
    QCursor::setPos(corner + QPoint(0, 1));
    anyEvent();
    EXPECT_TRUE(w->pnlSound->isHidden());
    // The panel reopens at the current cursor, and a point left of the first panel's top-left then
    // closes it.
    w->btnSoundClick();
    QCursor::setPos(topLeft - QPoint(1, 0));
    anyEvent();
    EXPECT_TRUE(w->pnlSound->isHidden());
}

// Records the key presses that reach an object.
class KeyRecorder : public QObject {
public:
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(e)->key();
        // Returning false lets each key go on to the tree after it is recorded.
        return false;
    }
};

TEST_F(Window, EnterTogglesPlayAndPauseAlsoFromThePlaylist) {
    FlashCtrl->FTotalFrames = 5; // as if a movie had completed loading
    w->Flash->setFocus();
    // Return pauses and keypad Enter plays again, so both keys toggle between playing and paused.
    key(w->Flash, Qt::Key_Return);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPaused);
    key(w->Flash, Qt::Key_Enter);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);

    KeyRecorder tree;
    fmPlayList->rtvFileList->installEventFilter(&tree);
    fmPlayList->rtvFileList->setFocus();
    // Return in the playlist's tree toggles playback as well, and the tree still receives the key.
    key(fmPlayList->rtvFileList, Qt::Key_Return);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPaused);
    EXPECT_EQ(tree.keys, QList<int>{Qt::Key_Return}); // and the tree has it too

    // Once stopped, Return has no effect, because it toggles only between playing and paused.
    FlashCtrl->Stop();
    key(fmPlayList->rtvFileList, Qt::Key_Return);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psStopped);
}

TEST_F(Window, EscapeSwitchesTheViewAndF1OpensTheAboutBox) {
    w->Flash->setFocus();
    // Escape toggles the view each time, and Space does not change it.
    key(w->Flash, Qt::Key_Escape);
    EXPECT_FALSE(w->FNormalView);
    key(w->Flash, Qt::Key_Escape);
    EXPECT_TRUE(w->FNormalView);
    key(w->Flash, Qt::Key_Space);
    EXPECT_TRUE(w->FNormalView);

    bool aboutBox = false;
    EXPECT_TRUE(shelltest::WithNextModal(
        [&] { key(w->Flash, Qt::Key_F1); },
        [&](QWidget* modal) { aboutBox = qobject_cast<TDlg*>(modal) != nullptr; }));
    EXPECT_TRUE(aboutBox);
}

} // namespace
