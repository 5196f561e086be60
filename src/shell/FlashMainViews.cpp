// The main window's two views, its geometry commands and the playlist panel.
#include "shell/UFlashMain.h"

void TfmFlashMain::EnterFullScreen() {}
void TfmFlashMain::LeaveFullScreen() {}
void TfmFlashMain::ToggleFullScreen() {}
void TfmFlashMain::ResizeMovieArea(int, int) {}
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
void TfmFlashMain::ApplyWindowFlags(Qt::WindowFlags) {}
QSize TfmFlashMain::FrameExtra() const {
    return {};
}
void TfmFlashMain::SetOuterWidth(int) {}
void TfmFlashMain::SetOuterHeight(int) {}
void TfmFlashMain::SetToolButtonShown(QToolButton*, bool) {}

void TfmFlashMain::WorkSpaceResize() {
    CenterLoading();
}
