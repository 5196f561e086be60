#pragma once
// A decoded video frame as the drawing layer takes it: premultiplied ARGB, one 32-bit word per
// pixel, rows top to bottom.

#include <cstdint>
#include <vector>

namespace yx::video {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;

    bool empty() const { return width <= 0 || height <= 0; }
};

// A picture shared between whoever decodes a stream (a NetStream) and whatever shows it.
struct SharedPicture {
    Picture picture;
    uint64_t serial = 0; // grows with every new picture
};

// Planes of a YUV 4:2:0 frame. Luma is `width` x `height` (whole macroblocks); chroma is half
// that in each direction.
struct YuvFrame {
    int width = 0, height = 0;       // coded size (multiples of 16)
    int shownWidth = 0, shownHeight = 0;
    std::vector<uint8_t> y, u, v;

    int chromaWidth() const { return width / 2; }
    int chromaHeight() const { return height / 2; }
    void allocate(int w, int h, int shownW, int shownH);
};

} // namespace yx::video
