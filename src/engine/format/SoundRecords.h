#pragma once
// Sounds: DefineSound, StartSound 1-2, SoundStreamHead 1-2, SoundStreamBlock, and SOUNDINFO.
// Sample data is kept as stored; decoding belongs to the audio layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yx::format {

enum class SoundFormat : uint8_t {
    PcmNativeEndian = 0, Adpcm = 1, Mp3 = 2, PcmLittleEndian = 3, Nellymoser16k = 4,
    Nellymoser8k = 5, Nellymoser = 6, Speex = 11,
};

// Rate code 0..3: 5512.5, 11025, 22050, 44100 Hz.
inline int soundRateHz(uint8_t code) {
    static constexpr int rates[4] = {5512, 11025, 22050, 44100};
    return rates[code & 3];
}

struct EnvelopePoint {
    uint32_t pos44 = 0; // position in 44 kHz samples
    uint16_t leftLevel = 0, rightLevel = 0; // 0..32768
    bool operator==(const EnvelopePoint&) const = default;
};

struct SoundInfo {
    bool syncStop = false, syncNoMultiple = false;
    std::optional<uint32_t> inPoint, outPoint;
    std::optional<uint16_t> loopCount;
    std::optional<std::vector<EnvelopePoint>> envelope;
    bool operator==(const SoundInfo&) const = default;
};

struct DefineSound {
    uint16_t id = 0;
    uint8_t format = 0; // SoundFormat value (kept raw)
    uint8_t rate = 0;   // rate code
    bool is16Bit = false, stereo = false;
    uint32_t sampleCount = 0;
    std::vector<uint8_t> data; // MP3: starts with the SeekSamples field
    bool operator==(const DefineSound&) const = default;
};

// StartSound (version 1, by id) and StartSound2 (version 2, by class name).
struct StartSound {
    uint8_t version = 1;
    uint16_t soundId = 0;
    std::string className; // raw bytes
    SoundInfo info;
    bool operator==(const StartSound&) const = default;
};

struct SoundStreamHead {
    uint8_t version = 1;
    uint8_t playbackRate = 0;
    bool playback16Bit = true, playbackStereo = false;
    uint8_t format = 0, rate = 0;
    bool is16Bit = true, stereo = false;
    uint16_t samplesPerBlock = 0; // average samples per frame
    int16_t latencySeek = 0;      // MP3 only
    bool operator==(const SoundStreamHead&) const = default;
};

struct SoundStreamBlock {
    std::vector<uint8_t> data; // MP3: SampleCount and SeekSamples come first
    bool operator==(const SoundStreamBlock&) const = default;
};

} // namespace yx::format
