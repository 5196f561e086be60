#pragma once
// The main window: the movie area with its loading indicator, the docked playlist panel,
// the status strip with two toolbars and the seek bar, the volume panel, the movie's
// pop-up menu and two timers.

#include "platform/TrackBar.h"

#include <QCoreApplication>
#include <QCursor>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <optional>

class QAction;
class QEvent;
class QFrame;
class QKeyEvent;
class QMenu;
class QMimeData;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;
class TApplicationEvents;
class TRzProgressBar;
class TRzSizePanel;
class TShockwaveFlash;
namespace yx::online {
class GameLauncher;
}

class TfmFlashMain : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` is the command line as split by the application (arguments[0]: the
    // program); the first argument may name a movie to open.
    explicit TfmFlashMain(const QStringList& arguments = QCoreApplication::arguments(),
                          QWidget* parent = nullptr);
    ~TfmFlashMain() override;

    void CreatePlayList();
    // Draws the open button released, and not hovered unless the mouse is over it.
    void ReleaseOpenButton();
    void ShowLoading(bool value);
    void CenterLoading();

    // Commands of the toolbars and the pop-up menu.
    void tbBtnPlayClick();
    void btBtnSleepClick();
    void btBtnStopClick();
    void tbBtnPrvClick();
    void tbBtnNextClick();
    void btBtnReplayClick();
    void btBtnReplayListClick();
    void pmmExitClick();

    // Views and window geometry.
    void EnterFullScreen();
    void LeaveFullScreen();
    void ToggleFullScreen();
    void ResizeMovieArea(int width, int height); // the window's outer size
    void tbBtnShowPlayListClick();
    void btnFullScreenClick();
    void pmmFullScreenClick();
    void mmiNormalScreenClick();
    void pmmMaxFormClick();
    void pmmAllwayClick();
    void pmmNerverClick();
    void N800X6002Click();
    void pmmN700X525Click();
    void N600X450Click();
    void N400X300Click();
    void WorkSpaceResize();

    // Input, idle cursor and volume.
    void ApplicationEventsMessage(QObject* target, QEvent* event, bool& handled);
    void FormKeyDown(int key); // a Windows virtual-key code: 13 Enter, 27 Escape, 112 F1
    // The player's keys beside those: Space, Left, Right, Ctrl+O, Ctrl+Q, F11. True when
    // the key was taken for one of them (it then goes no further).
    bool PlayerKeyDown(const QKeyEvent& event);
    // Space, Left and Right serve the player only while the movie plays its timeline or is
    // paused by the user; a game (stopped by its own script, or one frame long) keeps them.
    bool TimelineKeysFree() const;
    void SeekBy(int direction); // -1 back, +1 forward, by the seek bar's single step
    void TogglePlayPause();
    void btnSoundClick();
    void tbSoundChange();
    void SetVolume(int value);

    // Playback monitoring and the seek bar.
    void FlashReadyStateChange(int newState);
    void TimerPlayCtrlTimer();
    void tmrPlayingTimer();
    void tbFlashChange();
    void ShowMoviePosition(int frame);
    // The seek bar's steps for a movie of `total` frames.
    void SetSeekSteps(int total);

    // Shell integration, online services, about box.
    void RegisterFileType(const QString& ext);
    void OpenParamFile();
    void WMDropFiles(const QMimeData* files);
    void btnHelpClick();
    void pmmUpdateAtClick();

    // Components, named as in the window's layout.
    QWidget* pnlDisplay;
    QWidget* pnlStatus;
    QWidget* Panel5;
    QWidget* Panel7;
    QWidget* Panel1;
    QWidget* Panel6;
    QToolBar* tbCtrl;
    QToolButton* tbBtnShowPlayList;
    QToolButton* btnOpen;
    QToolButton* tbBtnPlay;
    QToolButton* btBtnSleep;
    QToolButton* btBtnStop;
    QToolButton* tbBtnPrv;
    QToolButton* tbBtnNext;
    QToolButton* btBtnReplay;
    QToolButton* btBtnReplayList;
    QWidget* RzSpacer1;
    QToolBar* RzToolbar1;
    QWidget* rzspcr2;
    QToolButton* btnFullScreen;
    QToolButton* btnSound;
    QToolButton* btnHelp;
    TRzTrackBar* tbFlash;
    QWidget* pnlCenter;
    TRzSizePanel* pnlLeft;
    QWidget* WorkSpace;
    TShockwaveFlash* Flash;
    QWidget* pnlFlashProgress;
    TRzProgressBar* rzprgrsbrFlash;
    QFrame* pnlSound;
    TRzTrackBar* tbSound;
    QList<QPixmap> ImageList1;
    TApplicationEvents* ApplicationEvents;
    QTimer* TimerPlayCtrl;
    QTimer* tmrPlaying;

    QMenu* ppmFlash;
    QMenu* pmmOpen;
    QAction* pmmOpenFile;
    QAction* pmmAddFile;
    QAction* pmmAddDir;
    QAction* pmmAddUrl;
    QAction* N3;
    QMenu* pmmGame;
    QAction* pmmN3;
    QAction* pmmFullScreen;
    QAction* mmiNormalScreen;
    QAction* pmmMaxForm;
    QMenu* N20;
    QAction* pmmAllway;
    QAction* pmmNerver;
    QAction* N800X6002;
    QAction* pmmN700X525;
    QAction* N600X450;
    QAction* N400X300;
    QAction* N23;
    QAction* pmmPlay;
    QAction* pmmSleep;
    QAction* pmmStop;
    QAction* pmmReplay;
    QAction* pmmPrv;
    QAction* pmmNext;
    QAction* pmmReplayList;
    QAction* N5;
    QAction* pmmExit;
    QAction* N2;
    QAction* pmmDownLoad;
    QAction* pmmUpdateAt;

    // The window receives key presses before the control that has the focus.
    bool KeyPreview = false;

    bool FNormalView = true;
    // Before full screen: the window's flags other than stay-on-top (which is switched on its
    // own meanwhile), and its bounds inside the frame, which give back the same window
    // whatever frame the desktop puts round it.
    Qt::WindowFlags FSavedBorderStyle;
    int FSavedLeft = 0;
    int FSavedTop = 0;
    int FSavedWidth = 0;
    int FSavedHeight = 0;
    bool FPlayListShown = false;
    int FIdleTicks = 0;
    std::optional<QCursor> FDefaultCursor; // the application-wide cursor at creation, if any
    int FLastTrackPos = 0;
    bool FStayOnTop = false;
    bool FLoading = false;
    bool FSavedMaximized = false; // maximised before full screen: maximised again after it

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildLayout();
    void BuildStatusStrip();
    void BuildMovieArea();
    void BuildVolumePanel();
    void BuildPopupMenu();
    void BindEvents();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void IdleStep();
    void PreviewKey(QObject* target, QEvent* event, bool& handled);
    void SetScreenCursor(const std::optional<QCursor>& cursor);
    void ApplyWindowFlags(Qt::WindowFlags flags);
    QRect OuterBounds() const; // with the frame
    QSize FrameExtra() const;
    void SetOuterWidth(int width);
    void SetOuterHeight(int height);
    void SetOuterSize(QSize size);
    // The window manager frames the window some time after it is first shown: sizes given
    // for the outer window before then are applied again once the frame is known.
    void FrameKnown();
    void SetToolButtonShown(QToolButton* button, bool shown);

    QStringList FArguments;
    bool FShownOnce = false;
    std::optional<QSize> FPendingOuter; // outer size set before the frame was known
    bool FCentrePending = false;        // the first showing's centring awaits the frame
    QSize FLastFrameExtra{-1, -1};
    bool FInHook = false;
    bool FCursorOverridden = false; // this window has put an application-wide cursor in place
    std::unique_ptr<yx::online::GameLauncher> FGameLauncher;
};

// The single main window; set as soon as its construction starts.
extern QPointer<TfmFlashMain> fmFlashMain;
