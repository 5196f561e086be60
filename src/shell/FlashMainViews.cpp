// The main window's two views (normal and full screen), its geometry commands and the
// playlist panel.
#include "platform/ShockwaveFlash.h"
#include "platform/SizePanel.h"
#include "shell/UFlashMain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

namespace {

// The full-screen window reaches this far above the screen, and as far below its top.
constexpr int kHiddenTop = 20;

} // namespace

void TfmFlashMain::EnterFullScreen() {
    if (!FNormalView) return;
    pnlLeft->hide();
    FSavedBorderStyle = windowFlags() & ~Qt::WindowStaysOnTopHint;
    const QRect bounds = geometry();
    FSavedLeft = bounds.x();
    FSavedTop = bounds.y();
    FSavedWidth = bounds.width();
    FSavedHeight = bounds.height();
    ApplyWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, width(), height());
    setGeometry(area.x(), area.y() - kHiddenTop, area.width(), area.height() + kHiddenTop);
    FNormalView = false;
    pnlStatus->hide();
    SetToolButtonShown(tbBtnShowPlayList, false);
}

void TfmFlashMain::LeaveFullScreen() {
    if (FNormalView) return;
    ApplyWindowFlags(FSavedBorderStyle |
                     (FStayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    setGeometry(FSavedLeft, FSavedTop, FSavedWidth, FSavedHeight);
    FNormalView = true;
    pnlStatus->show();
    FIdleTicks = 1;
    // A cursor hidden for idleness would stay hidden in the normal view, where nothing
    // shows it again.
    SetScreenCursor(FDefaultCursor);
    pnlLeft->setVisible(FPlayListShown);
    SetToolButtonShown(tbBtnShowPlayList, true);
}

void TfmFlashMain::ToggleFullScreen() {
    if (FNormalView)
        EnterFullScreen();
    else
        LeaveFullScreen();
}

void TfmFlashMain::WorkSpaceResize() {
    if (FNormalView) {
        tbFlash->setFocus();
        Flash->setFocus();
    } else if (Flash->isVisible()) {
        Flash->update();
    }
    CenterLoading();
}

void TfmFlashMain::ResizeMovieArea(int width, int height) {
    if (!pnlLeft->isHidden()) width += pnlLeft->width();
    SetOuterWidth(width);
    SetOuterHeight(height);
}

void TfmFlashMain::tbBtnShowPlayListClick() {
    pnlLeft->setVisible(pnlLeft->isHidden());
    FPlayListShown = !pnlLeft->isHidden();
    // The movie area keeps its width.
    const int change = FPlayListShown ? pnlLeft->width() : -pnlLeft->width();
    resize(width() + change, height());
}

void TfmFlashMain::btnFullScreenClick() {
    ToggleFullScreen();
}
void TfmFlashMain::pmmFullScreenClick() {
    EnterFullScreen();
}
void TfmFlashMain::mmiNormalScreenClick() {
    LeaveFullScreen();
}

void TfmFlashMain::pmmMaxFormClick() {
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmFlashMain::pmmAllwayClick() {
    if (FStayOnTop) return;
    ApplyWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    FStayOnTop = true;
}

void TfmFlashMain::pmmNerverClick() {
    if (!FStayOnTop) return;
    ApplyWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
    FStayOnTop = false;
}

void TfmFlashMain::N800X6002Click() {
    ResizeMovieArea(800, 600);
}
void TfmFlashMain::pmmN700X525Click() {
    ResizeMovieArea(700, 525);
}
void TfmFlashMain::N600X450Click() {
    ResizeMovieArea(600, 450);
}
void TfmFlashMain::N400X300Click() {
    ResizeMovieArea(400, 300);
}

void TfmFlashMain::ApplyWindowFlags(Qt::WindowFlags flags) {
    if (flags == windowFlags()) return;
    // Changing the flags hides a shown window.
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown) show();
}

QRect TfmFlashMain::OuterBounds() const {
    // A borderless window has no frame, whatever a frame known before still says.
    return windowFlags() & Qt::FramelessWindowHint ? geometry() : frameGeometry();
}

QSize TfmFlashMain::FrameExtra() const {
    return OuterBounds().size() - geometry().size();
}

void TfmFlashMain::SetOuterWidth(int width) {
    resize(width - FrameExtra().width(), height());
}

void TfmFlashMain::SetOuterHeight(int height) {
    resize(width(), height - FrameExtra().height());
}

void TfmFlashMain::SetToolButtonShown(QToolButton* button, bool shown) {
    // A toolbar shows and hides its widgets through their actions.
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    if (!bar) {
        button->setVisible(shown);
        return;
    }
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) == button) action->setVisible(shown);
}
