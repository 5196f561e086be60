#include "shell/UFlashMain.h"

#include "about/UDlg.h"
#include "common/OwnedDialogs.h"
#include "online/ProgressTarget.h"
#include "online/UGameMenu.h"
#include "online/UThread.h"
#include "platform/ApplicationEvents.h"
#include "platform/ProgressBar.h"
#include "platform/ShockwaveFlash.h"
#include "platform/SizePanel.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

QPointer<TfmFlashMain> fmFlashMain;

namespace {

// What launching a catalogue game needs of the program: the controller, reached when the
// game is chosen, and the main window's loading bar.
class TFlashGameLauncher final : public yx::online::GameLauncher {
public:
    TFlashGameLauncher(TShockwaveFlash* flash, TRzProgressBar* bar) : FFlash(flash), FBar(bar) {}

    bool StopMovie() override {
        if (!FlashCtrl) return false;
        FlashCtrl->Stop();
        return true;
    }
    bool LoadMovie(const QString& path) override {
        if (!FlashCtrl || !FFlash) return false;
        FlashCtrl->LoadMovie(path);
        // A file that cannot be opened, or is no movie, fails at once.
        return FFlash->ErrorMessage().isEmpty();
    }
    yx::online::ProgressTarget* LoadingBar() override { return &FBar; }

private:
    QPointer<TShockwaveFlash> FFlash;
    yx::online::ProgressBarTarget FBar;
};

} // namespace

TfmFlashMain::TfmFlashMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), FArguments(arguments) {
    // Set first: the playlist window, made during creation, reaches this window already.
    fmFlashMain = this;
    yx::ui::SetMainWindow(this);
    BuildLayout();
    BindEvents();
    FormCreate();
    TimerPlayCtrl->start();
    tmrPlaying->start();
}

TfmFlashMain::~TfmFlashMain() {
    FormDestroy();
    yx::online::SetGameLauncher(nullptr);
    // Nothing may reach this half-destroyed window while its children go.
    delete ApplicationEvents;
    ApplicationEvents = nullptr;
    TimerPlayCtrl->stop();
    tmrPlaying->stop();
    SetScreenCursor(std::nullopt);
    ReleaseFlashCtrl();
}

void TfmFlashMain::BindEvents() {
    const std::pair<QToolButton*, void (TfmFlashMain::*)()> buttons[] = {
        {tbBtnShowPlayList, &TfmFlashMain::tbBtnShowPlayListClick},
        {tbBtnPlay, &TfmFlashMain::tbBtnPlayClick},
        {btBtnSleep, &TfmFlashMain::btBtnSleepClick},
        {btBtnStop, &TfmFlashMain::btBtnStopClick},
        {tbBtnPrv, &TfmFlashMain::tbBtnPrvClick},
        {tbBtnNext, &TfmFlashMain::tbBtnNextClick},
        {btBtnReplay, &TfmFlashMain::btBtnReplayClick},
        {btBtnReplayList, &TfmFlashMain::btBtnReplayListClick},
        {btnFullScreen, &TfmFlashMain::btnFullScreenClick},
        {btnSound, &TfmFlashMain::btnSoundClick},
        {btnHelp, &TfmFlashMain::btnHelpClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QToolButton::clicked, this, handler);

    const std::pair<QAction*, void (TfmFlashMain::*)()> items[] = {
        {pmmFullScreen, &TfmFlashMain::pmmFullScreenClick},
        {mmiNormalScreen, &TfmFlashMain::mmiNormalScreenClick},
        {pmmMaxForm, &TfmFlashMain::pmmMaxFormClick},
        {pmmAllway, &TfmFlashMain::pmmAllwayClick},
        {pmmNerver, &TfmFlashMain::pmmNerverClick},
        {N800X6002, &TfmFlashMain::N800X6002Click},
        {pmmN700X525, &TfmFlashMain::pmmN700X525Click},
        {N600X450, &TfmFlashMain::N600X450Click},
        {N400X300, &TfmFlashMain::N400X300Click},
        {pmmPlay, &TfmFlashMain::tbBtnPlayClick},
        {pmmSleep, &TfmFlashMain::btBtnSleepClick},
        {pmmStop, &TfmFlashMain::btBtnStopClick},
        {pmmReplay, &TfmFlashMain::btBtnReplayClick},
        {pmmPrv, &TfmFlashMain::tbBtnPrvClick},
        {pmmNext, &TfmFlashMain::tbBtnNextClick},
        {pmmReplayList, &TfmFlashMain::btBtnReplayListClick},
        {pmmExit, &TfmFlashMain::pmmExitClick},
        {pmmDownLoad, &TfmFlashMain::btnHelpClick},
        {pmmUpdateAt, &TfmFlashMain::pmmUpdateAtClick},
    };
    for (const auto& [action, handler] : items)
        connect(action, &QAction::triggered, this, handler);

    connect(tbSound, &QSlider::valueChanged, this, &TfmFlashMain::tbSoundChange);
    connect(tbFlash, &QSlider::valueChanged, this, &TfmFlashMain::tbFlashChange);
    connect(Flash, &TShockwaveFlash::OnReadyStateChange, this,
            &TfmFlashMain::FlashReadyStateChange);
    connect(TimerPlayCtrl, &QTimer::timeout, this, &TfmFlashMain::TimerPlayCtrlTimer);
    connect(tmrPlaying, &QTimer::timeout, this, &TfmFlashMain::tmrPlayingTimer);
    ApplicationEvents->OnMessage = [this](QObject* target, QEvent* event, bool& handled) {
        ApplicationEventsMessage(target, event, handled);
        if (!handled) PreviewKey(target, event, handled);
    };
    WorkSpace->installEventFilter(this);
}

bool TfmFlashMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == WorkSpace && event->type() == QEvent::Resize) WorkSpaceResize();
    // The native window is exposed once the window manager has framed and mapped it: its
    // frame is known from then on, even when nothing moved.
    if (watched == windowHandle() && event->type() == QEvent::Expose) FrameKnown();
    return QMainWindow::eventFilter(watched, event);
}

void TfmFlashMain::FormCreate() {
    FLoading = false;
    LoadGameMenu(ppmFlash);
    ShowLoading(FLoading);
    CenterLoading();
    CreatePlayList();
    pnlLeft->hide();
    FPlayListShown = false;
    if (!KeyPreview) KeyPreview = true;
    FNormalView = true;
    TFlashCtrl::CreateFlashCtrl(*Flash, fmPlayList);
    FGameLauncher = std::make_unique<TFlashGameLauncher>(Flash, rzprgrsbrFlash);
    yx::online::SetGameLauncher(FGameLauncher.get());
    FIdleTicks = 1;
    if (const QCursor* cursor = QGuiApplication::overrideCursor()) FDefaultCursor = *cursor;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FStayOnTop = true;
    SetVolume(tbSound->value());
    // Kept apart from Qt's display name, which the desktop would append to every caption.
    yx::ui::SetApplicationTitle(windowTitle());
    RegisterFileType(QStringLiteral(".swf"));
    setAcceptDrops(true);
    OpenParamFile();
}

void TfmFlashMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Changing the border or the stay-on-top style shows the window again; the window is
    // "shown" once, so one background update check runs per run.
    if (event->spontaneous() || FShownOnce) return;
    FShownOnce = true;
    if (QWindow* native = windowHandle()) native->installEventFilter(this);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        move(primary->geometry().center() - OuterBounds().center() + pos());
    // Centred again once the window manager has framed it, if it had not yet.
    FCentrePending = FrameExtra().isNull() && !(windowFlags() & Qt::FramelessWindowHint);
    FormShow();
}

void TfmFlashMain::FormShow() {
    StartUpdateThread(ppmFlash, fmPlayList ? fmPlayList->ppM : nullptr);
}

void TfmFlashMain::FormDestroy() {
    setAcceptDrops(false);
}

void TfmFlashMain::CreatePlayList() {
    if (fmPlayList) return;
    fmPlayList = new TfmPlayList({pmmOpenFile, pmmAddFile, pmmAddDir, pmmAddUrl});
    fmPlayList->setParent(pnlLeft->ClientArea());
    pnlLeft->ClientArea()->layout()->addWidget(fmPlayList);
    fmPlayList->show();
    btnOpen->setMenu(fmPlayList->ppM);
    // Checked once the command the menu ran has had its turn (it may open a modal dialog).
    connect(fmPlayList->ppM, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, &TfmFlashMain::ReleaseOpenButton); });
}

void TfmFlashMain::ReleaseOpenButton() {
    // A dialog opened from the drop-down takes the mouse away without the button being told:
    // it would stay drawn pressed until the mouse next passed over it.
    btnOpen->setDown(false);
    const bool over = btnOpen->rect().contains(btnOpen->mapFromGlobal(QCursor::pos()));
    if (!over && btnOpen->underMouse()) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(btnOpen, &leave);
        btnOpen->setAttribute(Qt::WA_UnderMouse, false);
    }
    btnOpen->update();
}

void TfmFlashMain::ShowLoading(bool value) {
    pnlFlashProgress->setVisible(value);
}

void TfmFlashMain::CenterLoading() {
    // Centred in the movie area, whether or not the playlist panel is shown.
    pnlFlashProgress->move((WorkSpace->width() - pnlFlashProgress->width()) / 2,
                           (WorkSpace->height() - pnlFlashProgress->height()) / 2);
}

void TfmFlashMain::tbBtnPlayClick() {
    FlashCtrl->Play();
}
void TfmFlashMain::btBtnSleepClick() {
    FlashCtrl->Pause();
}
void TfmFlashMain::btBtnStopClick() {
    FlashCtrl->Stop();
}
void TfmFlashMain::tbBtnPrvClick() {
    FlashCtrl->PlayPrior();
}
void TfmFlashMain::tbBtnNextClick() {
    FlashCtrl->PlayNext();
}
void TfmFlashMain::btBtnReplayClick() {
    FlashCtrl->Replay();
}
void TfmFlashMain::btBtnReplayListClick() {
    FlashCtrl->PlayFirst();
}
void TfmFlashMain::pmmExitClick() {
    QCoreApplication::exit(0);
}

void TfmFlashMain::btnHelpClick() {
    ShowAboutBox(this);
}

void TfmFlashMain::pmmUpdateAtClick() {
    yx::online::UpdateLibraryNow(ppmFlash, FGameLauncher->LoadingBar());
}
