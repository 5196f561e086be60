// The player's keys beside the window's own (Space, Left, Right, Ctrl+O, Ctrl+Q, F11), the
// seek bar's steps by the movie's length, and the two track bars taking the mouse across
// their whole face.
#include "ShellTestEnv.h"
#include "SwfWriter.h"
#include "UiTestKit.h"
#include "engine/player/Player.h"
#include "platform/ShockwaveFlash.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/Program.h"
#include "shell/UFlashMain.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class ScriptedFile : public TPlayListDialogs {
public:
    explicit ScriptedFile(QString answer) : file(std::move(answer)) {}
    std::optional<QString> ChooseFile(QWidget*) override {
        ++asked;
        return file;
    }
    std::optional<QString> ChooseFolder(QWidget*) override { return std::nullopt; }
    QString InputAddress(QWidget*) override { return {}; }
    QString file;
    int asked = 0;
};

// Records the key presses that reach an object.
class KeyRecorder : public QObject {
public:
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(e)->key();
        return false;
    }
};

class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        w = std::make_unique<TfmFlashMain>(QStringList{"yingxia"});
        w->TimerPlayCtrl->stop();
        w->tmrPlaying->stop();
        w->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { w.reset(); }

    // `frames` empty frames at `rate`; `stops` puts a stop action in the first frame, as
    // games that run by script do.
    QString movie(int frames, double rate, bool stops = false) {
        yx::testing::SwfWriter writer(6, {0, 550 * 20, 0, 400 * 20}, rate);
        if (stops) writer.raw(12, {0x07, 0x00}); // DoAction: stop, end
        for (int i = 0; i < frames; ++i)
            writer.showFrame();
        const std::vector<uint8_t> bytes = writer.bytes();
        const QString path = dir.filePath(QStringLiteral("m%1.swf").arg(++count));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }
    void load(const QString& path) {
        FlashCtrl->LoadMovie(path);
        ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->ReadyState() == 4; }));
        // The first frame has run (and with it a first frame's script).
        ASSERT_TRUE(uitest::waitFor([&] { return w->Flash->player().root() != nullptr; }));
    }
    // A key pressed where the focus is, as the keyboard would.
    void press(int qtKey, Qt::KeyboardModifiers mods = {}, bool autoRepeat = false) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QKeyEvent e(QEvent::KeyPress, qtKey, mods, QString(), autoRepeat);
        QCoreApplication::sendEvent(target, &e);
    }

    QTemporaryDir dir;
    int count = 0;
    std::unique_ptr<TfmFlashMain> w;
};

struct StepCase {
    const char* name;
    int frames;
    double rate;
    int page;   // a click on the bar
    int single; // an arrow key
};

class SeekSteps : public Keys, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SeekSteps, FollowTheMoviesLengthAndRate) {
    const StepCase& c = GetParam();
    load(movie(c.frames, c.rate));
    EXPECT_EQ(w->tbFlash->maximum(), c.frames);
    EXPECT_EQ(w->tbFlash->pageStep(), c.page);
    EXPECT_EQ(w->tbFlash->singleStep(), c.single);
}

INSTANTIATE_TEST_SUITE_P(Movies, SeekSteps,
                         ::testing::Values(StepCase{"TwoFrames", 2, 12, 1, 1},
                                           StepCase{"Short", 30, 12, 3, 3},
                                           StepCase{"Minute", 720, 12, 72, 60},
                                           StepCase{"FastRate", 3000, 30, 300, 150},
                                           StepCase{"LongSlow", 5000, 1, 500, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keys, AClickBesideTheThumbMovesATenthOfTheMovie) {
    load(movie(400, 1)); // a rate of 1 stands nearly still
    FlashCtrl->Pause();
    w->tbFlash->setValue(0);
    QCoreApplication::processEvents();
    // Right of the thumb, on the strip's lowest row (off the thin track itself).
    QTest::mouseClick(w->tbFlash, Qt::LeftButton, {},
                      QPoint(w->tbFlash->width() * 3 / 4, w->tbFlash->height() - 1));
    EXPECT_EQ(w->tbFlash->value(), 40);
    EXPECT_EQ(w->Flash->FrameNum(), 40);
}

TEST_F(Keys, SpaceAndArrowsDriveAPlayingTimeline) {
    load(movie(400, 1));
    w->Flash->setFocus();
    ASSERT_EQ(FlashCtrl->GetPlayState(), psPlaying);
    ASSERT_TRUE(w->TimelineKeysFree());
    KeyRecorder movieKeys;
    w->Flash->installEventFilter(&movieKeys);

    const int step = w->tbFlash->singleStep(); // 5 frames at a rate of 1
    ASSERT_EQ(step, 5);
    press(Qt::Key_Right);
    press(Qt::Key_Right, {}, true); // held: repeats
    EXPECT_EQ(w->tbFlash->value(), 2 * step);
    EXPECT_EQ(w->Flash->FrameNum(), 2 * step);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying); // plays on from there
    press(Qt::Key_Left);
    EXPECT_EQ(w->Flash->FrameNum(), step);

    press(Qt::Key_Space);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPaused);
    press(Qt::Key_Space, {}, true); // a held key switches once
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPaused);
    press(Qt::Key_Left); // paused: seeking still works and it stays paused
    EXPECT_EQ(w->Flash->FrameNum(), 0);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPaused);
    press(Qt::Key_Space);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);
    EXPECT_TRUE(movieKeys.keys.isEmpty()); // taken by the player, not the movie

    // Enter keeps its own meaning and still reaches the movie.
    press(Qt::Key_Return);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPaused);
    EXPECT_EQ(movieKeys.keys, QList<int>{Qt::Key_Return});
}

struct GameCase {
    const char* name;
    int frames;
    bool stops;
};

class GameKeys : public Keys, public ::testing::WithParamInterface<GameCase> {};

TEST_P(GameKeys, AMovieThatRunsByScriptKeepsSpaceAndArrows) {
    const GameCase& c = GetParam();
    load(movie(c.frames, 12, c.stops));
    w->Flash->setFocus();
    ASSERT_FALSE(w->TimelineKeysFree());
    KeyRecorder movieKeys;
    w->Flash->installEventFilter(&movieKeys);
    const int frame = w->Flash->FrameNum();
    for (int k : {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right})
        press(k);
    EXPECT_EQ(FlashCtrl->GetPlayState(), psPlaying);
    EXPECT_EQ(w->Flash->FrameNum(), frame);
    EXPECT_EQ(movieKeys.keys, (QList<int>{Qt::Key_Space, Qt::Key_Left, Qt::Key_Right}));
    // The window's switches work for games too.
    press(Qt::Key_F11);
    EXPECT_FALSE(w->FNormalView);
    press(Qt::Key_F11);
    EXPECT_TRUE(w->FNormalView);
}

INSTANTIATE_TEST_SUITE_P(Games, GameKeys,
                         ::testing::Values(GameCase{"OneFrame", 1, false},
                                           GameCase{"StoppedByItsScript", 30, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keys, F11SwitchesTheViewAndCtrlOOpensAFile) {
    w->Flash->setFocus();
    press(Qt::Key_F11);
    EXPECT_FALSE(w->FNormalView);
    press(Qt::Key_F11, {}, true); // held: once
    EXPECT_FALSE(w->FNormalView);
    press(Qt::Key_F11);
    EXPECT_TRUE(w->FNormalView);
    press(Qt::Key_F11, Qt::ShiftModifier); // not with other keys held
    EXPECT_TRUE(w->FNormalView);

    const QString file = movie(3, 12);
    auto scripted = std::make_unique<ScriptedFile>(file);
    ScriptedFile* dialogs = scripted.get();
    fmPlayList->SetDialogs(std::move(scripted));
    press(Qt::Key_O); // without Ctrl: nothing
    EXPECT_EQ(dialogs->asked, 0);
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs->asked, 1);
    EXPECT_EQ(fmPlayList->EntryCount(), 1);
    EXPECT_EQ(w->Flash->Movie(), file);
    // From the playlist as well.
    fmPlayList->setFocus();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs->asked, 2);
}

TEST(PlayerKeys, CtrlQEndsTheProgramWithCodeZero) {
    auto& app = *static_cast<QApplication*>(QCoreApplication::instance());
    QTimer::singleShot(0, [] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::sendEvent(fmFlashMain->Flash, &e);
    });
    EXPECT_EQ(RunProgram(app), 0);
    EXPECT_TRUE(fmFlashMain.isNull());
}

class TrackFace : public Keys, public ::testing::WithParamInterface<int> {};

// Across the volume slider: its left edge, the track, its right edge (x in the panel).
TEST_P(TrackFace, TheVolumeSliderTakesClicksAndTheWheelAcrossTheWholePanel) {
    w->pnlSound->show();
    w->pnlSound->raise();
    QCoreApplication::processEvents();
    TRzTrackBar* bar = w->tbSound;
    EXPECT_EQ(bar->geometry(), w->pnlSound->contentsRect()); // it fills the panel
    const int x = GetParam() - bar->x();
    ASSERT_TRUE(bar->rect().contains(QPoint(x, 5)));

    bar->setValue(156);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() - 3)); // low end
    EXPECT_LT(bar->value(), 156);
    const int afterClick = bar->value();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, 2)); // high end
    EXPECT_GT(bar->value(), afterClick);

    bar->setValue(100);
    const QPointF at(x, bar->height() / 2);
    QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &wheel);
    EXPECT_GT(bar->value(), 100);
}

INSTANTIATE_TEST_SUITE_P(Across, TrackFace, ::testing::Values(1, 17, 33),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

TEST_F(Keys, TheThumbIsTakenBesideTheTrackToo) {
    TRzTrackBar* bar = w->tbSound;
    w->pnlSound->show();
    QCoreApplication::processEvents();
    bar->setValue(128);
    // A press level with the thumb but off the thin track holds the thumb: a drag moves it.
    const QPoint onThumb = bar->OnTrack(QPoint(bar->width() - 1, bar->height() / 2));
    EXPECT_NE(onThumb.x(), bar->width() - 1);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() - 1, bar->height() / 2));
    EXPECT_TRUE(bar->isSliderDown());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() - 1, bar->height() / 2));
}

} // namespace
