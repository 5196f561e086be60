/*
 * Turns raw 8- or 16-bit, mono or stereo PCM into signed 16-bit interleaved samples; a trailing
 * partial frame is dropped and reported.
 */
#include "engine/audio/Decoders.h"

namespace yx::audio {

DecodeResult decodePcm(std::span<const uint8_t> data, bool is16Bit, bool stereo) {
    DecodeResult r;
    const size_t bytesPerFrame = (is16Bit ? 2u : 1u) * (stereo ? 2u : 1u);
    const size_t frames = data.size() / bytesPerFrame;
    if (data.size() % bytesPerFrame != 0) r.error = "PCM data ends inside a sample";
    const size_t count = frames * (stereo ? 2 : 1);
    r.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // 8-bit data is unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
        if (is16Bit)
            r.samples[i] = int16_t(uint16_t(data[2 * i] | (data[2 * i + 1] << 8)));
        else
            r.samples[i] = int16_t((int(data[i]) - 128) * 256);
    }
    return r;
}

} // namespace yx::audio
