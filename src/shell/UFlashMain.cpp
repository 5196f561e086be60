#include "shell/UFlashMain.h"

#include "common/TextRules.h"
#include "platform/ApplicationEvents.h"
#include "platform/ProgressBar.h"
#include "platform/ShockwaveFlash.h"
#include "platform/SizePanel.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/ServiceHooks.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TfmFlashMain> fmFlashMain;

TfmFlashMain::TfmFlashMain(QWidget* parent) : QMainWindow(parent) {
    // Set first: the playlist window, made during creation, reaches this window already.
    fmFlashMain = this;
    BuildLayout();
    BindEvents();
    FormCreate();
    TimerPlayCtrl->start();
    tmrPlaying->start();
}

TfmFlashMain::~TfmFlashMain() {
    FormDestroy();
    // Nothing may reach this half-destroyed window while its children go.
    delete ApplicationEvents;
    ApplicationEvents = nullptr;
    TimerPlayCtrl->stop();
    tmrPlaying->stop();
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
    };
    WorkSpace->installEventFilter(this);
}

bool TfmFlashMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == WorkSpace && event->type() == QEvent::Resize) WorkSpaceResize();
    return QMainWindow::eventFilter(watched, event);
}

void TfmFlashMain::FormCreate() {
    FLoading = false;
    hooks::LoadGameMenu(ppmFlash);
    ShowLoading(FLoading);
    CenterLoading();
    CreatePlayList();
    pnlLeft->hide();
    FPlayListShown = false;
    if (!KeyPreview) KeyPreview = true;
    FNormalView = true;
    TFlashCtrl::CreateFlashCtrl(*Flash, fmPlayList);
    FIdleTicks = 1;
    if (const QCursor* cursor = QGuiApplication::overrideCursor()) FDefaultCursor = *cursor;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    FStayOnTop = true;
    SetVolume(tbSound->value());
    QGuiApplication::setApplicationDisplayName(windowTitle());
    RegisterFileType(QStringLiteral(".swf"));
    setAcceptDrops(true); // dropped files: the handler comes with the shell integration
    OpenParamFile();
}

void TfmFlashMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    if (!FShownOnce) {
        FShownOnce = true;
        if (QScreen* primary = QGuiApplication::primaryScreen())
            move(primary->geometry().center() - frameGeometry().center() + pos());
    }
    FormShow();
}

void TfmFlashMain::FormShow() {
    hooks::StartUpdateThread();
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

void TfmFlashMain::OpenParamFile() {
    const QString p = QCoreApplication::arguments().value(1);
    if (p.isEmpty()) return;
    const bool wasEmpty = fmPlayList->EntryCount() == 0;
    if (!yx::text::hasSwfExt(p)) return;
    fmPlayList->AddEntry(p);
    if (wasEmpty && fmPlayList->EntryCount() > 0) FlashCtrl->LoadMovie(p);
}

void TfmFlashMain::WorkSpaceResize() {
    CenterLoading();
}

void TfmFlashMain::btnHelpClick() {
    hooks::ShowAboutBox();
}
void TfmFlashMain::pmmUpdateAtClick() {
    hooks::UpdateResourceNow();
}

// Not yet wired: views and geometry, input and volume, monitoring, file association.
void TfmFlashMain::tbBtnShowPlayListClick() {}
void TfmFlashMain::btnFullScreenClick() {}
void TfmFlashMain::pmmFullScreenClick() {}
void TfmFlashMain::mmiNormalScreenClick() {}
void TfmFlashMain::pmmMaxFormClick() {}
void TfmFlashMain::pmmAllwayClick() {}
void TfmFlashMain::pmmNerverClick() {}
void TfmFlashMain::N800X6002Click() {}
void TfmFlashMain::pmmN700X525Click() {}
void TfmFlashMain::N600X450Click() {}
void TfmFlashMain::N400X300Click() {}
void TfmFlashMain::ApplicationEventsMessage(QObject*, QEvent*, bool&) {}
void TfmFlashMain::FormKeyDown(int) {}
void TfmFlashMain::btnSoundClick() {}
void TfmFlashMain::tbSoundChange() {}
void TfmFlashMain::SetVolume(int) {}
void TfmFlashMain::FlashReadyStateChange(int) {}
void TfmFlashMain::TimerPlayCtrlTimer() {}
void TfmFlashMain::tmrPlayingTimer() {}
void TfmFlashMain::tbFlashChange() {}
void TfmFlashMain::RegisterFileType(const QString&) {}
