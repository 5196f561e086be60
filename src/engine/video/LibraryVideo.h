#pragma once
// VP6, VP6 with alpha and H.264, decoded by FFmpeg's libavcodec. One library decoder per
// stream, single-threaded (nothing keeps running once the stream is gone) and refusing
// pictures larger than kMaxPixels.

#include <memory>

#include "engine/video/Decoder.h"

namespace yx::video {

class LibraryVideoDecoder final : public Decoder {
public:
    LibraryVideoDecoder(Codec codec, Layout layout);
    ~LibraryVideoDecoder() override;

    format::Status decode(std::span<const uint8_t> frame) override;
    void setStreamSize(int width, int height) override;
    format::Status finish() override;

private:
    format::Status receivePictures();

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace yx::video
