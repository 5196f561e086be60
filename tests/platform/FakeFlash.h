#pragma once
// A movie control that records what it is told. It stands in where a test checks the
// controller's calls one by one; its Playing flag is set by the test.

#include "platform/IShockwaveFlash.h"

#include <QStringList>

class FakeFlash : public IShockwaveFlash {
public:
    QString Movie() const override { return movie; }
    void SetMovie(const QString& m) override {
        movie = m;
        calls << "SetMovie:" + m;
    }
    int FrameNum() const override { return frame; }
    int TotalFrames() const override { return total; }
    bool Playing() const override { return playing; }
    void Play() override { calls << "Play"; }
    void Stop() override { calls << "Stop"; }
    void StopPlay() override { calls << "StopPlay"; }
    void Rewind() override { calls << "Rewind"; }
    void GotoFrame(int f) override { calls << QStringLiteral("GotoFrame:%1").arg(f); }
    bool IsPlaying() const override { return playing; }

    QString movie;
    int frame = 0;
    int total = 0;
    bool playing = false;
    QStringList calls;
};
