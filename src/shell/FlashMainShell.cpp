// The main window's ways in from the desktop: the file association, dropped files and the
// file named on the command line.
#include "common/OwnedDialogs.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/ShellIntegration.h"
#include "shell/UFlashMain.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace {

void applyPlan(const yx::shell::OpenPlan& plan) {
    for (const QString& path : plan.add)
        fmPlayList->AddEntry(path);
    if (!plan.play.isEmpty() && FlashCtrl) FlashCtrl->LoadMovie(plan.play);
}

} // namespace

void TfmFlashMain::RegisterFileType(const QString& ext) {
    const yx::shell::RegisterResult result = yx::shell::RegisterFileType(ext);
    if (result.ok()) return;
    // Told once the window is up; the rest of the start, the user's file included, goes on.
    const QPointer<TfmFlashMain> self = this;
    const QString error = result.error;
    QTimer::singleShot(0, this, [self, error] {
        if (self) yx::ui::ShowMessageBox(self, QMessageBox::Warning, error);
    });
}

void TfmFlashMain::OpenParamFile() {
    applyPlan(yx::shell::PlanParamFile(FArguments, fmPlayList->EntryCount() == 0));
}

void TfmFlashMain::WMDropFiles(const QMimeData* files) {
    applyPlan(yx::shell::PlanDroppedFiles(yx::shell::DroppedFileNames(files),
                                          fmPlayList->EntryCount() == 0));
}

void TfmFlashMain::dragEnterEvent(QDragEnterEvent* event) {
    if (yx::shell::CarriesFiles(event->mimeData())) event->acceptProposedAction();
}

void TfmFlashMain::dragMoveEvent(QDragMoveEvent* event) {
    if (yx::shell::CarriesFiles(event->mimeData())) event->acceptProposedAction();
}

void TfmFlashMain::dropEvent(QDropEvent* event) {
    if (!yx::shell::CarriesFiles(event->mimeData())) return;
    event->acceptProposedAction();
    WMDropFiles(event->mimeData());
}
