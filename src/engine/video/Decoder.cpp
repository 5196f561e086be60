#include "engine/video/Decoder.h"

#include "engine/video/H263Decoder.h"
#include "engine/video/LibraryVideo.h"
#include "engine/video/ScreenVideo.h"

namespace yx::video {

std::unique_ptr<Decoder> makeDecoder(int codecId, Layout layout) {
    switch (Codec(codecId)) {
    case Codec::H263: return std::make_unique<H263Decoder>();
    case Codec::ScreenVideo: return std::make_unique<ScreenVideoDecoder>();
    case Codec::Vp6:
    case Codec::Vp6Alpha: return std::make_unique<LibraryVideoDecoder>(Codec(codecId), layout);
    case Codec::H264:
        if (layout != Layout::Flv) return nullptr;
        return std::make_unique<LibraryVideoDecoder>(Codec::H264, layout);
    default: return nullptr;
    }
}

bool isKeyframe(int codecId, std::span<const uint8_t> frame, Layout layout) {
    switch (Codec(codecId)) {
    case Codec::H263: return H263Decoder::isKeyframe(frame);
    case Codec::ScreenVideo: return ScreenVideoDecoder::isKeyframe(frame);
    case Codec::Vp6:
    case Codec::Vp6Alpha: {
        // The frame header's first bit is clear on intra frames.
        size_t at = layout == Layout::Flv ? 1 : 0;
        if (Codec(codecId) == Codec::Vp6Alpha) at += 3;
        return frame.size() > at && (frame[at] & 0x80) == 0;
    }
    default: return true;
    }
}

} // namespace yx::video
