#pragma once
// Shared helpers for the audio tests: fixtures, signal makers and comparisons.

#include "engine/format/SoundRecords.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace yx::audio::test {

std::vector<uint8_t> readFixture(const std::string& name);

// A sine of `amplitude` at `hz`, `frames` long, at `rate` Hz; interleaved copies for stereo
// (the right channel at `rightHz` when not 0).
std::vector<int16_t> sine(double hz, int rate, size_t frames, double amplitude, int channels = 1,
                          double rightHz = 0);

// Little-endian PCM bytes of interleaved samples (16-bit, or 8-bit unsigned).
std::vector<uint8_t> pcmBytes(std::span<const int16_t> samples, bool is16Bit);

// Signal-to-noise ratio (dB) of `got` (stereo, one channel picked) against `ref` (mono),
// at the best offset of got within [0, maxShift] and the best gain; `shift` gets the offset.
double bestSnrDb(std::span<const int16_t> gotStereo, int channel, std::span<const int16_t> refMono,
                 size_t maxShift, size_t* shift = nullptr);

// Counts sign changes of one channel of a stereo buffer: a frequency estimate.
size_t zeroCrossings(std::span<const int16_t> stereo, int channel, size_t from, size_t to);

// The MPEG audio frames of an MP3 file (no ID3 tags expected): offsets and sizes.
struct Mp3Frame {
    size_t offset = 0, size = 0;
    int samples = 0; // per channel
};
std::vector<Mp3Frame> mp3Frames(std::span<const uint8_t> file);

format::DefineSound defineSound(uint8_t format, uint8_t rateCode, bool is16, bool stereo,
                                uint32_t sampleCount, std::vector<uint8_t> data);

} // namespace yx::audio::test
