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
#include <QWindow>
#include <algorithm>

namespace {

// The full-screen window reaches this far above the screen, and as far below its top.
constexpr int kHiddenTop = 20;
// The least outer size of the window.
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 225;

} // namespace

void TfmFlashMain::EnterFullScreen() {
    if (!FNormalView) return;
    pnlLeft->hide();
    FSavedBorderStyle = windowFlags() & ~Qt::WindowStaysOnTopHint;
    // A maximised window takes no bounds of its own: it leaves that state for full screen
    // and takes it up again after, over the bounds it had before it was maximised.
    FSavedMaximized = isMaximized();
    const QRect bounds = FSavedMaximized ? normalGeometry() : geometry();
    FSavedLeft = bounds.x();
    FSavedTop = bounds.y();
    FSavedWidth = bounds.width();
    FSavedHeight = bounds.height();
    if (FSavedMaximized) setWindowState(windowState() & ~Qt::WindowMaximized);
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
    // Maximised before, or by "最大化" meanwhile: the view switch leaves that state as it is.
    const bool maximise = FSavedMaximized || isMaximized();
    if (isMaximized()) setWindowState(windowState() & ~Qt::WindowMaximized);
    ApplyWindowFlags(FSavedBorderStyle |
                     (FStayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
    setGeometry(FSavedLeft, FSavedTop, FSavedWidth, FSavedHeight);
    if (maximise) setWindowState(windowState() | Qt::WindowMaximized);
    FSavedMaximized = false;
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
    QWindow* native = windowHandle();
    if (!native) {
        setWindowFlags(flags);
        return;
    }
    // Changed on the live window. Setting the widget's flags would destroy and re-create the
    // native window, and a window manager still busy with the old one may drop the new
    // one's stacking (stay-on-top lost after some view switches).
    overrideWindowFlags(flags);
    native->setFlags(flags);
}

QRect TfmFlashMain::OuterBounds() const {
    const QSize extra = FrameExtra();
    const QMargins frame =
        windowHandle() && !extra.isNull() ? windowHandle()->frameMargins() : QMargins();
    return geometry().marginsAdded(frame);
}

QSize TfmFlashMain::FrameExtra() const {
    // A borderless window has no frame, whatever a frame known before still says.
    const QWindow* native = windowHandle();
    if (!native || (windowFlags() & Qt::FramelessWindowHint)) return {0, 0};
    const QMargins m = native->frameMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void TfmFlashMain::SetOuterWidth(int width) {
    SetOuterSize(QSize(width, OuterBounds().height()));
}

void TfmFlashMain::SetOuterHeight(int height) {
    SetOuterSize(QSize(OuterBounds().width(), height));
}

void TfmFlashMain::SetOuterSize(QSize size) {
    resize(size - FrameExtra());
    const bool framed = !(windowFlags() & Qt::FramelessWindowHint);
    if (framed && FrameExtra().isNull())
        FPendingOuter = size;
    else
        FPendingOuter.reset();
}

void TfmFlashMain::FrameKnown() {
    const QSize extra = FrameExtra();
    if (extra == FLastFrameExtra) return;
    FLastFrameExtra = extra;
    // The least size is one of the outer window.
    setMinimumSize(std::max(0, kMinWidth - extra.width()),
                   std::max(0, kMinHeight - extra.height()));
    if (extra.isNull()) return;
    if (FPendingOuter && !isMaximized() && FNormalView) {
        const QSize outer = *FPendingOuter;
        FPendingOuter.reset();
        resize(outer - extra);
    }
    if (FCentrePending) {
        FCentrePending = false;
        if (QScreen* primary = QGuiApplication::primaryScreen())
            move(primary->geometry().center() - OuterBounds().center() + pos());
    }
}

bool TfmFlashMain::event(QEvent* event) {
    const bool result = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowStateChange:
        FrameKnown();
        break;
    default:
        break;
    }
    return result;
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
