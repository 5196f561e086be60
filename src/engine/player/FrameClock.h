#pragma once
// Turns elapsed time into frames due at the movie's rate. The time is summed exactly and the
// frames due are derived from the sum, so rounding never accumulates: after any number of
// ticks adding up to T, exactly floor(T / interval) frames have fallen due (less any backlog
// dropped after a stall).

#include <cstdint>

namespace yx::player {

class FrameClock {
public:
    // Frame rates outside 0.01..1000 are clamped; 0 (a header that names none) means 60.
    void setFrameRate(double framesPerSecond);
    double intervalMs() const { return intervalMs_; }

    // Adds elapsed time; returns the frames that fell due. When more than `maxBurst` are due
    // (the owner stalled), the rest are dropped so the movie does not race to catch up.
    int advance(double elapsedMs, int maxBurst = 8);
    void reset();
    double elapsedMs() const { return double(totalMs_); }

private:
    double intervalMs_ = 1000.0 / 60;
    long double totalMs_ = 0;
    int64_t framesCounted_ = 0; // frames run or dropped so far
};

} // namespace yx::player
