#include "engine/video/Decoder.h"

#include "engine/video/H263Decoder.h"
#include "engine/video/ScreenVideo.h"

namespace yx::video {

std::unique_ptr<Decoder> makeDecoder(int codecId) {
    switch (Codec(codecId)) {
    case Codec::H263: return std::make_unique<H263Decoder>();
    case Codec::ScreenVideo: return std::make_unique<ScreenVideoDecoder>();
    default: return nullptr;
    }
}

bool isKeyframe(int codecId, std::span<const uint8_t> frame) {
    switch (Codec(codecId)) {
    case Codec::H263: return H263Decoder::isKeyframe(frame);
    case Codec::ScreenVideo: return ScreenVideoDecoder::isKeyframe(frame);
    default: return true;
    }
}

} // namespace yx::video
