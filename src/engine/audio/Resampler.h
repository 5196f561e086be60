#pragma once
// Brings mono or stereo samples at any rate to stereo at the output rate by linear
// interpolation. Keeps its state between calls, so a stream can be fed block by block
// without clicks or drift: output sample t is input position t * in / out exactly.

#include "engine/audio/Pcm.h"

#include <span>
#include <vector>

namespace yx::audio {

class Resampler {
public:
    explicit Resampler(Rate2 source = {}, int channels = 2);

    // N input frames give N * 44100 / rate output frames over time (the fraction carried on).
    void process(std::span<const int16_t> interleaved, std::vector<int16_t>& stereoOut);

    Rate2 source() const { return Rate2{step_}; }
    int channels() const { return channels_; }

private:
    int step_; // input rate x2
    int period_ = 2 * kOutputRate;
    int channels_;
    int phase_ = 0; // position between prev_ and the next input, in 1/period_ units
    int16_t prev_[2] = {0, 0};
    bool havePrev_ = false;
};

// Whole-sound convenience.
Clip toClip(const PcmBlock& pcm);

} // namespace yx::audio
