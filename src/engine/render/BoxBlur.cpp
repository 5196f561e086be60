#include "engine/render/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace yx::render {

namespace {

// Flash takes blurs up to 255 stage pixels; with the stage zoom more than this would only
// make layers of gigabytes.
constexpr double kMaxBlurPx = 1024;

// 16.16 weights: the whole-pixel weight is rounded up, so a box over full coverage gives 255
// (and a box of 3 over one full pixel exactly 85), never a hair under it.
uint8_t weigh(uint32_t wholeSum, uint32_t edgeSum, const Box& box) {
    return uint8_t(std::min<uint32_t>(255, (wholeSum * box.whole + edgeSum * box.edge) >> 16));
}

// Scratch memory kept per thread, so a frame's filters take no fresh pages from the system.
std::vector<uint8_t>& scratch(int which) {
    static thread_local std::vector<uint8_t> buffers[2];
    return buffers[which];
}

std::vector<uint32_t>& sumsBuffer() {
    static thread_local std::vector<uint32_t> sums;
    return sums;
}

// One horizontal box over every row: the row is copied between zero pads so the running
// window never leaves it.
template <int C> void boxRows(uint8_t* data, int w, int h, int stride, const Box& box) {
    const int m = box.m, pad = m + 1;
    auto& tmp = scratch(0);
    tmp.assign(size_t(w + 2 * pad + 1) * C, 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = data + size_t(y) * size_t(stride);
        std::memcpy(tmp.data() + size_t(pad) * C, row, size_t(w) * C);
        const uint8_t* s = tmp.data() + size_t(pad) * C; // s[x * C] is row[x * C], -pad <= x <= w + pad
        uint32_t sum[C] = {};
        for (int i = -m; i < m; ++i)
            for (int c = 0; c < C; ++c)
                sum[c] += s[i * C + c];
        if (box.edge) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* in = s + (x + m) * C;
                const uint8_t* out = s + (x - m) * C;
                const uint8_t* e0 = s + (x - m - 1) * C;
                const uint8_t* e1 = s + (x + m + 1) * C;
                for (int c = 0; c < C; ++c) {
                    sum[c] += in[c];
                    row[x * C + c] = weigh(sum[c], uint32_t(e0[c]) + e1[c], box);
                    sum[c] -= out[c];
                }
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const uint8_t* in = s + (x + m) * C;
                const uint8_t* out = s + (x - m) * C;
                for (int c = 0; c < C; ++c) {
                    sum[c] += in[c];
                    row[x * C + c] = weigh(sum[c], 0, box);
                    sum[c] -= out[c];
                }
            }
        }
    }
}

// One vertical box: a sum per column slides down the rows, reading the memory in order.
void boxColumns(uint8_t* data, int h, int stride, size_t n, const Box& box) {
    const int m = box.m;
    auto& src = scratch(1);
    src.resize(n * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(src.data() + n * size_t(y), data + size_t(y) * size_t(stride), n);
    auto& sums = sumsBuffer();
    sums.assign(n, 0);
    uint32_t* sum = sums.data();
    auto rowAt = [&](int y) -> const uint8_t* {
        return y >= 0 && y < h ? src.data() + n * size_t(y) : nullptr;
    };
    for (int y = 0; y < std::min(m, h); ++y) {
        const uint8_t* s = rowAt(y);
        for (size_t i = 0; i < n; ++i)
            sum[i] += s[i];
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* out = data + size_t(y) * size_t(stride);
        if (const uint8_t* entering = rowAt(y + m))
            for (size_t i = 0; i < n; ++i)
                sum[i] += entering[i];
        const uint8_t* e0 = box.edge ? rowAt(y - m - 1) : nullptr;
        const uint8_t* e1 = box.edge ? rowAt(y + m + 1) : nullptr;
        if (e0 && e1)
            for (size_t i = 0; i < n; ++i)
                out[i] = weigh(sum[i], uint32_t(e0[i]) + e1[i], box);
        else if (e0 || e1) {
            const uint8_t* e = e0 ? e0 : e1;
            for (size_t i = 0; i < n; ++i)
                out[i] = weigh(sum[i], e[i], box);
        } else
            for (size_t i = 0; i < n; ++i)
                out[i] = weigh(sum[i], 0, box);
        if (const uint8_t* leaving = rowAt(y - m))
            for (size_t i = 0; i < n; ++i)
                sum[i] -= leaving[i];
    }
}

} // namespace

Box boxFor(double blur, double scale) {
    Box b;
    if (!(blur > 1) || !(scale > 0))
        return b;
    const double w = std::min((blur - 1) * scale + 1, kMaxBlurPx);
    const double r = w / 2;
    b.m = int(std::floor(r - 0.5));
    b.whole = uint32_t(std::ceil(65536 / w));
    b.edge = uint32_t(std::lround((r - (b.m + 0.5)) / w * 65536));
    return b;
}

BlurBoxes blurBoxes(double blurX, double blurY, int quality, double scale) {
    BlurBoxes b;
    b.x = boxFor(blurX, scale);
    b.y = boxFor(blurY, scale);
    b.passes = std::max(quality, 0);
    return b;
}

void boxBlur(uint8_t* data, int width, int height, int stride, int channels,
             const BlurBoxes& boxes) {
    if (boxes.none() || width <= 0 || height <= 0)
        return;
    for (int pass = 0; pass < boxes.passes; ++pass) {
        if (!boxes.x.none()) {
            if (channels == 4)
                boxRows<4>(data, width, height, stride, boxes.x);
            else
                boxRows<1>(data, width, height, stride, boxes.x);
        }
        if (!boxes.y.none())
            boxColumns(data, height, stride, size_t(width) * size_t(channels), boxes.y);
    }
}

} // namespace yx::render
