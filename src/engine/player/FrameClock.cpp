#include "engine/player/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace yx::player {

void FrameClock::setFrameRate(double fps) {
    if (!(fps > 0) || !std::isfinite(fps)) fps = 60;
    fps = std::clamp(fps, 0.01, 1000.0);
    intervalMs_ = 1000.0 / fps;
}

int FrameClock::advance(double elapsedMs, int maxBurst) {
    if (elapsedMs > 0 && std::isfinite(elapsedMs)) totalMs_ += elapsedMs;
    // A tiny tolerance so that n ticks of exactly one interval make exactly n frames.
    long double due = std::floor(totalMs_ / (long double)intervalMs_ + 1e-9L);
    int64_t pending = int64_t(due) - framesCounted_;
    if (pending <= 0) return 0;
    framesCounted_ += pending;
    return int(std::min<int64_t>(pending, std::max(1, maxBurst)));
}

void FrameClock::reset() {
    totalMs_ = 0;
    framesCounted_ = 0;
}

} // namespace yx::player
