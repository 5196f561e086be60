#pragma once
// One decoder per video stream. decode() takes the bytes of one frame as they stand in a
// VideoFrame tag (or an FLV video tag after its one-byte header) and updates picture();
// inter frames build on the frame before. Bad or truncated input returns an error and keeps
// the last good picture.
//
// VP6 and H.264 are decoded by the FFmpeg libraries behind this same interface; no library
// type shows here.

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
    H264 = 7, // FLV and MP4 only
};

// Where a frame's bytes come from: the two containers wrap VP6 differently (FLV adds a crop
// byte in front), and H.264 comes only in FLV's packet form.
enum class Layout : uint8_t { Swf, Flv };

// The largest picture any decoder makes (width x height); bigger ones are refused.
inline constexpr int64_t kMaxPixels = 4096 * 4096;

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual format::Status decode(std::span<const uint8_t> frame) = 0;
    const Picture& picture() const { return picture_; }
    // DefineVideoStream's deblocking field: 0 follows the stream, 1 is off, 2 and up on.
    virtual void setDeblocking(int mode) {}
    // The size the stream is shown at (DefineVideoStream's), for codecs whose coded pictures
    // are whole macroblocks: the padding beyond it is cut off.
    virtual void setStreamSize(int width, int height) {}
    // No more frames follow: pictures held back for reordering come out. Decoding may start
    // again afterwards from a keyframe.
    virtual format::Status finish() { return {}; }
    // Counts decoded frames, so a drawing layer knows when the picture changed.
    uint64_t serial() const { return serial_; }

protected:
    static format::Status fail(std::string message) { return format::Error{std::move(message)}; }
    Picture picture_;
    uint64_t serial_ = 0;
};

// A decoder for the codec id of DefineVideoStream / FLV, or null when none is built in.
std::unique_ptr<Decoder> makeDecoder(int codecId, Layout layout = Layout::Swf);

// Whether a frame can be decoded without the frames before it.
bool isKeyframe(int codecId, std::span<const uint8_t> frame, Layout layout = Layout::Swf);

} // namespace yx::video
