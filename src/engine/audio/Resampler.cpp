#include "engine/audio/Resampler.h"

#include <algorithm>

namespace yx::audio {

Resampler::Resampler(Rate2 source, int channels)
    : step_(std::max(source.value, 1)), channels_(channels == 2 ? 2 : 1) {}

void Resampler::process(std::span<const int16_t> in, std::vector<int16_t>& out) {
    const size_t frames = in.size() / size_t(channels_);
    if (step_ == period_) { // already at the output rate: no interpolation, no delay
        for (size_t f = 0; f < frames; ++f) {
            out.push_back(in[f * size_t(channels_)]);
            out.push_back(in[f * size_t(channels_) + size_t(channels_ - 1)]);
        }
        return;
    }
    out.reserve(out.size() + (frames * size_t(period_) / size_t(step_) + 2) * 2);
    for (size_t f = 0; f < frames; ++f) {
        int16_t cur[2];
        cur[0] = in[f * size_t(channels_)];
        cur[1] = channels_ == 2 ? in[f * 2 + 1] : cur[0];
        if (!havePrev_) {
            prev_[0] = cur[0];
            prev_[1] = cur[1];
            havePrev_ = true;
        }
        // Interpolate from the previous input towards this one: one input of delay, but
        // nothing is held back at the end of a block, so a stream never waits on the next.
        while (phase_ < period_) {
            for (int c = 0; c < 2; ++c)
                out.push_back(int16_t(prev_[c] + int64_t(cur[c] - prev_[c]) * phase_ / period_));
            phase_ += step_;
        }
        phase_ -= period_;
        prev_[0] = cur[0];
        prev_[1] = cur[1];
    }
}

Clip toClip(const PcmBlock& pcm) {
    Clip clip;
    Resampler r(pcm.rate, pcm.channels);
    r.process(pcm.samples, clip.samples);
    return clip;
}

} // namespace yx::audio
