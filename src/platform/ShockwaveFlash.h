#pragma once
// The movie control: a widget that owns one engine Player, feeds it a movie's bytes from a
// file or an http:// address, runs its clock from the event loop, draws it "show all" and
// passes mouse and keys to it.
// It has no child widgets: every mouse event over the movie has the control itself as its
// target, which is how an application-wide event filter recognises clicks on the movie.

#include "engine/player/MemoryBudget.h"
#include "platform/IShockwaveFlash.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace yx::player {
class Player;
}
namespace yx::audio {
class AudioEngine;
class QtAudioSink;
} // namespace yx::audio

class TShockwaveFlash : public QWidget, public IShockwaveFlash {
    Q_OBJECT
public:
    explicit TShockwaveFlash(QWidget* parent = nullptr);
    ~TShockwaveFlash() override;

    QString Movie() const override { return FMovie; }
    void SetMovie(const QString& movie) override;
    int FrameNum() const override;
    int TotalFrames() const override;
    bool Playing() const override;
    void Play() override;
    void Stop() override;
    void StopPlay() override;
    void Rewind() override;
    void GotoFrame(int frame) override;
    bool IsPlaying() const override;

    // The ready state last raised for the current movie: 0 while it loads (or failed),
    // 3 once it can be shown, 4 once all of it is in.
    int ReadyState() const { return FReadyState; }
    // True while the current movie's bytes are still coming in.
    bool Loading() const { return FFile != nullptr || !FReply.isNull(); }
    // Why the current movie could not be shown; empty while nothing went wrong.
    QString ErrorMessage() const { return FError; }

    // Stored settings the control starts from.
    QString WMode() const { return QStringLiteral("Window"); }
    QString Quality2() const { return QStringLiteral("High"); }
    QString Scale() const { return QStringLiteral("ShowAll"); }
    QString BGColor() const { return QStringLiteral("000000"); }
    QString AllowNetworking() const { return QStringLiteral("none"); }
    QString AllowFullScreen() const { return QStringLiteral("false"); }

    // The engine of the current movie (replaced by every SetMovie).
    const yx::player::Player& player() const { return *FPlayer; }

    // ---- runaway movies ----
    // A script that runs past its time limit brings up the question whether to stop it,
    // modal over the window as in Flash Player (the answer "是" stops it). Replaceable, for
    // tests and embedders; null puts the dialog back.
    void SetSlowScriptQuestion(std::function<bool()> ask) { FAskSlowScript = std::move(ask); }
    // The monotonic clock (ms) the engine measures scripts and late frames on; null: the
    // system's. Applies from the next movie set.
    void SetMonotonicClock(std::function<double()> clock) { FMonotonic = std::move(clock); }
    // What each movie may take of the memory (from the next movie set).
    void SetMemoryLimits(const yx::player::MemoryLimits& limits) { FMemoryLimits = limits; }
    // Why the movie was stopped (over its memory budget), as shown over it; empty otherwise.
    QString StoppedMessage() const { return FStopped; }
    // The sound output shared by every movie of this control; its channel gains are the
    // program's volume and outlast a change of movie.
    yx::audio::AudioEngine& AudioOutput() const { return *FAudio; }

signals:
    // 3: the movie can be shown; 4: it is loaded completely. Always raised from the event
    // loop, never inside SetMovie.
    void OnReadyStateChange(int newState);
    // The movie set last could not be loaded (missing or unreadable file, not a movie, broken
    // data, network failure); `reason` says why. Raised from the event loop, and only while
    // that movie is still the current one.
    void OnLoadFailed(const QString& movie, const QString& reason);
    // The movie was stopped from outside its own timeline: it went over its memory budget
    // (it is halted for good) or the user aborted its slow script at the question (it plays
    // on). `reason` says which, in the program's language. Raised from the event loop, and
    // only while that movie is still the current one.
    void OnMovieStopped(const QString& movie, const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool Shown() const;
    void CancelLoad();
    void Fail(const QString& message);
    void FeedLocalChunk();
    void FeedNetworkData();
    void NetworkFinished();
    void CheckLoadState();
    void StartClock();
    void ClockTick();
    QPointF ToStage(const QPointF& viewportPoint) const;

    void NewPlayer();
    void StartSound();
    bool AskSlowScript();
    void CheckStopped();

    QString FMovie;
    QString FError;
    // Declared before the player, which uses it until its own end.
    std::unique_ptr<yx::audio::AudioEngine> FAudio;
    std::unique_ptr<yx::audio::QtAudioSink> FSoundDevice;
    std::unique_ptr<yx::player::Player> FPlayer;
    bool FPlayFlag = true; // "playing" as stored: a movie starts by itself once it is shown
    bool FFailed = false;
    int FReadyState = 0;
    quint64 FGeneration = 0; // tells a load's late callbacks apart from the current load's

    std::unique_ptr<QFile> FFile;
    QTimer FFeedTimer;
    QNetworkAccessManager* FNetwork = nullptr;
    QPointer<QNetworkReply> FReply;
    bool FReplyChecked = false;

    QTimer FClock;
    QElapsedTimer FElapsed;
    qint64 FLastNs = 0;
    QColor FBackground{0, 0, 0};

    std::function<bool()> FAskSlowScript;
    std::function<double()> FMonotonic;
    yx::player::MemoryLimits FMemoryLimits;
    // While the slow-script question is open, the engine is in the middle of a script: the
    // clock, the feed and input wait, and a new movie is set only once the answer is in.
    bool FQuestionOpen = false;
    bool FHasPendingMovie = false;
    QString FPendingMovie;
    QString FStopped;
};
