#pragma once
// One decoder per video stream. decode() takes the bytes of one frame as they stand in a
// VideoFrame tag (or an FLV video tag after its one-byte header) and updates picture();
// inter frames build on the frame before. Bad or truncated input returns an error and keeps
// the last good picture.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/format/Result.h"
#include "engine/video/Picture.h"

namespace yx::video {

enum class Codec : uint8_t {
    H263 = 2,
    ScreenVideo = 3,
    Vp6 = 4,
    Vp6Alpha = 5,
    ScreenVideo2 = 6,
};

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual format::Status decode(std::span<const uint8_t> frame) = 0;
    const Picture& picture() const { return picture_; }
    // DefineVideoStream's deblocking field: 0 follows the stream, 1 is off, 2 and up on.
    virtual void setDeblocking(int mode) {}
    // Counts decoded frames, so a drawing layer knows when the picture changed.
    uint64_t serial() const { return serial_; }

protected:
    static format::Status fail(std::string message) { return format::Error{std::move(message)}; }
    Picture picture_;
    uint64_t serial_ = 0;
};

// A decoder for the codec id of DefineVideoStream / FLV, or null when none is built in.
std::unique_ptr<Decoder> makeDecoder(int codecId);

// Whether a frame can be decoded without the frames before it.
bool isKeyframe(int codecId, std::span<const uint8_t> frame);

} // namespace yx::video
