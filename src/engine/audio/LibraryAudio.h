#pragma once
// Nellymoser, Speex and AAC, decoded by FFmpeg's libavcodec behind a plain interface: packets
// in, interleaved 16-bit samples out. Single-threaded; no library type shows here.

#include "engine/audio/Pcm.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace yx::audio {

class LibraryAudioDecoder {
public:
    enum class Kind { Nellymoser, Speex, Aac };

    // `rate` and `channels` as the container states them; AAC takes both from its
    // configuration record (`config`, the AudioSpecificConfig) instead.
    LibraryAudioDecoder(Kind kind, int rate, int channels, std::span<const uint8_t> config = {});
    ~LibraryAudioDecoder();
    LibraryAudioDecoder(const LibraryAudioDecoder&) = delete;
    LibraryAudioDecoder& operator=(const LibraryAudioDecoder&) = delete;

    // Empty when the decoder is ready; otherwise why it is not (every feed then fails).
    const std::string& openError() const { return openError_; }

    // Decodes one packet (for Nellymoser and Speex: any number of whole codec frames) and
    // appends its samples, at most two channels. Returns an error text for damaged data; what
    // decoded before the damage is kept.
    std::string feed(std::span<const uint8_t> packet, std::vector<int16_t>& out);

    // As decoded so far (before the first frame: as the container stated).
    Rate2 rate() const { return Rate2{rate2_}; }
    int channels() const { return channels_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string openError_;
    int rate2_ = 0;
    int channels_ = 1;
};

} // namespace yx::audio
