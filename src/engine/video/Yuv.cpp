#include "engine/video/Yuv.h"

#include <algorithm>

namespace yx::video {

void YuvFrame::allocate(int w, int h, int shownW, int shownH) {
    width = w;
    height = h;
    shownWidth = shownW;
    shownHeight = shownH;
    y.assign(size_t(w) * h, 0);
    u.assign(size_t(w / 2) * (h / 2), 128);
    v.assign(size_t(w / 2) * (h / 2), 128);
}

namespace {
inline uint8_t clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }
} // namespace

uint32_t yuvToArgb(int y, int u, int v) {
    // ITU-R BT.601, studio range, 16.16 fixed point.
    const int c = (y - 16) * 76309;
    const int d = u - 128, e = v - 128;
    const int r = (c + 104597 * e + 32768) >> 16;
    const int g = (c - 25675 * d - 53279 * e + 32768) >> 16;
    const int b = (c + 132201 * d + 32768) >> 16;
    return 0xFF000000u | (uint32_t(clamp8(r)) << 16) | (uint32_t(clamp8(g)) << 8) | clamp8(b);
}

void yuvToPicture(const YuvFrame& f, Picture& out) {
    out.width = f.shownWidth;
    out.height = f.shownHeight;
    out.argb.resize(size_t(out.width) * out.height);
    // Each chroma sample covers its 2x2 luma square as it is (no interpolation).
    const int cw = f.chromaWidth();
    for (int yy = 0; yy < out.height; ++yy) {
        const uint8_t* ly = f.y.data() + size_t(yy) * f.width;
        const uint8_t* lu = f.u.data() + size_t(yy / 2) * cw;
        const uint8_t* lv = f.v.data() + size_t(yy / 2) * cw;
        uint32_t* dst = out.argb.data() + size_t(yy) * out.width;
        for (int x = 0; x < out.width; ++x) dst[x] = yuvToArgb(ly[x], lu[x / 2], lv[x / 2]);
    }
}

} // namespace yx::video
