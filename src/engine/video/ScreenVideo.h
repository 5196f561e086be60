#pragma once
// Screen video (codec 3): a grid of zlib-compressed BGR blocks, bottom row first; a block of
// size zero in an inter frame keeps what the previous frame had there.

#include "engine/video/Decoder.h"

namespace yx::video {

class ScreenVideoDecoder final : public Decoder {
public:
    format::Status decode(std::span<const uint8_t> frame) override;
    static bool isKeyframe(std::span<const uint8_t> frame);
};

} // namespace yx::video
