#pragma once
// Decoded sample buffers and the output format every sound is brought to.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx::audio {

inline constexpr int kOutputRate = 44100; // Hz, stereo, signed 16-bit

// A sample rate kept as twice its value in Hz, so 5512.5 Hz (the SWF "5.5 kHz") is exact.
struct Rate2 {
    int value = 2 * kOutputRate;
    static Rate2 hz(int hz) { return Rate2{2 * hz}; }
    // SWF rate code 0..3 -> 5512.5, 11025, 22050, 44100 Hz.
    static Rate2 swfCode(uint8_t code) { return Rate2{11025 << (code & 3)}; }
    bool operator==(const Rate2&) const = default;
};

// Interleaved signed 16-bit samples at some rate and channel count (1 or 2).
struct PcmBlock {
    Rate2 rate;
    int channels = 1;
    std::vector<int16_t> samples;
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Adds the stereo frames queued from frame `head` on (at most `frames`) to `acc`; returns how
// many it took.
inline size_t mixQueued(const std::vector<int16_t>& queue, size_t head, int32_t* acc, size_t frames) {
    const size_t n = std::min(queue.size() / 2 - head, frames);
    const int16_t* src = queue.data() + head * 2;
    for (size_t i = 0; i < n * 2; ++i)
        acc[i] += src[i];
    return n;
}

// Stereo samples at the output rate, ready to mix.
struct Clip {
    std::vector<int16_t> samples; // L R L R ...
    size_t frames() const { return samples.size() / 2; }
};

} // namespace yx::audio
