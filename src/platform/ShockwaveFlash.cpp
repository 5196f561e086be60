#include "platform/ShockwaveFlash.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/QtAudioSink.h"
#include "engine/player/Backends.h"
#include "engine/player/LoadService.h"
#include "engine/player/MemoryBudget.h"
#include "engine/player/Player.h"
#include "engine/player/ScriptEngine.h"
#include "engine/render/StageRenderer.h"
#include "engine/render/BitmapBackendQt.h"
#include "platform/FlashKeys.h"
#include "platform/ScriptHook.h"
#include "platform/StageMapping.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>

using yx::player::LoadState;

namespace {

// Small enough that even a compressed chunk, which may inflate a thousandfold, is taken in
// within one turn of the event loop: the window answers while a movie loads.
constexpr qint64 kChunkBytes = 32 * 1024;

const QString kSlowScriptText = QStringLiteral(
    "此影片中的脚本使播放器运行缓慢。如果继续运行，您的计算机可能会停止响应。\n\n是否中止该脚本？");

const QString kOverBudgetText = QStringLiteral("影片已停止：占用的内存超出限制。");
const QString kScriptAbortedText = QStringLiteral("影片中的脚本运行过久，已被中止。");

bool isWebAddress(const QString& movie) {
    return movie.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           movie.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

std::span<const uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())};
}

} // namespace

TShockwaveFlash::TShockwaveFlash(QWidget* parent)
    : QWidget(parent), FAudio(std::make_unique<yx::audio::AudioEngine>()) {
    NewPlayer();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFeedTimer.setSingleShot(true);
    FFeedTimer.setInterval(0);
    connect(&FFeedTimer, &QTimer::timeout, this, &TShockwaveFlash::FeedLocalChunk);
    FClock.setTimerType(Qt::PreciseTimer);
    connect(&FClock, &QTimer::timeout, this, &TShockwaveFlash::ClockTick);
}

TShockwaveFlash::~TShockwaveFlash() {
    CancelLoad();
    FSoundDevice.reset();
    FPlayer.reset();
}

void TShockwaveFlash::NewPlayer() {
    FPlayer.reset(); // the old movie's sounds end with it
    FAudio->reset();
    FPlayer = std::make_unique<yx::player::Player>();
    FPlayer->setQuality(yx::player::Quality::High);
    FPlayer->setHoldAtEnd(true);
    // Late frames are dropped rather than run back to back, so the window keeps answering.
    FPlayer->setYieldWhenLate(true);
    FPlayer->backends().setMonotonicClock(FMonotonic);
    FPlayer->memory().limits = FMemoryLimits;
    FPlayer->backends().setSlowScriptQuestion([this] { return AskSlowScript(); });
    FPlayer->backends().setAudio(FAudio.get());
    FPlayer->backends().setBitmaps(std::make_unique<yx::render::QtBitmapBackend>(*FPlayer));
    // The machine is chosen once the movie's first tags are in.
    FPlayer->setScriptEngineFactory(&yx::platform::makeScriptEngine);
    // Movies' SharedObject stores live with the user's data, one folder for all movies.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) FPlayer->setStorageFolder((data + "/yingxia/SharedObjects").toStdString());
    if (const QScreen* s = screen()) FPlayer->setScreenSize(s->size().width(), s->size().height());
    FPlayer->setViewSize(width(), height());
}

void TShockwaveFlash::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FPlayer) FPlayer->setViewSize(width(), height());
}

void TShockwaveFlash::StartSound() {
    // The device is opened with the first movie shown; without one the movie runs silent.
    if (FSoundDevice) return;
    FSoundDevice = std::make_unique<yx::audio::QtAudioSink>(*FAudio);
    FSoundDevice->start();
}

void TShockwaveFlash::CancelLoad() {
    FFeedTimer.stop();
    FFile.reset();
    if (FReply) {
        QNetworkReply* reply = FReply;
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TShockwaveFlash::SetMovie(const QString& movie) {
    if (FQuestionOpen) {
        // The engine is inside a script of the current movie: replace it once that ends.
        FHasPendingMovie = true;
        FPendingMovie = movie;
        return;
    }
    CancelLoad();
    FClock.stop();
    ++FGeneration;
    FMovie = movie;
    FError.clear();
    FStopped.clear();
    FFailed = false;
    FReadyState = 0;
    NewPlayer();
    update();
    if (movie.isEmpty()) return;

    if (isWebAddress(movie)) {
        const QUrl url(movie);
        if (!url.isValid()) {
            Fail(QStringLiteral("invalid address: %1").arg(movie));
            return;
        }
        if (!FNetwork) FNetwork = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        FReplyChecked = false;
        FReply = FNetwork->get(request);
        connect(FReply, &QNetworkReply::readyRead, this, &TShockwaveFlash::FeedNetworkData);
        connect(FReply, &QNetworkReply::finished, this, &TShockwaveFlash::NetworkFinished);
        return;
    }

    const QString path = movie.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                             ? QUrl(movie).toLocalFile()
                             : movie;
    const QFileInfo info(path);
    auto file = std::make_unique<QFile>(info.absoluteFilePath());
    if (!info.isFile() || !file->open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("cannot open %1").arg(path));
        return;
    }
    // A file that is no movie at all fails at once, so the caller can tell.
    const QByteArray signature = file->peek(3);
    if (signature != "FWS" && signature != "CWS" && signature != "ZWS") {
        Fail(QStringLiteral("not a Flash movie: %1").arg(path));
        return;
    }
    // Movies may load other files from their own folder only (networking from movies is off).
    FPlayer->setUrl(QUrl::fromLocalFile(info.absoluteFilePath()).toString().toStdString());
    FPlayer->loadService().setBackend(std::make_unique<yx::player::FolderLoadBackend>(
        info.absolutePath().toStdString(), false));
    FFile = std::move(file);
    FFeedTimer.start(); // the bytes are fed from the event loop, a piece at a time
}

void TShockwaveFlash::Fail(const QString& message) {
    CancelLoad();
    FClock.stop();
    FFailed = true;
    FError = message;
    FReadyState = 0;
    update();
    const quint64 generation = FGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation, message] {
            if (generation == FGeneration && FFailed) emit OnLoadFailed(FMovie, message);
        },
        Qt::QueuedConnection);
}

void TShockwaveFlash::FeedLocalChunk() {
    if (!FFile) return;
    if (FQuestionOpen) {
        FFeedTimer.start(); // after the answer
        return;
    }
    const QByteArray data = FFile->read(kChunkBytes);
    if (data.isEmpty() && !FFile->atEnd()) {
        Fail(QStringLiteral("read error: %1").arg(FFile->errorString()));
        return;
    }
    if (!data.isEmpty()) FPlayer->appendBytes(bytesOf(data));
    const bool done = FFile->atEnd();
    if (done) {
        FFile.reset();
        FPlayer->finishLoading();
    } else {
        FFeedTimer.start();
    }
    CheckLoadState();
}

void TShockwaveFlash::FeedNetworkData() {
    if (!FReply || FQuestionOpen) return; // the bytes wait in the reply until the answer
    if (!FReplyChecked) {
        FReplyChecked = true;
        const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299) {
            Fail(QStringLiteral("HTTP status %1 for %2").arg(status).arg(FMovie));
            return;
        }
    }
    // A slice per turn of the event loop, as for files; the rest waits in the reply.
    const QByteArray data = FReply->read(kChunkBytes);
    if (!data.isEmpty()) {
        FPlayer->appendBytes(bytesOf(data));
        CheckLoadState();
    }
    if (FReply && FReply->bytesAvailable() > 0 && !FReply->isFinished())
        QTimer::singleShot(0, this, [this, generation = FGeneration] {
            if (generation == FGeneration) FeedNetworkData();
        });
}

void TShockwaveFlash::NetworkFinished() {
    if (FQuestionOpen) {
        // Read the rest once the engine has left the script it is asking about.
        QTimer::singleShot(20, this, [this, generation = FGeneration] {
            if (generation == FGeneration) NetworkFinished();
        });
        return;
    }
    if (!FReply) return;
    if (FReply->error() != QNetworkReply::NoError) {
        Fail(FReply->errorString());
        return;
    }
    FeedNetworkData();
    if (FFailed || !FReply) return;
    if (FReply->bytesAvailable() > 0) {
        QTimer::singleShot(0, this, [this, generation = FGeneration] {
            if (generation == FGeneration) NetworkFinished();
        });
        return;
    }
    FReply->deleteLater();
    FReply = nullptr;
    FPlayer->finishLoading();
    CheckLoadState();
}

void TShockwaveFlash::CheckLoadState() {
    if (FFailed) return;
    const quint64 generation = FGeneration;
    const LoadState state = FPlayer->loadState();
    if (state == LoadState::Failed) {
        Fail(QString::fromStdString(FPlayer->errorMessage()));
        return;
    }
    const bool showable = state == LoadState::FirstFrame || state == LoadState::Complete;
    if (showable && FReadyState < 3) {
        FReadyState = 3;
        if (FPlayFlag)
            FPlayer->play();
        else
            FPlayer->stop();
        StartSound();
        StartClock();
        update();
        emit OnReadyStateChange(3);
        if (generation != FGeneration) // a handler set another movie
            return;
    }
    if (state == LoadState::Complete && FReadyState < 4) {
        FReadyState = 4;
        emit OnReadyStateChange(4);
    }
}

void TShockwaveFlash::StartClock() {
    double interval = FPlayer->frameIntervalMs();
    if (!std::isfinite(interval)) interval = 1000;
    FClock.setInterval(int(std::clamp(std::floor(interval), 4.0, 1000.0)));
    FElapsed.start();
    FLastNs = 0;
    FClock.start();
}

void TShockwaveFlash::ClockTick() {
    if (FQuestionOpen) return; // the time is counted at the next tick
    // The player keeps the remainder between ticks, so late or early ticks cause no drift.
    const qint64 now = FElapsed.nsecsElapsed();
    const double elapsedMs = double(now - FLastNs) / 1e6;
    FLastNs = now;
    // Frames that changed nothing on the stage (a stopped or still movie) are not repainted.
    if (FPlayer->tick(elapsedMs) > 0 && !yx::render::stageUpToDate(*FPlayer, rect())) update();
    CheckStopped();
}

bool TShockwaveFlash::AskSlowScript() {
    if (FQuestionOpen) return true;
    FQuestionOpen = true;
    bool stop = true;
    if (FAskSlowScript) {
        stop = FAskSlowScript();
    } else {
        QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                        kSlowScriptText, QMessageBox::Yes | QMessageBox::No, window());
        box.setWindowModality(Qt::ApplicationModal);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否"));
        box.setDefaultButton(QMessageBox::Yes);
        stop = box.exec() != QMessageBox::No;
    }
    FQuestionOpen = false;
    if (FHasPendingMovie) {
        // Another movie was asked for meanwhile: this script ends, and the movie after it.
        FHasPendingMovie = false;
        QTimer::singleShot(0, this, [this, movie = FPendingMovie] { SetMovie(movie); });
        return true;
    }
    // The time spent asking is not the movie's: its clock starts again from now.
    FLastNs = FElapsed.isValid() ? FElapsed.nsecsElapsed() : 0;
    if (stop) {
        // Told once the engine is out of the script it is in the middle of.
        QTimer::singleShot(0, this, [this, generation = FGeneration, movie = FMovie] {
            if (generation == FGeneration) emit OnMovieStopped(movie, kScriptAbortedText);
        });
    }
    return stop;
}

void TShockwaveFlash::CheckStopped() {
    if (!FPlayer->halted() || !FStopped.isEmpty()) return;
    FStopped = QString::fromStdString(FPlayer->haltReason());
    FClock.stop();
    update();
    emit OnMovieStopped(FMovie, kOverBudgetText);
}

bool TShockwaveFlash::Shown() const {
    return !FFailed && FReadyState >= 3;
}

int TShockwaveFlash::FrameNum() const {
    if (!Shown()) return 0;
    return FPlayer->reachedEnd() ? FPlayer->frameCount() : FPlayer->currentFrame();
}

int TShockwaveFlash::TotalFrames() const {
    if (FFailed) return 0;
    const LoadState state = FPlayer->loadState();
    return state == LoadState::Empty ? 0 : FPlayer->frameCount();
}

bool TShockwaveFlash::Playing() const {
    return Shown() ? FPlayer->isPlaying() : FPlayFlag;
}

bool TShockwaveFlash::IsPlaying() const {
    return Playing();
}

void TShockwaveFlash::Play() {
    FPlayFlag = true;
    if (Shown()) FPlayer->play();
    update();
}

void TShockwaveFlash::Stop() {
    FPlayFlag = false;
    if (Shown()) FPlayer->stop();
    update();
}

void TShockwaveFlash::StopPlay() {
    Stop();
}

void TShockwaveFlash::Rewind() {
    FPlayFlag = false;
    if (Shown() && !FQuestionOpen) FPlayer->rewind();
    update();
}

void TShockwaveFlash::GotoFrame(int frame) {
    FPlayFlag = false;
    if (Shown() && !FQuestionOpen) FPlayer->gotoFrame(frame);
    update();
}

void TShockwaveFlash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!Shown()) {
        painter.fillRect(rect(), FBackground);
        return;
    }
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    yx::render::renderStage(*FPlayer, painter, rect(), FBackground);
    if (!FStopped.isEmpty()) {
        // The stopped movie stays in view, dimmed, with the reason over it.
        painter.fillRect(rect(), QColor(0, 0, 0, 160));
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         kOverBudgetText + QLatin1Char('\n') + FStopped);
    }
}

QPointF TShockwaveFlash::ToStage(const QPointF& viewportPoint) const {
    const auto& stage = FPlayer->stage();
    return yx::platform::viewportToStage(
        viewportPoint, QSizeF(stage.widthTwips / 20.0, stage.heightTwips / 20.0),
        QPointF(stage.xMinTwips / 20.0, stage.yMinTwips / 20.0), rect());
}

void TShockwaveFlash::mousePressEvent(QMouseEvent* event) {
    if (Shown() && !FQuestionOpen && event->button() == Qt::LeftButton) {
        const QPointF p = ToStage(event->position());
        FPlayer->mouseDown(p.x(), p.y());
        update();
    }
    QWidget::mousePressEvent(event);
}

void TShockwaveFlash::mouseReleaseEvent(QMouseEvent* event) {
    if (Shown() && !FQuestionOpen && event->button() == Qt::LeftButton) {
        const QPointF p = ToStage(event->position());
        FPlayer->mouseUp(p.x(), p.y());
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void TShockwaveFlash::mouseMoveEvent(QMouseEvent* event) {
    if (Shown() && !FQuestionOpen) {
        const QPointF p = ToStage(event->position());
        FPlayer->mouseMove(p.x(), p.y());
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TShockwaveFlash::keyPressEvent(QKeyEvent* event) {
    const int code = yx::platform::flashKeyCode(*event);
    if (Shown() && !FQuestionOpen && code != 0) {
        FPlayer->keyDown(code, yx::platform::flashKeyChar(*event));
        update();
    }
    QWidget::keyPressEvent(event);
}

void TShockwaveFlash::keyReleaseEvent(QKeyEvent* event) {
    const int code = yx::platform::flashKeyCode(*event);
    if (Shown() && !FQuestionOpen && code != 0) {
        FPlayer->keyUp(code, yx::platform::flashKeyChar(*event));
        update();
    }
    QWidget::keyReleaseEvent(event);
}
