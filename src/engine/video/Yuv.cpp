/*
 * Converts 4:2:0 YUV planes to ARGB pixels. A YuvFrame is wrapped in a YuvView that uses its
 * padded width as stride and its shown size as the output size, so both paths go through one row
 * loop. That loop reads per-sample terms from lookup tables built once. When an alpha plane is
 * given, it caps each colour channel at that pixel's alpha.
 */
#include "engine/video/Yuv.h"

#include <algorithm>

namespace yx::video {

void YuvFrame::allocate(int w, int h, int shownW, int shownH) {
    width = w;
    height = h;
    shownWidth = shownW;
    shownHeight = shownH;
    y.assign(size_t(w) * h, 0);
    // Chroma starts at 128, where d and e are zero, so chroma that is never written adds no
    // colour.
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
    // Worked example: y 235 with u and v 128 gives c = 219 * 76309 = 16711671, and (16711671 +
    // 32768) >> 16 = 255 for every channel; y 16 gives 0.
    const int r = (c + 104597 * e + 32768) >> 16;
    const int g = (c - 25675 * d - 53279 * e + 32768) >> 16;
    const int b = (c + 132201 * d + 32768) >> 16;
    return 0xFF000000u | (uint32_t(clamp8(r)) << 16) | (uint32_t(clamp8(g)) << 8) | clamp8(b);
}

namespace {
// The terms of yuvToArgb per sample value, so a row costs additions and table reads only.
struct YuvTables {
    int y[256], rv[256], gu[256], gv[256], bu[256];
    // Channel values clamped to 0..255, from 512 below zero: sums stay within -300..540.
    uint8_t clip[1280];
    // The sum is still in 16.16; shifting drops the fraction and +512 moves a negative channel to
    // a valid index, so -3 reads clip[509], which is 0.
    uint32_t channel(int sum) const { return clip[(sum >> 16) + 512]; }
    YuvTables() {
        for (int i = 0; i < 1280; ++i) clip[i] = clamp8(i - 512);
        for (int i = 0; i < 256; ++i) {
            // The +32768 rounding term is folded into the luma entry, so c + r equals the
            // numerator of yuvToArgb's red term.
            y[i] = (i - 16) * 76309 + 32768;
            rv[i] = 104597 * (i - 128);
            gu[i] = -25675 * (i - 128);
            gv[i] = -53279 * (i - 128);
            bu[i] = 132201 * (i - 128);
        }
    }
};
} // namespace

void yuvToPicture(const YuvFrame& f, Picture& out) {
    YuvView view;
    view.width = f.shownWidth;
    view.height = f.shownHeight;
    view.y = f.y.data();
    view.u = f.u.data();
    view.v = f.v.data();
    view.yStride = f.width;
    view.uStride = view.vStride = f.chromaWidth();
    yuvToPicture(view, out);
}

void yuvToPicture(const YuvView& f, Picture& out) {
    // A function-local static is built once, on the first call.
    static const YuvTables t;
    out.width = f.width;
    out.height = f.height;
    out.argb.resize(size_t(out.width) * out.height);
    // Each chroma sample covers its 2x2 luma square as it is (no interpolation).
    for (int yy = 0; yy < out.height; ++yy) {
        const uint8_t* ly = f.y + size_t(yy) * f.yStride;
        // Two luma rows share one chroma row, hence yy / 2.
        const uint8_t* lu = f.u + size_t(yy / 2) * f.uStride;
        const uint8_t* lv = f.v + size_t(yy / 2) * f.vStride;
        uint32_t* dst = out.argb.data() + size_t(yy) * out.width;
        // One chroma sample serves two pixels of the row.
        for (int x = 0; x < out.width; x += 2) {
            const int u = lu[x / 2], v = lv[x / 2];
            const int r = t.rv[v], g = t.gu[u] + t.gv[v], b = t.bu[u];
            // On an odd width, the last step has only one pixel to write.
            const int n = std::min(2, out.width - x);
            for (int k = 0; k < n; ++k) {
                const int c = t.y[ly[x + k]];
                dst[x + k] = 0xFF000000u | t.channel(c + r) << 16 | t.channel(c + g) << 8 | t.channel(c + b);
            }
        }
        if (!f.a) continue;
        const uint8_t* la = f.a + size_t(yy) * f.aStride;
        for (int x = 0; x < out.width; ++x) {
            const uint32_t a = la[x], p = dst[x];
            // Holding each channel at or below alpha keeps the pixel a valid premultiplied value.
            const uint32_t r = std::min((p >> 16) & 0xFF, a), g = std::min((p >> 8) & 0xFF, a),
                           b = std::min(p & 0xFF, a);
            dst[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

} // namespace yx::video
