#pragma once
// FLV files as NetStream plays them: the tags of the body with their times, and the
// header byte that starts every audio tag.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace yx::format {

struct FlvTag {
    uint8_t type = 0;  // 8 audio, 9 video, 18 script data
    uint32_t ms = 0;   // timestamp, extended byte included
    size_t offset = 0; // of the tag's data inside the file
    size_t size = 0;
};

struct FlvTags {
    std::vector<FlvTag> tags; // in file order; those before a damaged one are kept
    std::string error;        // empty when the whole file read cleanly
};

// Reads the tags of a whole (or a truncated) FLV file. A tag running past the end of the
// file ends the list with an error; so does a file that is not FLV.
FlvTags readFlvTags(std::span<const uint8_t> file);

// The first byte of an audio tag.
struct FlvAudioHeader {
    uint8_t format = 0; // 0/3 PCM, 1 ADPCM, 2 MP3, 4-6 Nellymoser, 7/8 G.711, 10 AAC, 11 Speex, 14 MP3 8 kHz
    uint8_t rate = 0;   // 0..3: 5.5, 11, 22, 44 kHz
    bool is16Bit = false;
    bool stereo = false;
    bool operator==(const FlvAudioHeader&) const = default;
};
FlvAudioHeader readFlvAudioHeader(uint8_t byte);

} // namespace yx::format
