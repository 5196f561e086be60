#pragma once
// Offline rendering in step with the movie: one call per movie frame yields that frame's
// share of sound, so that after k frames exactly round(k * 44100 / fps) frames of sound have
// been produced. Deterministic; no clock is read. Used by headless runs and tests.

#include "engine/audio/AudioEngine.h"

#include <cstdint>
#include <vector>

namespace yx::audio {

class FrameAudio {
public:
    FrameAudio(AudioEngine& engine, double framesPerSecond);

    // Mixes the next movie frame's sound (stereo interleaved); valid until the next call.
    const std::vector<int16_t>& renderFrame();
    static uint64_t framesAfter(uint64_t movieFrames, double framesPerSecond);
    uint64_t movieFrames() const { return movieFrames_; }

private:
    AudioEngine& engine_;
    double fps_;
    uint64_t movieFrames_ = 0;
    uint64_t produced_ = 0;
    std::vector<int16_t> buffer_;
};

} // namespace yx::audio
