#pragma once
// The playback controller: turns the user's play, pause, stop, replay, previous, next and
// replay-all commands into calls on the movie control, and remembers the last of them.

#include "platform/IShockwaveFlash.h"
#include "playback/FlashInfo.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

// The controller's last command, not the control's own condition.
enum TPlayState : uint8_t { psPlaying = 0, psPaused = 1, psStopped = 2 };

class TFlashCtrl {
public:
    // Makes the single controller around `flash` and stores it in FlashCtrl. `playList`
    // is where PlayNext, PlayPrior and PlayFirst find their entries.
    static void CreateFlashCtrl(IShockwaveFlash& flash, IFlashPlayList* playList);

    TFlashCtrl(IShockwaveFlash& flash, IFlashPlayList* playList);
    ~TFlashCtrl();
    TFlashCtrl(const TFlashCtrl&) = delete;
    TFlashCtrl& operator=(const TFlashCtrl&) = delete;

    TPlayState Play();
    TPlayState Pause();
    TPlayState Stop();
    TPlayState Replay();
    TPlayState LoadMovie(const QString& path);
    void PlayNext();
    void PlayPrior();
    void PlayFirst();
    TPlayState GetPlayState() const { return FPlayState; }
    int GetFrameNum() const;
    void GotoFrame(int frame);

    IShockwaveFlash& Flash() const { return FFlash; }

    // A movie that could not be loaded counts as played to its end: the controller stops, so
    // the monitoring moves on to the next entry, and the user is told why without a box that
    // would halt unattended playback. The real control reports its failures here by itself.
    void MovieFailed(const QString& movie, const QString& reason);
    // The text of that notice, in the program's language.
    static QString FailureNotice(const QString& movie, const QString& reason);
    // A movie stopped from outside its timeline (over its memory budget, or its slow script
    // aborted by the user) counts as played to its end in the same way, with its notice.
    void MovieStopped(const QString& movie, const QString& reason);
    static QString StoppedNotice(const QString& movie, const QString& reason);
    // Where notices go; by default a TMovieNotice over the movie control.
    using NoticeSink = std::function<void(const QString&)>;
    void SetNoticeSink(NoticeSink sink) { FNoticeSink = std::move(sink); }

    // Frame count of the movie that last completed loading (0 until one has). The
    // controller only reads it; the ready-state handler of the main window writes it.
    int FTotalFrames = 0;

private:
    void LoadEntry(QTreeWidgetItem* node);
    void Notify(const QString& text);

    IShockwaveFlash& FFlash;
    IFlashPlayList* FPlayList;
    TPlayState FPlayState = psPlaying;
    NoticeSink FNoticeSink;
    std::unique_ptr<QObject> FConnections; // ends the control's connections with the controller
};

// The single controller; null until CreateFlashCtrl.
extern TFlashCtrl* FlashCtrl;
// Destroys the controller together with the control it drives (the main window's end).
void ReleaseFlashCtrl();
