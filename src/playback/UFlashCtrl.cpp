#include "playback/UFlashCtrl.h"

#include <QTreeWidgetItem>
#include <memory>

TFlashCtrl* FlashCtrl = nullptr;

namespace {
std::unique_ptr<TFlashCtrl> theFlashCtrl;
constexpr int kInfoRole = Qt::UserRole + 1;
} // namespace

TFlashInfo* FlashInfoOf(const QTreeWidgetItem* node) {
    if (!node) return nullptr;
    return static_cast<TFlashInfo*>(node->data(0, kInfoRole).value<void*>());
}

void SetFlashInfo(QTreeWidgetItem* node, TFlashInfo* info) {
    node->setData(0, kInfoRole, QVariant::fromValue(static_cast<void*>(info)));
}

void TFlashCtrl::CreateFlashCtrl(IShockwaveFlash& flash, IFlashPlayList* playList) {
    theFlashCtrl = std::make_unique<TFlashCtrl>(flash, playList);
    FlashCtrl = theFlashCtrl.get();
}

void ReleaseFlashCtrl() {
    FlashCtrl = nullptr;
    theFlashCtrl.reset();
}

TFlashCtrl::TFlashCtrl(IShockwaveFlash& flash, IFlashPlayList* playList)
    : FFlash(flash), FPlayList(playList) {}

TPlayState TFlashCtrl::Play() {
    if (FTotalFrames <= 0 || FFlash.Playing()) return FPlayState;
    FFlash.Play();
    FPlayState = psPlaying;
    return FPlayState;
}

TPlayState TFlashCtrl::Pause() {
    FFlash.Stop();
    FPlayState = psPaused;
    return FPlayState;
}

TPlayState TFlashCtrl::Stop() {
    FFlash.StopPlay();
    FFlash.Rewind();
    FPlayState = psStopped;
    return FPlayState;
}

TPlayState TFlashCtrl::Replay() {
    if (FTotalFrames <= 0) return FPlayState;
    Stop();
    return Play();
}

TPlayState TFlashCtrl::LoadMovie(const QString& path) {
    FFlash.SetMovie(path);
    // Until a movie has completed loading the new one only starts by itself.
    return Replay();
}

void TFlashCtrl::LoadEntry(QTreeWidgetItem* node) {
    if (!node) return;
    if (const TFlashInfo* info = FlashInfoOf(node)) LoadMovie(info->FilePath);
}

void TFlashCtrl::PlayNext() {
    if (FPlayList) LoadEntry(FPlayList->SelectNext());
}

void TFlashCtrl::PlayPrior() {
    if (FPlayList) LoadEntry(FPlayList->SelectPrior());
}

void TFlashCtrl::PlayFirst() {
    if (FPlayList) LoadEntry(FPlayList->SelectFirst());
}

int TFlashCtrl::GetFrameNum() const {
    return FFlash.FrameNum();
}

void TFlashCtrl::GotoFrame(int frame) {
    if (frame >= 0 && frame <= FTotalFrames) FFlash.GotoFrame(frame);
}
