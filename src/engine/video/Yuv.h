#pragma once
// YUV 4:2:0 to premultiplied ARGB, the way Flash Player shows decoded video.

#include "engine/video/Picture.h"

namespace yx::video {

void yuvToPicture(const YuvFrame& frame, Picture& out);

// Planes as a library decoder hands them out: any row stride, chroma at half size (rounded
// up), and an optional alpha plane. With alpha, each colour channel is held to the alpha
// value, which keeps the result premultiplied.
struct YuvView {
    int width = 0, height = 0; // shown size
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    const uint8_t* a = nullptr;
    int yStride = 0, uStride = 0, vStride = 0, aStride = 0;
};
void yuvToPicture(const YuvView& view, Picture& out);

// One pixel (for tests and for the alpha-carrying codecs).
uint32_t yuvToArgb(int y, int u, int v);

} // namespace yx::video
