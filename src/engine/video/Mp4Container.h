#pragma once
// MP4 and F4V files (ISO base media) as a NetStream plays them. libavformat reads the
// container from memory (no file is opened, no reference followed); its H.264 video and AAC
// or MP3 sound are written out as the FLV tags the stream player takes anyway, with an
// onMetaData tag first (duration, width, height). One path then serves both file kinds:
// timing, seeking, keyframes and sound hand-over stay the same.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace yx::video {

// By the box types at the start of the file ("ftyp", or a "moov"/"mdat" first).
bool looksLikeMp4(std::span<const uint8_t> file);

struct Mp4AsFlv {
    std::vector<uint8_t> flv; // empty on error
    std::string error;        // why nothing (or only part) could be played
};

Mp4AsFlv mp4ToFlv(std::span<const uint8_t> file);

} // namespace yx::video
