// The main window's components: tree, sizes, colours, toolbars and the pop-up menu.
#include "platform/ApplicationEvents.h"
#include "platform/Fonts.h"
#include "platform/ProgressBar.h"
#include "platform/ShockwaveFlash.h"
#include "platform/SizePanel.h"
#include "resources/Resources.h"
#include "shell/UFlashMain.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kStripColour(90, 90, 90); // 5921370

// Zeroes both margins and spacing so nested panels sit flush. A caller that wants a border sets
// margins after this call, as the status strip does, because a later setContentsMargins overrides
// these.
void noMargins(QLayout* layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// The background is painted only when a valid colour is passed. The default QColor() is invalid,
// so such a panel stays transparent over its parent. Without setAutoFillBackground the palette's
// Window colour would not be drawn at all.
QWidget* panel(QWidget* parent, const char* name, const QColor& colour = QColor()) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    if (colour.isValid()) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, colour);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
    return w;
}

// A grooved vertical line, the toolbars' spacer.
QWidget* groove(QWidget* parent, const char* name, int width) {
    // The holder fixes the width. The line is centred in it and stops 3 pixels short of the top
    // and bottom, so it is shorter than the buttons beside it.
    auto* holder = new QWidget(parent);
    holder->setObjectName(QLatin1String(name));
    holder->setFixedWidth(width);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 3, 0, 3);
    auto* line = new QFrame(holder);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line, 0, Qt::AlignHCenter);
    return holder;
}

// The toolbar is fixed in place and cannot float. The style sheet removes its border, padding and
// spacing, so its buttons touch each other and fit the strip's height.
QToolBar* toolbar(QWidget* parent, const char* name) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setStyleSheet(QStringLiteral(
        "QToolBar { border: 0px; padding: 0px; spacing: 0px; background: transparent; }"));
    return bar;
}

} // namespace

// Order matters here. ImageList1 must be filled before BuildStatusStrip reads images by index.
// pnlDisplay must exist before BuildStatusStrip, because it is pnlStatus's parent.
void TfmFlashMain::BuildLayout() {
    setObjectName(QStringLiteral("fmFlashMain"));
    setWindowTitle(QStringLiteral("影匣 - 青禾绿色版 "));
    setWindowIcon(yx::resources::programIcon());
    setFont(yx::platform::songFont(13));
    // Outer sizes, frame included; they are made good once the window manager has framed
    // the window (FrameKnown).
    SetOuterSize(QSize(700, 525));
    // Until FrameKnown learns the frame and subtracts it, this least size applies to the client
    // area. It is the same 300 by 225 as the outer minimum.
    setMinimumSize(300, 225);

    // This loads indices 0 to 35. The highest image the buttons use is 35.
    for (int i = 0; i < 36; ++i)
        ImageList1.append(yx::resources::toolbarImage(i));

    pnlDisplay = panel(this, "pnlDisplay");
    setCentralWidget(pnlDisplay);
    auto* displayLayout = new QVBoxLayout(pnlDisplay);
    noMargins(displayLayout);
    pnlCenter = panel(pnlDisplay, "pnlCenter");
    // Stretch 1 gives pnlCenter all the height that the fixed 27-pixel status strip leaves.
    displayLayout->addWidget(pnlCenter, 1);
    BuildStatusStrip();
    displayLayout->addWidget(pnlStatus);
    BuildMovieArea();
    BuildVolumePanel();
    BuildPopupMenu();

    ApplicationEvents = new TApplicationEvents(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));
    // Only the intervals are set here; neither timer is started in this method.
    TimerPlayCtrl = new QTimer(this);
    TimerPlayCtrl->setObjectName(QStringLiteral("TimerPlayCtrl"));
    TimerPlayCtrl->setInterval(1000);
    tmrPlaying = new QTimer(this);
    tmrPlaying->setObjectName(QStringLiteral("tmrPlaying"));
    tmrPlaying->setInterval(50);
}

// The strip has three parts. Panel7 is a fixed-width area for the play controls, Panel6 stretches
// around the seek bar, and Panel1 is a fixed-width area for the right-hand buttons. Every nested
// panel gets the same colour so the strip reads as one band.
void TfmFlashMain::BuildStatusStrip() {
    pnlStatus = panel(pnlDisplay, "pnlStatus", kStripColour);
    pnlStatus->setFixedHeight(27);
    auto* statusLayout = new QHBoxLayout(pnlStatus);
    noMargins(statusLayout);
    Panel5 = panel(pnlStatus, "Panel5", kStripColour);
    statusLayout->addWidget(Panel5);
    auto* strip = new QHBoxLayout(Panel5);
    noMargins(strip);
    // With 2 pixels top and bottom inside the 27-pixel strip, 23 pixels remain, which is exactly
    // the button height.
    strip->setContentsMargins(2, 2, 2, 2);

    Panel7 = panel(Panel5, "Panel7", kStripColour);
    // The control buttons take 25 + 39 + 7 × 25 = 239 pixels. Adding the 8-pixel spacer gives 247.
    Panel7->setFixedWidth(247);
    Panel6 = panel(Panel5, "Panel6", kStripColour);
    Panel1 = panel(Panel5, "Panel1", kStripColour);
    // The 18-pixel groove plus three 25-pixel buttons gives 93.
    Panel1->setFixedWidth(93);
    strip->addWidget(Panel7);
    strip->addWidget(Panel6, 1);
    strip->addWidget(Panel1);

    // Each button is 23 high to fill the strip's inner height. An image index past the list's end
    // yields an empty pixmap, because QList::value returns a default value when the index is out
    // of range.
    auto button = [this](QToolBar* bar, const char* name, const QString& hint, int image,
                         int width = 25) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setIcon(QIcon(ImageList1.value(image)));
        b->setAutoRaise(true);
        b->setFixedSize(width, 23);
        b->setIconSize(QSize(16, 16));
        bar->addWidget(b);
        return b;
    };
    // This replaces the icon with one that carries its own pixmap for the disabled state. A
    // disabled button then shows that image instead of Qt's greyed-out copy of the normal one.
    auto withDisabledImage = [this](QToolButton* b, int normal, int disabled) {
        QIcon icon(ImageList1.value(normal));
        icon.addPixmap(ImageList1.value(disabled), QIcon::Disabled);
        b->setIcon(icon);
    };

    tbCtrl = toolbar(Panel7, "tbCtrl");
    auto* left = new QHBoxLayout(Panel7);
    noMargins(left);
    left->addWidget(tbCtrl);
    tbBtnShowPlayList = button(tbCtrl, "tbBtnShowPlayList", QStringLiteral("播放列表"), 0);
    btnOpen = button(tbCtrl, "btnOpen", QStringLiteral("打开文件"), 30, 39);
    withDisabledImage(btnOpen, 30, 31);
    btnOpen->setPopupMode(QToolButton::InstantPopup); // drops its menu when pressed anywhere
    tbBtnPlay = button(tbCtrl, "tbBtnPlay", QStringLiteral("播放"), 2);
    btBtnSleep = button(tbCtrl, "btBtnSleep", QStringLiteral("暂停"), 4);
    btBtnStop = button(tbCtrl, "btBtnStop", QStringLiteral("停止"), 6);
    tbBtnPrv = button(tbCtrl, "tbBtnPrv", QStringLiteral("上一首"), 8);
    tbBtnNext = button(tbCtrl, "tbBtnNext", QStringLiteral("下一首"), 10);
    btBtnReplay = button(tbCtrl, "btBtnReplay", QStringLiteral("重播"), 18);
    btBtnReplayList = button(tbCtrl, "btBtnReplayList", QStringLiteral("全部重播"), 12);
    // The last spacer wraps to a second row below the strip and is never seen.
    RzSpacer1 = groove(tbCtrl, "RzSpacer1", 8);
    // The spacer is hidden through the action that addWidget returns, because a toolbar controls
    // its widgets' visibility through their actions.
    tbCtrl->addWidget(RzSpacer1)->setVisible(false);

    RzToolbar1 = toolbar(Panel1, "RzToolbar1");
    auto* right = new QHBoxLayout(Panel1);
    noMargins(right);
    right->addWidget(RzToolbar1);
    rzspcr2 = groove(RzToolbar1, "rzspcr2", 18);
    RzToolbar1->addWidget(rzspcr2);
    btnFullScreen = button(RzToolbar1, "btnFullScreen", QStringLiteral("全屏切换"), 16);
    btnSound = button(RzToolbar1, "btnSound", QStringLiteral("音量"), 15);
    btnHelp = button(RzToolbar1, "btnHelp", QStringLiteral("联系我们"), 34);
    withDisabledImage(btnHelp, 34, 35);

    tbFlash = new TRzTrackBar(Qt::Horizontal, Panel6);
    tbFlash->setObjectName(QStringLiteral("tbFlash"));
    // A placeholder range. FlashReadyStateChange sets the maximum to the movie's frame count once
    // the movie has loaded.
    tbFlash->setRange(0, 10);
    tbFlash->setValue(0);
    tbFlash->setTickPosition(QSlider::NoTicks);
    // White track 4 pixels high, 9 pixels in from each end, framed in grey-text colour; a box
    // thumb; the hot-track colour is sky blue's complement.
    tbFlash->setStyleSheet(QStringLiteral(
        "QSlider { background: palette(button); }"
        "QSlider::groove:horizontal { height: 4px; margin: 0 9px; background: white;"
        " border: 1px solid #808080; }"
        "QSlider::handle:horizontal { width: 8px; margin: -6px -4px; background: palette(button);"
        " border: 1px solid #606060; }"
        "QSlider::handle:horizontal:hover { border-color: #783114; }"));
    auto* seek = new QHBoxLayout(Panel6);
    noMargins(seek);
    seek->addWidget(tbFlash);
}

void TfmFlashMain::BuildMovieArea() {
    auto* centerLayout = new QHBoxLayout(pnlCenter);
    noMargins(centerLayout);
    pnlLeft = new TRzSizePanel(pnlCenter);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    // The playlist side panel can be at most 200 pixels wide and starts at 160. ResizeMovieArea
    // and tbBtnShowPlayListClick add or remove this width, so the movie area keeps its size.
    pnlLeft->SetMaxWidth(200);
    pnlLeft->SetPanelWidth(160);
    auto* leftLayout = new QVBoxLayout(pnlLeft->ClientArea());
    noMargins(leftLayout);
    WorkSpace = panel(pnlCenter, "WorkSpace");
    centerLayout->addWidget(pnlLeft);
    // Stretch 1 gives WorkSpace, and so the movie, all the width the side panel leaves.
    centerLayout->addWidget(WorkSpace, 1);

    auto* workLayout = new QVBoxLayout(WorkSpace);
    noMargins(workLayout);
    Flash = new TShockwaveFlash(WorkSpace);
    Flash->setObjectName(QStringLiteral("Flash"));
    // The blank cursor that IdleStep sets is an application override cursor. It takes precedence
    // over this per-widget hand cursor until SetScreenCursor restores it.
    Flash->setCursor(Qt::PointingHandCursor);
    // A right-button press on the movie opens the window's own menu (the application hook).
    Flash->setContextMenuPolicy(Qt::PreventContextMenu);
    workLayout->addWidget(Flash);

    // In front of the movie, outside the layout: CenterLoading places it.
    pnlFlashProgress = panel(WorkSpace, "pnlFlashProgress", Qt::black);
    pnlFlashProgress->setGeometry(120, 176, 200, 24);
    rzprgrsbrFlash = new TRzProgressBar(pnlFlashProgress);
    rzprgrsbrFlash->setObjectName(QStringLiteral("rzprgrsbrFlash"));
    rzprgrsbrFlash->setFont(yx::platform::songFont(13));
    rzprgrsbrFlash->setAlignment(Qt::AlignCenter);
    rzprgrsbrFlash->setStyleSheet(QStringLiteral(
        "QProgressBar { background: black; color: yellow; border: 1px solid palette(base);"
        " padding: 0px; }"
        "QProgressBar::chunk { background: yellow; }"));
    auto* progressLayout = new QHBoxLayout(pnlFlashProgress);
    noMargins(progressLayout);
    progressLayout->addWidget(rzprgrsbrFlash);
    // This keeps the loading bar above Flash, its sibling in WorkSpace. Because it is outside the
    // layout, nothing else orders the two widgets.
    pnlFlashProgress->raise();
}

void TfmFlashMain::BuildVolumePanel() {
    // The panel's parent is the window itself, not a layout, so it floats over the central widget.
    // btnSoundClick repositions it next to the cursor, which makes this starting geometry
    // temporary.
    pnlSound = new QFrame(this);
    pnlSound->setObjectName(QStringLiteral("pnlSound"));
    pnlSound->setFrameStyle(QFrame::Panel | QFrame::Plain);
    pnlSound->setLineWidth(1);
    pnlSound->setAutoFillBackground(true);
    pnlSound->setGeometry(521, 276, 36, 105);
    tbSound = new TRzTrackBar(Qt::Vertical, pnlSound);
    tbSound->setObjectName(QStringLiteral("tbSound"));
    tbSound->setRange(0, 255); // top end 255, bottom end 0
    // SetVolume puts the value in bits 8–15 and 24–31 of the level it passes to waveOutSetVolume.
    // So 156 means 156 × 256 = 39936 for each channel.
    tbSound->setValue(156);
    tbSound->setTickPosition(QSlider::NoTicks);
    tbSound->setStyleSheet(QStringLiteral(
        "QSlider::groove:vertical { width: 5px; margin: 14px 0; background: white;"
        " border: 1px solid #808080; }"
        "QSlider::handle:vertical { height: 8px; margin: -4px -8px; background: #d8d8d8;"
        " border: 1px solid #606060; }"));
    // The slider fills the panel inside its border, so that all of it takes the mouse.
    auto* layout = new QVBoxLayout(pnlSound);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tbSound);
    pnlSound->raise();
}

// Menus are separate pop-up windows. The window's font is copied to each menu explicitly, here and
// in the submenu helper.
void TfmFlashMain::BuildPopupMenu() {
    ppmFlash = new QMenu(this);
    ppmFlash->setObjectName(QStringLiteral("ppmFlash"));
    ppmFlash->setFont(font());
    auto submenu = [this](QMenu* parent, const char* name, const QString& caption) {
        auto* menu = new QMenu(caption, parent);
        menu->setObjectName(QLatin1String(name));
        menu->setFont(font());
        parent->addMenu(menu);
        return menu;
    };
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    auto separator = [](QMenu* menu, const char* name) {
        QAction* action = menu->addSeparator();
        action->setObjectName(QLatin1String(name));
        return action;
    };

    pmmOpen = submenu(ppmFlash, "pmmOpen", QStringLiteral("打开"));
    // Ctrl+O in PlayerKeyDown triggers this action, so the shortcut does whatever is connected to
    // it.
    pmmOpenFile = item(pmmOpen, "pmmOpenFile", QStringLiteral("打开文件"));
    pmmAddFile = item(pmmOpen, "pmmAddFile", QStringLiteral("添加文件"));
    pmmAddDir = item(pmmOpen, "pmmAddDir", QStringLiteral("添加文件夹"));
    pmmAddUrl = item(pmmOpen, "pmmAddUrl", QStringLiteral("添加链接(URL)"));
    N3 = separator(ppmFlash, "N3");
    pmmGame = submenu(ppmFlash, "pmmGame", QStringLiteral("Flash游戏"));
    pmmN3 = separator(ppmFlash, "pmmN3");
    pmmFullScreen = item(ppmFlash, "pmmFullScreen", QStringLiteral("全屏"));
    mmiNormalScreen = item(ppmFlash, "mmiNormalScreen", QStringLiteral("正常"));
    pmmMaxForm = item(ppmFlash, "pmmMaxForm", QStringLiteral("最大化"));
    N20 = submenu(ppmFlash, "N20", QStringLiteral("最前端"));
    pmmAllway = item(N20, "pmmAllway", QStringLiteral("始终"));
    pmmNerver = item(N20, "pmmNerver", QStringLiteral("从不"));
    auto* stayOnTop = new QActionGroup(N20);
    // The group is exclusive, so exactly one of "always" and "never" stays checked. It starts on
    // "always".
    stayOnTop->setExclusive(true);
    for (QAction* radio : {pmmAllway, pmmNerver}) {
        radio->setCheckable(true);
        stayOnTop->addAction(radio);
    }
    pmmAllway->setChecked(true);
    // Each size item's handler passes its numbers to ResizeMovieArea, which adds the side panel's
    // width while the panel is shown. For example, 800 X 600 with a 160-pixel playlist gives an
    // outer width of 960.
    N800X6002 = item(ppmFlash, "N800X6002", QStringLiteral("800 X 600"));
    pmmN700X525 = item(ppmFlash, "pmmN700X525", QStringLiteral("700 X 525"));
    N600X450 = item(ppmFlash, "N600X450", QStringLiteral("600 X 450"));
    N400X300 = item(ppmFlash, "N400X300", QStringLiteral("400 X 300"));
    N23 = separator(ppmFlash, "N23");
    pmmPlay = item(ppmFlash, "pmmPlay", QStringLiteral("播放"));
    pmmSleep = item(ppmFlash, "pmmSleep", QStringLiteral("暂停"));
    pmmStop = item(ppmFlash, "pmmStop", QStringLiteral("停止"));
    pmmReplay = item(ppmFlash, "pmmReplay", QStringLiteral("重播"));
    pmmPrv = item(ppmFlash, "pmmPrv", QStringLiteral("上一个(首)"));
    pmmNext = item(ppmFlash, "pmmNext", QStringLiteral("下一个(首)"));
    pmmReplayList = item(ppmFlash, "pmmReplayList", QStringLiteral("重播列表"));
    N5 = separator(ppmFlash, "N5");
    // Ctrl+Q in PlayerKeyDown calls pmmExitClick directly rather than triggering this action.
    pmmExit = item(ppmFlash, "pmmExit", QStringLiteral("退出"));
    N2 = separator(ppmFlash, "N2");
    pmmDownLoad = item(ppmFlash, "pmmDownLoad", QStringLiteral("下载最新版本"));
    pmmUpdateAt = item(ppmFlash, "pmmUpdateAt", QStringLiteral("更新补丁"));
}
