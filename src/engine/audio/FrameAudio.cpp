/*
 * Each call takes the cumulative target for the frames so far, minus what has already been
 * produced, so rounding never accumulates.
 */
#include "engine/audio/FrameAudio.h"

#include <cmath>

namespace yx::audio {

FrameAudio::FrameAudio(AudioEngine& engine, double fps)
    : engine_(engine), fps_(fps > 0 ? fps : 12) {}

uint64_t FrameAudio::framesAfter(uint64_t movieFrames, double fps) {
    if (fps <= 0) fps = 12;
    return uint64_t(std::llround(double(movieFrames) * kOutputRate / fps));
}

const std::vector<int16_t>& FrameAudio::renderFrame() {
    ++movieFrames_;
    const uint64_t target = framesAfter(movieFrames_, fps_);
    // At 24 fps the target is 1838 after frame 1 and 3675 after frame 2, so the frames get 1838
    // and 1837.
    const size_t n = size_t(target - produced_);
    produced_ = target;
    buffer_.resize(n * 2);
    engine_.render(buffer_.data(), n);
    return buffer_;
}

} // namespace yx::audio
