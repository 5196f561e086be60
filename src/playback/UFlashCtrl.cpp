#include "playback/UFlashCtrl.h"

#include "common/TextRules.h"
#include "platform/ShockwaveFlash.h"
#include "playback/MovieNotice.h"

#include <QFileInfo>
#include <QTreeWidgetItem>
#include <QUrl>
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
    : FFlash(flash), FPlayList(playList), FConnections(std::make_unique<QObject>()) {
    if (auto* control = dynamic_cast<TShockwaveFlash*>(&flash))
        QObject::connect(
            control, &TShockwaveFlash::OnLoadFailed, FConnections.get(),
            [this](const QString& movie, const QString& reason) { MovieFailed(movie, reason); });
    if (auto* control = dynamic_cast<TShockwaveFlash*>(&flash))
        QObject::connect(
            control, &TShockwaveFlash::OnMovieStopped, FConnections.get(),
            [this](const QString& movie, const QString& reason) { MovieStopped(movie, reason); });
}

TFlashCtrl::~TFlashCtrl() = default;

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
    if (FTotalFrames <= 0) {
        // Until a movie has completed loading the new one only starts by itself; a pause or
        // stop given before any movie must not hold it frozen on its first frame.
        if (!FFlash.Playing()) {
            FFlash.Play();
            FPlayState = psPlaying;
        }
        return FPlayState;
    }
    return Replay();
}

QString TFlashCtrl::FailureNotice(const QString& movie, const QString& reason) {
    const QString trimmed = yx::text::trim(movie);
    const QString name =
        yx::text::fileName(trimmed).isEmpty() ? trimmed : yx::text::fileName(trimmed);
    const QString scheme = QUrl(trimmed).scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const QString local = movie.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                              ? QUrl(movie).toLocalFile()
                              : movie;
    if (!web && !QFileInfo::exists(local)) // the control's own words add nothing here
        return QStringLiteral("无法播放“%1”：文件不存在。").arg(name);
    const QString why =
        web ? QStringLiteral("无法从网络取得影片") : QStringLiteral("文件已损坏或不是Flash影片");
    QString text = QStringLiteral("无法播放“%1”：%2。").arg(name, why);
    if (!reason.isEmpty()) text += QStringLiteral("（%1）").arg(reason);
    return text;
}

void TFlashCtrl::MovieFailed(const QString& movie, const QString& reason) {
    Stop();
    Notify(FailureNotice(movie, reason));
}

QString TFlashCtrl::StoppedNotice(const QString& movie, const QString& reason) {
    const QString trimmed = yx::text::trim(movie);
    const QString name =
        yx::text::fileName(trimmed).isEmpty() ? trimmed : yx::text::fileName(trimmed);
    return QStringLiteral("“%1”：%2").arg(name, reason);
}

void TFlashCtrl::MovieStopped(const QString& movie, const QString& reason) {
    Stop();
    Notify(StoppedNotice(movie, reason));
}

void TFlashCtrl::Notify(const QString& text) {
    if (FNoticeSink)
        FNoticeSink(text);
    else if (auto* area = dynamic_cast<QWidget*>(&FFlash))
        TMovieNotice::Show(area, text);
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
