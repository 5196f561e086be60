#pragma once
// What the program uses of a movie control. TShockwaveFlash is the real one; the playback
// controller is written against this so that its command table can be checked call by call.

#include <QString>

class IShockwaveFlash {
public:
    virtual ~IShockwaveFlash() = default;

    virtual QString Movie() const = 0;
    // Starts loading a local path (relative or absolute) or an http:// address and returns
    // at once; ready-state events follow from the event loop.
    virtual void SetMovie(const QString& movie) = 0;

    virtual int FrameNum() const = 0; // 0-based; TotalFrames() once the movie has ended
    virtual int TotalFrames() const = 0;
    virtual bool Playing() const = 0;

    virtual void Play() = 0;               // start or resume at the current frame
    virtual void Stop() = 0;               // halt on the current frame
    virtual void StopPlay() = 0;           // halt (followed by Rewind for a full stop)
    virtual void Rewind() = 0;             // first frame, halted
    virtual void GotoFrame(int frame) = 0; // clamped to the movie; shows that frame and halts
    virtual bool IsPlaying() const = 0;
};
