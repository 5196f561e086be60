/*
 * Decodes video definition and frame bodies at fixed offsets: each reader checks the minimum size
 * first, then reads little-endian fields.
 */
#include "engine/format/VideoRecords.h"

namespace yx::format {

namespace {
inline uint16_t u16(std::span<const uint8_t> b, size_t p) { return uint16_t(b[p] | (b[p + 1] << 8)); }
} // namespace

Result<DefineVideoStream> readDefineVideoStream(std::span<const uint8_t> body) {
    if (body.size() < 10) return Error{"DefineVideoStream is shorter than its 10 bytes", 60};
    DefineVideoStream d;
    d.id = u16(body, 0);
    d.frameCount = u16(body, 2);
    d.width = u16(body, 4);
    d.height = u16(body, 6);
    // Byte 8 holds deblocking in bits 1 to 3 and smoothing in bit 0; higher bits are ignored.
    d.deblocking = (body[8] >> 1) & 7;
    d.smoothing = body[8] & 1;
    d.codec = body[9];
    return d;
}

Result<VideoFrame> readVideoFrame(std::span<const uint8_t> body) {
    if (body.size() < 4) return Error{"VideoFrame is shorter than its 4-byte header", 61};
    VideoFrame f;
    f.streamId = u16(body, 0);
    f.frameNumber = u16(body, 2);
    // Everything after the 4-byte header is copied as frame data.
    f.data.assign(body.begin() + 4, body.end());
    return f;
}

} // namespace yx::format
