#pragma once
// Sample decoders for the SWF sound formats. Each returns what it could decode plus an error
// text when the data was bad; a decoder never reads past its input.

#include "engine/audio/Pcm.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace yx::audio {

struct DecodeResult {
    std::vector<int16_t> samples; // interleaved
    std::string error;            // empty when all of the input decoded
};

// Uncompressed PCM. 8-bit samples are unsigned, 16-bit ones little-endian: the
// "native endian" format was written by little-endian authoring tools in practice.
DecodeResult decodePcm(std::span<const uint8_t> data, bool is16Bit, bool stereo);

// ADPCM data (code size header and packets of 4096 samples per channel).
DecodeResult decodeAdpcm(std::span<const uint8_t> data, bool stereo);

// Encoder matching decodeAdpcm, used to build test data and fixtures.
std::vector<uint8_t> encodeAdpcm(std::span<const int16_t> interleaved, bool stereo,
                                 int bitsPerCode);

// An MPEG audio decoder fed in pieces (libmpg123 in feed mode). Output is always stereo.
class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Feeds MPEG frames and appends every sample that can be decoded so far.
    // Returns an error text for data the library rejected (decoding goes on with the next frame).
    std::string feed(std::span<const uint8_t> data, std::vector<int16_t>& stereoOut);
    int sampleRate() const { return rate_; } // 0 until the first frame is decoded
    bool ok() const { return handle_ != nullptr; }

private:
    struct Handle;
    Handle* handle_ = nullptr;
    int rate_ = 0;
};

} // namespace yx::audio
