// Watching the movie: the loading indicator, the end of a movie, moving on through the
// playlist, and the seek bar in both directions.
#include "engine/player/Player.h"
#include "platform/ProgressBar.h"
#include "platform/ShockwaveFlash.h"
#include "playback/UFlashCtrl.h"
#include "playlist/UPlayListFrm.h"
#include "shell/UFlashMain.h"

#include <QSlider>
#include <algorithm>
#include <cmath>

namespace {

// Arrow keys move the movie by this much of its time, at its frame rate.
constexpr double kSeekSeconds = 5;
// The frame clock's rate for a movie whose header gives none.
constexpr double kDefaultRate = 60;

} // namespace

void TfmFlashMain::FlashReadyStateChange(int newState) {
    if (newState == 3) {
        FLoading = true;
        ShowLoading(true);
        return;
    }
    if (newState != 4) return;
    FLoading = false;
    ShowLoading(false);
    const int total = Flash->TotalFrames();
    if (FlashCtrl) FlashCtrl->FTotalFrames = total;
    // A count below the bar's position pulls the position down: the program's own move, which
    // must not seek the new movie to its end (it would be over before it began).
    FLastTrackPos = std::min(tbFlash->value(), std::max(total, tbFlash->minimum()));
    tbFlash->setMaximum(total);
    SetSeekSteps(total);
}

void TfmFlashMain::SetSeekSteps(int total) {
    // A click on the bar moves a tenth of the movie; an arrow key some seconds of it (no more
    // than the click), whatever the movie's length.
    const int page = std::max(1, total / 10);
    const double rate = Flash->player().stage().frameRate;
    const int seconds = int(std::lround(kSeekSeconds * (rate > 0 ? rate : kDefaultRate)));
    tbFlash->setPageStep(page);
    tbFlash->setSingleStep(std::clamp(seconds, 1, page));
}

void TfmFlashMain::TimerPlayCtrlTimer() {
    IdleStep();
    if (!FlashCtrl) return;
    // The frame count is that of the last movie that completed loading, so reaching it is the
    // end only for a movie that has completed loading; before any has, nothing is at its end.
    if (Flash->ReadyState() == 4 && FlashCtrl->GetFrameNum() == FlashCtrl->FTotalFrames)
        FlashCtrl->Stop();
    if (FlashCtrl->GetPlayState() == psStopped && fmPlayList && fmPlayList->EntryCount() > 0) {
        QTreeWidgetItem* entry = fmPlayList->SelectNext();
        if (!entry) entry = fmPlayList->SelectFirst();
        if (const TFlashInfo* info = FlashInfoOf(entry)) FlashCtrl->LoadMovie(info->FilePath);
    }
    if (FLoading) {
        rzprgrsbrFlash->SetPercent(rzprgrsbrFlash->Tag);
        rzprgrsbrFlash->Tag = (rzprgrsbrFlash->Tag + 4) % 100;
    }
}

void TfmFlashMain::tmrPlayingTimer() {
    // While the user holds the thumb it stays under the mouse; the movie follows the thumb.
    if (!FlashCtrl || tbFlash->isSliderDown()) return;
    ShowMoviePosition(FlashCtrl->FTotalFrames > 0 ? Flash->FrameNum() : 0);
}

void TfmFlashMain::ShowMoviePosition(int frame) {
    const int total = FlashCtrl ? FlashCtrl->FTotalFrames : 0;
    if (total == 0) {
        FLastTrackPos = 0;
        tbFlash->setValue(0);
        return;
    }
    // 64 bits: the product passes 32 bits beyond 46340 frames. Kept within the bar (a new
    // movie may run past the old count before its own is known), so that the change event
    // this raises finds FLastTrackPos and does not seek.
    const qint64 pos = qint64(tbFlash->maximum()) * frame / total;
    FLastTrackPos = int(std::clamp<qint64>(pos, tbFlash->minimum(), tbFlash->maximum()));
    if (FLastTrackPos != tbFlash->value()) tbFlash->setValue(FLastTrackPos);
}

void TfmFlashMain::tbFlashChange() {
    if (!FlashCtrl) return;
    const int total = FlashCtrl->FTotalFrames;
    if (total <= 0) {
        ShowMoviePosition(0);
        return;
    }
    const int position = tbFlash->value();
    if (position == FLastTrackPos) return; // the program moved it
    FLastTrackPos = position;
    const int maximum = tbFlash->maximum();
    if (maximum <= 0) return;
    FlashCtrl->GotoFrame(int(qint64(position) * total / maximum));
    // A seek halts the movie; a movie that was playing plays on from there.
    if (!Flash->IsPlaying() && FlashCtrl->GetPlayState() == psPlaying) FlashCtrl->Play();
}
