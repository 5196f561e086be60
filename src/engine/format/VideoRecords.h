#pragma once
// Embedded video: the stream definition and one frame of it. The tag stream keeps both as
// UnknownTag records; these readers turn their bodies into values.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/format/Result.h"

namespace yx::format {

struct DefineVideoStream {
    uint16_t id = 0;
    uint16_t frameCount = 0;
    uint16_t width = 0, height = 0;
    uint8_t deblocking = 0; // 0: as the stream says, 1: off, 2..: filter levels
    bool smoothing = false;
    uint8_t codec = 0;      // 2 H.263, 3 screen video, 4 VP6, 5 VP6 with alpha, 6 screen video 2
};

struct VideoFrame {
    uint16_t streamId = 0;
    uint16_t frameNumber = 0;
    std::vector<uint8_t> data;
};

Result<DefineVideoStream> readDefineVideoStream(std::span<const uint8_t> body);
Result<VideoFrame> readVideoFrame(std::span<const uint8_t> body);

} // namespace yx::format
