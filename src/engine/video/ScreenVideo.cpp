/*
 * Decodes block-based screen frames: a 4-byte header gives block and image sizes, then a grid of
 * blocks, each a 16-bit big-endian length followed by zlib data of BGR pixels, block rows counted
 * from the image bottom. A zero-length block keeps the previous pixels, so decode starts from a
 * copy of the last picture when the size matches and from opaque black otherwise. The result
 * replaces picture_ only when the whole frame decodes. isKeyframe walks the same grid without
 * inflating anything.
 */
#include "engine/video/ScreenVideo.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace yx::video {

namespace {

struct Header {
    int blockW = 0, blockH = 0, width = 0, height = 0;
};

// Example: bytes 31 40 10 F0 give 64x32 blocks over a 320x240 image; blocks run from 16 to 256
// pixels, images up to 4095.
bool readHeader(std::span<const uint8_t> f, Header& h) {
    if (f.size() < 4) return false;
    h.blockW = ((f[0] >> 4) + 1) * 16;
    h.width = ((f[0] & 0x0F) << 8) | f[1];
    h.blockH = ((f[2] >> 4) + 1) * 16;
    h.height = ((f[2] & 0x0F) << 8) | f[3];
    return h.width > 0 && h.height > 0;
}

// Inflates exactly `expected` bytes; anything else is an error.
bool inflateBlock(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t expected) {
    // Success needs the output completely filled; a stream that ends early leaves avail_out above
    // zero. Z_BUF_ERROR is accepted because a full output buffer stops inflate before the stream's
    // end.
    out.assign(expected, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(expected);
    int rc = inflate(&z, Z_FINISH);
    const bool ok = (rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_out == 0;
    inflateEnd(&z);
    return ok;
}

} // namespace

// A keyframe has data in every block, since a zero-length block reuses earlier pixels; a truncated
// grid also returns false. 320x240 with 64x32 blocks means 5 x 8 = 40 blocks.
bool ScreenVideoDecoder::isKeyframe(std::span<const uint8_t> f) {
    Header h;
    if (!readHeader(f, h)) return false;
    const int cols = (h.width + h.blockW - 1) / h.blockW;
    const int rows = (h.height + h.blockH - 1) / h.blockH;
    size_t p = 4;
    for (int i = 0; i < cols * rows; ++i) {
        if (p + 2 > f.size()) return false;
        const size_t size = (size_t(f[p]) << 8) | f[p + 1];
        if (size == 0) return false;
        p += 2 + size;
    }
    return true;
}

format::Status ScreenVideoDecoder::decode(std::span<const uint8_t> f) {
    Header h;
    if (!readHeader(f, h)) return fail("screen video: frame header missing or empty image");
    // Every block takes at least its two size bytes: a header claiming a large image over a
    // few bytes is refused before the picture is allocated.
    const size_t blocks = size_t((h.width + h.blockW - 1) / h.blockW) * ((h.height + h.blockH - 1) / h.blockH);
    // readHeader guarantees at least 4 bytes, so the subtraction cannot wrap.
    if (f.size() - 4 < blocks * 2) return fail("screen video: frame too short for its block grid");
    // A size change, or no earlier picture of this size, starts from an opaque black picture.
    const bool sameSize = picture_.width == h.width && picture_.height == h.height;
    Picture next = sameSize ? picture_ : Picture{h.width, h.height,
                                                 std::vector<uint32_t>(size_t(h.width) * h.height, 0xFF000000u)};
    const int cols = (h.width + h.blockW - 1) / h.blockW;
    const int rows = (h.height + h.blockH - 1) / h.blockH;
    size_t p = 4;
    std::vector<uint8_t> pixels;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            if (p + 2 > f.size()) return fail("screen video: frame ends inside the block list");
            const size_t size = (size_t(f[p]) << 8) | f[p + 1];
            p += 2;
            if (size == 0) {
                // Unchanged since the previous frame: only meaningful when there is one.
                if (!sameSize) return fail("screen video: inter frame without a previous frame");
                continue;
            }
            if (size > f.size() - p) return fail("screen video: block data runs past the frame");
            const int x0 = col * h.blockW;
            // Edge blocks are clipped: a 100-pixel width with 64-pixel blocks leaves 36 pixels in
            // the last column.
            const int bw = std::min(h.blockW, h.width - x0);
            // Rows count from the bottom of the image.
            const int yBottom = row * h.blockH;
            const int bh = std::min(h.blockH, h.height - yBottom);
            if (!inflateBlock(f.subspan(p, size), pixels, size_t(bw) * bh * 3))
                return fail("screen video: a block does not inflate to its pixel count");
            p += size;
            for (int y = 0; y < bh; ++y) {
                const int dstY = h.height - 1 - (yBottom + y);
                uint32_t* dst = next.argb.data() + size_t(dstY) * h.width + x0;
                const uint8_t* src = pixels.data() + size_t(y) * bw * 3;
                for (int x = 0; x < bw; ++x, src += 3)
                    dst[x] = 0xFF000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
            }
        }
    }
    // Reached only when every block succeeded; any error leaves the previous picture and serial
    // untouched.
    picture_ = std::move(next);
    ++serial_;
    return {};
}

} // namespace yx::video
