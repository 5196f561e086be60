#include "engine/render/Filters.h"

#include "engine/render/Compositing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include <QPainter>

namespace yx::render {

namespace {

// Working memory for planes, kept per thread: a layer's planes are megabytes, and taking
// fresh pages from the system for each frame costs more than the filter itself.
struct FloatBuffer {
    std::unique_ptr<float[]> data;
    size_t capacity = 0;
};

std::vector<FloatBuffer>& bufferPool() {
    static thread_local std::vector<FloatBuffer> pool;
    return pool;
}

// The smallest kept buffer that fits, so a small plane does not take the one a large plane
// will want next.
FloatBuffer takeBuffer(size_t n) {
    auto& pool = bufferPool();
    auto best = pool.end();
    for (auto it = pool.begin(); it != pool.end(); ++it)
        if (it->capacity >= n && (best == pool.end() || it->capacity < best->capacity))
            best = it;
    if (best != pool.end()) {
        FloatBuffer b = std::move(*best);
        pool.erase(best);
        return b;
    }
    FloatBuffer b;
    b.data = std::make_unique_for_overwrite<float[]>(n);
    b.capacity = n;
    return b;
}

// A full pool gives up its smallest buffer for a larger one: small buffers are cheap to make
// again, large ones are what a frame's worst filters wait for.
void giveBuffer(FloatBuffer&& b) {
    constexpr size_t kKeep = 6;
    constexpr size_t kMaxFloats = size_t(16) << 20; // 64 MB: larger planes are not kept
    if (b.capacity > kMaxFloats)
        return;
    auto& pool = bufferPool();
    if (pool.size() < kKeep) {
        pool.push_back(std::move(b));
        return;
    }
    auto smallest = std::min_element(pool.begin(), pool.end(), [](const auto& x, const auto& y) {
        return x.capacity < y.capacity;
    });
    if (smallest->capacity < b.capacity)
        *smallest = std::move(b);
}

// Interleaved float channels: one (coverage 0..1, for glows and bevels) or four
// (premultiplied ARGB 0..255, for blurs). Contents start undefined unless `zero`.
struct Plane {
    int w = 0, h = 0, ch = 1;
    FloatBuffer buf;
    Plane(int w_, int h_, int ch_ = 1, bool zero = false)
        : w(w_), h(h_), ch(ch_), buf(takeBuffer(size())) {
        if (zero)
            std::fill(data(), data() + size(), 0.f);
    }
    Plane(Plane&&) = default;
    Plane& operator=(Plane&& o) noexcept { // the buffer it held goes back to the pool
        std::swap(w, o.w);
        std::swap(h, o.h);
        std::swap(ch, o.ch);
        std::swap(buf, o.buf);
        return *this;
    }
    ~Plane() {
        if (buf.data)
            giveBuffer(std::move(buf));
    }
    Plane clone() const {
        Plane c(w, h, ch);
        std::copy(data(), data() + size(), c.data());
        return c;
    }
    size_t size() const { return size_t(w) * size_t(h) * size_t(ch); }
    float* data() { return buf.data.get(); }
    const float* data() const { return buf.data.get(); }
    float* row(int y) { return data() + size_t(y) * size_t(w) * size_t(ch); }
    const float* row(int y) const { return data() + size_t(y) * size_t(w) * size_t(ch); }
    float& at(int x, int y) { return data()[size_t(y) * size_t(w) + size_t(x)]; }
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0.f;
        return data()[size_t(y) * size_t(w) + size_t(x)];
    }
};

Plane alphaOf(const QImage& img) {
    const int w = img.width(), h = img.height(); // QImage::width() is an out-of-line call
    Plane p(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        float* out = p.row(y);
        for (int x = 0; x < w; ++x)
            out[x] = float(px[x] >> 24) * (1.f / 255.f);
    }
    return p;
}

// A box of `blur` pixels centred on each pixel: whole pixels inside it weigh 1/blur, the two
// pixels it reaches into weigh the part they overlap. A blur of 1 or less changes nothing.
struct Box {
    int m = -1;               // whole pixels each side of the centre (-1: no blur)
    float whole = 1, edge = 0; // weights of whole pixels and of the two partial ones
    int reach() const { return m < 0 ? 0 : (edge > 0 ? m + 1 : m); }
};

// Flash takes blurs up to 255 pixels; with the stage zoom more than this would only make
// layers of gigabytes.
constexpr double kMaxBlurPx = 1024;

Box boxFor(double blur, double scale) {
    const double w = std::min(blur * scale, kMaxBlurPx);
    Box b;
    if (!(w > 1.0))
        return b;
    const double r = w / 2;
    b.m = int(std::floor(r - 0.5));
    b.whole = float(1 / w);
    b.edge = float((r - (b.m + 0.5)) / w);
    return b;
}

// One horizontal box pass over every row, with running sums per channel. The row is copied
// between zero pads so the window never leaves it.
template <int CH> void boxRows(Plane& p, const Box& box) {
    const int w = p.w, m = box.m, pad = m + 2;
    std::vector<float> src(size_t(w + 2 * pad) * CH, 0.f);
    for (int y = 0; y < p.h; ++y) {
        float* row = p.row(y);
        std::copy(row, row + size_t(w) * CH, src.begin() + pad * CH);
        const float* s = src.data() + pad * CH; // s[x * CH + c], valid for -pad <= x < w + pad
        float sum[CH] = {};
        for (int i = -m; i <= m; ++i)
            for (int c = 0; c < CH; ++c)
                sum[c] += s[i * CH + c];
        for (int x = 0; x < w; ++x) {
            const float* outer0 = s + (x - m - 1) * CH;
            const float* outer1 = s + (x + m + 1) * CH;
            const float* leaving = s + (x - m) * CH;
            for (int c = 0; c < CH; ++c) {
                row[x * CH + c] = sum[c] * box.whole + (outer0[c] + outer1[c]) * box.edge;
                sum[c] += outer1[c] - leaving[c];
            }
        }
    }
}

// One vertical box pass: a window of rows slides down, summing whole rows at a time so the
// memory is read in order.
void boxColumns(Plane& p, const Box& box) {
    const int h = p.h, m = box.m;
    const size_t n = size_t(p.w) * size_t(p.ch);
    Plane out(p.w, p.h, p.ch);
    std::vector<float> sum(n, 0.f);
    auto add = [&](int y, float k) {
        if (y < 0 || y >= h)
            return;
        const float* r = p.row(y);
        for (size_t i = 0; i < n; ++i)
            sum[i] += k * r[i];
    };
    for (int i = -m; i <= m; ++i)
        add(i, 1);
    // One sweep per row: the output, then the window moves on (the same sums in the same
    // order as adding and removing whole rows one after the other).
    const float whole = box.whole, edge = box.edge;
    for (int y = 0; y < h; ++y) {
        float* o = out.row(y);
        const float* above = edge > 0 && y - m - 1 >= 0 ? p.row(y - m - 1) : nullptr;
        const float* below = edge > 0 && y + m + 1 < h ? p.row(y + m + 1) : nullptr;
        const float* entering = y + m + 1 < h ? p.row(y + m + 1) : nullptr;
        const float* leaving = y - m >= 0 && y - m < h ? p.row(y - m) : nullptr;
        float* sm = sum.data();
        if (above && below && entering && leaving) {
            for (size_t i = 0; i < n; ++i) {
                float v = sm[i] * whole;
                v += above[i] * edge;
                v += below[i] * edge;
                o[i] = v;
                sm[i] = (sm[i] + entering[i]) - leaving[i];
            }
            continue;
        }
        if (edge <= 0 && entering && leaving) {
            for (size_t i = 0; i < n; ++i) {
                o[i] = sm[i] * whole;
                sm[i] = (sm[i] + entering[i]) - leaving[i];
            }
            continue;
        }
        for (size_t i = 0; i < n; ++i)
            o[i] = sm[i] * whole;
        if (above)
            for (size_t i = 0; i < n; ++i)
                o[i] += above[i] * edge;
        if (below)
            for (size_t i = 0; i < n; ++i)
                o[i] += below[i] * edge;
        if (entering)
            for (size_t i = 0; i < n; ++i)
                sm[i] += entering[i];
        if (leaving)
            for (size_t i = 0; i < n; ++i)
                sm[i] -= leaving[i];
    }
    std::swap(p.buf, out.buf);
}

void blurPlane(Plane& p, const Box& bx, const Box& by, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        if (bx.m >= 0) {
            if (p.ch == 4)
                boxRows<4>(p, bx);
            else
                boxRows<1>(p, bx);
        }
        if (by.m >= 0)
            boxColumns(p, by);
    }
}

void blurImage(QImage& img, const Box& bx, const Box& by, int passes) {
    if (bx.m < 0 && by.m < 0)
        return;
    const int w = img.width(), h = img.height();
    Plane p(w, h, 4);
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const uint8_t*>(img.constScanLine(y));
        float* r = p.row(y);
        for (int i = 0; i < w * 4; ++i)
            r[i] = px[i];
    }
    blurPlane(p, bx, by, passes);
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<uint8_t*>(img.scanLine(y));
        const float* r = p.row(y);
        for (int i = 0; i < w * 4; ++i)
            px[i] = uint8_t(std::min(255.f, std::max(0.f, r[i] + 0.5f)));
        // Rounding may leave a colour above its alpha (bytes are B, G, R, A in memory).
        auto* q = reinterpret_cast<uint32_t*>(px);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = q[x], a = v >> 24;
            if ((v >> 16 & 0xFF) > a || (v >> 8 & 0xFF) > a || (v & 0xFF) > a)
                q[x] = a << 24 | std::min(a, v >> 16 & 0xFF) << 16 |
                       std::min(a, v >> 8 & 0xFF) << 8 | std::min(a, v & 0xFF);
        }
    }
}

Plane shifted(const Plane& p, int dx, int dy) {
    Plane out(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            out.at(x, y) = p.get(x - dx, y - dy);
    return out;
}

// A colour lookup for a 0..1 value: a single colour, or a gradient of colours.
struct Ramp {
    std::vector<format::RGBA> colors;
    std::vector<uint8_t> ratios;
    // Premultiplied colour at t (0..1), alpha scaled by `coverage`.
    uint32_t at(double t, float coverage) const {
        format::RGBA c = colors.empty() ? format::RGBA{} : colors.front();
        if (colors.size() > 1) {
            const double r = t * 255;
            if (r >= ratios.back())
                c = colors.back();
            else
                for (size_t i = 1; i < colors.size(); ++i) {
                    if (r <= ratios[i]) {
                        const double span = std::max(1, ratios[i] - ratios[i - 1]);
                        const double f = std::clamp((r - ratios[i - 1]) / span, 0.0, 1.0);
                        auto mix = [f](int a, int b) { return uint8_t(std::lround(a + (b - a) * f)); };
                        c = {mix(colors[i - 1].r, colors[i].r), mix(colors[i - 1].g, colors[i].g),
                             mix(colors[i - 1].b, colors[i].b), mix(colors[i - 1].a, colors[i].a)};
                        break;
                    }
                }
        }
        const int a = int(std::lround(std::clamp(c.a / 255.f * coverage, 0.f, 1.f) * 255));
        return uint32_t(a) << 24 | uint32_t(c.r * a / 255) << 16 | uint32_t(c.g * a / 255) << 8 |
               uint32_t(c.b * a / 255);
    }
};

// x * a / 255 for each byte of a premultiplied pixel.
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xFF00FF) * a;
    t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    x = ((x >> 8) & 0xFF00FF) * a;
    x = (x + ((x >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    return x | t;
}

inline uint32_t over(uint32_t src, uint32_t dst) { return src + byteMul(dst, 255 - (src >> 24)); }

// A 0..1 value as an index into a 256-entry table.
inline int level(float v) { return int(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Looks up an effect's colour for a coverage 0..1: a single colour is indexed by its final
// alpha (so it is rounded once), a gradient by position.
struct RampTable {
    std::array<uint32_t, 256> t{};
    float scale = 1; // coverage to index
    RampTable(const Ramp& ramp, bool gradient) {
        if (gradient) {
            for (int i = 1; i < 256; ++i)
                t[size_t(i)] = ramp.at(i / 255.0, 1.f);
            return;
        }
        const format::RGBA c = ramp.colors.empty() ? format::RGBA{} : ramp.colors.front();
        scale = c.a / 255.f;
        for (int a = 0; a < 256; ++a)
            t[size_t(a)] = uint32_t(a) << 24 | uint32_t(c.r * a / 255) << 16 |
                           uint32_t(c.g * a / 255) << 8 | uint32_t(c.b * a / 255);
    }
    uint32_t operator[](float coverage) const { return t[size_t(level(coverage * scale))]; }
};

// The offset of a shadow or bevel in device pixels, kept within reason for absurd distances.
QPoint offsetFor(double angle, double distance, double scale, bool roundUp = false) {
    const double d = std::clamp(distance * scale, -4096.0, 4096.0);
    const double x = std::cos(angle) * d, y = std::sin(angle) * d;
    return roundUp ? QPoint(int(std::ceil(x)), int(std::ceil(y)))
                   : QPoint(int(std::lround(x)), int(std::lround(y)));
}

struct EffectParams {
    double blurX, blurY;
    int passes;
    double angle, distance, strength;
    bool inner, knockout, compositeSource, onTop;
};

// Glow and drop shadow: the object's (or, inside, its hole's) blurred alpha in a colour or
// gradient, offset, under or inside the object.
void applyGlow(QImage& img, const EffectParams& e, const Ramp& ramp, double scale,
               bool gradient) {
    // Inner effects take the blurred hole around the object: 1 - blur(alpha), which treats
    // everything beyond the layer as hole too.
    Plane a = alphaOf(img);
    Plane src = a.clone();
    blurPlane(a, boxFor(e.blurX, scale), boxFor(e.blurY, scale), std::max(1, e.passes));
    const QPoint offset = offsetFor(e.angle, e.distance, scale);
    const int dx = offset.x(), dy = offset.y();
    if (dx || dy)
        a = shifted(a, dx, dy);
    const RampTable table(ramp, gradient);
    const float strength = float(e.strength);
    const int w = img.width(), h = img.height();
    // The choice of effect is made once per row, so each pixel loop is a plain one.
    auto rows = [&](auto pixel) {
        for (int y = 0; y < h; ++y) {
            auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
            const float* ar = a.row(y);
            const float* sr = src.row(y);
            for (int x = 0; x < w; ++x)
                px[x] = pixel(ar[x], sr[x], px[x]);
        }
    };
    if (e.inner) { // inside: the effect sits on the object, clipped to it
        auto effect = [&](float av, float sv) {
            return table[std::min((1.f - av) * strength, 1.f) * sv];
        };
        if (e.knockout || !e.compositeSource)
            rows([&](float av, float sv, uint32_t) { return effect(av, sv); });
        else
            rows([&](float av, float sv, uint32_t object) { return over(effect(av, sv), object); });
    } else if (e.knockout) {
        rows([&](float av, float, uint32_t object) {
            return byteMul(table[av * strength], 255 - (object >> 24));
        });
    } else if (e.compositeSource) {
        rows([&](float av, float, uint32_t object) { return over(object, table[av * strength]); });
    } else { // without the source, the whole glow shows, under where the object was too
        rows([&](float av, float, uint32_t) { return table[av * strength]; });
    }
}

// Bevel: light from `angle` brightens the edges facing it and darkens the opposite ones.
void applyBevel(QImage& img, const EffectParams& e, const Ramp& highlight, const Ramp& shadow,
                const Ramp* gradient, double scale) {
    Plane a = alphaOf(img);
    const Plane src = a.clone();
    blurPlane(a, boxFor(e.blurX, scale), boxFor(e.blurY, scale), std::max(1, e.passes));
    const QPoint offset = offsetFor(e.angle, e.distance, scale);
    const int dx = offset.x(), dy = offset.y();
    const Plane lit = shifted(a, dx, dy), dark = shifted(a, -dx, -dy);
    const RampTable hlTable(highlight, false), shTable(shadow, false);
    std::array<uint32_t, 511> gradTable{}; // by (highlight - shadow) level + 255
    if (gradient)
        for (int i = 0; i < 511; ++i)
            gradTable[size_t(i)] = i == 255 ? 0u : gradient->at(i / 510.0, 1.f);
    const float strength = float(e.strength);
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const float* sr = src.row(y);
        const float* lr = lit.row(y);
        const float* dr = dark.row(y);
        for (int x = 0; x < w; ++x) {
            const float diff = (dr[x] - lr[x]) * strength;
            const float s = sr[x];
            // Inner bevels stay inside the object, outer ones outside, full ones both.
            const float mask = e.onTop ? 1.f : e.inner ? s : 1.f - s;
            const float hl = std::max(0.f, diff * mask), sh = std::max(0.f, -diff * mask);
            const uint32_t effect = gradient ? gradTable[size_t(level(hl) - level(sh) + 255)]
                                             : over(hlTable[hl], shTable[sh]);
            const uint32_t object = px[x];
            if (e.knockout) // the effect alone, already limited to its side of the edge
                px[x] = effect;
            else if (e.inner || e.onTop)
                px[x] = e.compositeSource ? over(effect, object) : effect;
            else
                px[x] = e.compositeSource ? over(object, effect) : effect;
        }
    }
}

void applyColorMatrix(QImage& img, const std::array<float, 20>& m) {
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = float(px[x] >> 24);
            float c[4] = {0, 0, 0, a};
            if (a > 0)
                for (int i = 0; i < 3; ++i)
                    c[i] = float(px[x] >> (16 - 8 * i) & 0xFF) * 255.f / a;
            float o[4];
            for (int r = 0; r < 4; ++r)
                o[r] = std::clamp(m[size_t(r * 5)] * c[0] + m[size_t(r * 5 + 1)] * c[1] +
                                      m[size_t(r * 5 + 2)] * c[2] + m[size_t(r * 5 + 3)] * c[3] +
                                      m[size_t(r * 5 + 4)],
                                  0.f, 255.f);
            const float na = o[3] / 255.f;
            px[x] = uint32_t(std::lround(o[3])) << 24 | uint32_t(std::lround(o[0] * na)) << 16 |
                    uint32_t(std::lround(o[1] * na)) << 8 | uint32_t(std::lround(o[2] * na));
        }
    }
}

void applyConvolution(QImage& img, const format::ConvolutionFilter& f) {
    const int mx = f.matrixX, my = f.matrixY;
    // Flash's matrices are at most 15 by 15; larger ones would stall the frame.
    if (mx == 0 || my == 0 || mx > 15 || my > 15 ||
        f.matrix.size() < size_t(mx) * size_t(my))
        return;
    const QImage src = img.convertToFormat(QImage::Format_ARGB32);
    QImage out(img.size(), QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    const float div = f.divisor == 0 ? 1.f : f.divisor;
    const uint32_t fallback = f.defaultColor.argb();
    for (int y = 0; y < h; ++y) {
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < my; ++j)
                for (int i = 0; i < mx; ++i) {
                    int sx = x + i - mx / 2, sy = y + j - my / 2;
                    uint32_t p;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                        if (f.clamp) {
                            sx = std::clamp(sx, 0, w - 1);
                            sy = std::clamp(sy, 0, h - 1);
                            p = reinterpret_cast<const uint32_t*>(src.constScanLine(sy))[sx];
                        } else {
                            p = fallback;
                        }
                    } else {
                        p = reinterpret_cast<const uint32_t*>(src.constScanLine(sy))[sx];
                    }
                    const float k = f.matrix[size_t(j * mx + i)];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += k * float(p >> (8 * c) & 0xFF);
                }
            const uint32_t orig = reinterpret_cast<const uint32_t*>(src.constScanLine(y))[x];
            uint32_t r = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t v = uint32_t(std::clamp(std::lround(sum[c] / div + f.bias), 0L, 255L));
                if (c == 3 && f.preserveAlpha)
                    v = orig >> 24;
                r |= v << (8 * c);
            }
            o[x] = r;
        }
    }
    img = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct Margins {
    double scale;
    bool working = false; // what the computation reads, which inner effects need too
    QMargins operator()(const format::DropShadowFilter& f) const {
        return reach(f.blurX, f.blurY, f.passes, f.angle, f.distance, f.inner);
    }
    QMargins operator()(const format::BlurFilter& f) const {
        return reach(f.blurX, f.blurY, f.passes, 0, 0, false);
    }
    QMargins operator()(const format::GlowFilter& f) const {
        return reach(f.blurX, f.blurY, f.passes, 0, 0, f.inner);
    }
    QMargins operator()(const format::BevelFilter& f) const {
        return reach(f.blurX, f.blurY, f.passes, f.angle, -f.distance, f.inner) +
               reach(f.blurX, f.blurY, f.passes, f.angle, f.distance, f.inner);
    }
    QMargins operator()(const format::GradientGlowFilter& f) const {
        return reach(f.blurX, f.blurY, f.passes, f.angle, f.distance, f.inner);
    }
    QMargins operator()(const format::GradientBevelFilter& f) const {
        return reach(f.blurX, f.blurY, f.passes, f.angle, f.distance, f.inner);
    }
    QMargins operator()(const format::ConvolutionFilter&) const { return {}; }
    QMargins operator()(const format::ColorMatrixFilter&) const { return {}; }

    QMargins reach(double bx, double by, int passes, double angle, double distance,
                   bool inner) const {
        if (inner && !working)
            return {};
        const int rx = boxFor(bx, scale).reach() * std::max(1, passes);
        const int ry = boxFor(by, scale).reach() * std::max(1, passes);
        const QPoint offset = offsetFor(angle, distance, scale, true);
        const int dx = offset.x(), dy = offset.y();
        if (working) // blurred values reach rx, ry around the object, read from d away
            return QMargins(rx + std::abs(dx), ry + std::abs(dy), rx + std::abs(dx),
                            ry + std::abs(dy));
        return QMargins(rx + std::max(0, -dx), ry + std::max(0, -dy), rx + std::max(0, dx),
                        ry + std::max(0, dy));
    }
};

struct Apply {
    QImage& img;
    double scale;
    static Ramp solid(const format::RGBA& c) { return Ramp{{c}, {0}}; }
    void operator()(const format::BlurFilter& f) const {
        blurImage(img, boxFor(f.blurX, scale), boxFor(f.blurY, scale),
                  std::max<int>(1, f.passes));
    }
    void operator()(const format::DropShadowFilter& f) const {
        applyGlow(img,
                  {f.blurX, f.blurY, f.passes, f.angle, f.distance, f.strength, f.inner,
                   f.knockout, f.compositeSource, false},
                  solid(f.color), scale, false);
    }
    void operator()(const format::GlowFilter& f) const {
        applyGlow(img,
                  {f.blurX, f.blurY, f.passes, 0, 0, f.strength, f.inner, f.knockout,
                   f.compositeSource, false},
                  solid(f.color), scale, false);
    }
    void operator()(const format::BevelFilter& f) const {
        applyBevel(img,
                   {f.blurX, f.blurY, f.passes, f.angle, f.distance, f.strength, f.inner,
                    f.knockout, f.compositeSource, f.onTop},
                   solid(f.highlightColor), solid(f.shadowColor), nullptr, scale);
    }
    void operator()(const format::GradientGlowFilter& f) const {
        if (f.colors.empty() || f.colors.size() != f.ratios.size())
            return;
        applyGlow(img,
                  {f.blurX, f.blurY, f.passes, f.angle, f.distance, f.strength, f.inner,
                   f.knockout, f.compositeSource, f.onTop},
                  Ramp{f.colors, f.ratios}, scale, true);
    }
    void operator()(const format::GradientBevelFilter& f) const {
        if (f.colors.empty() || f.colors.size() != f.ratios.size())
            return;
        const Ramp ramp{f.colors, f.ratios};
        applyBevel(img,
                   {f.blurX, f.blurY, f.passes, f.angle, f.distance, f.strength, f.inner,
                    f.knockout, f.compositeSource, f.onTop},
                   ramp, ramp, &ramp, scale);
    }
    void operator()(const format::ConvolutionFilter& f) const { applyConvolution(img, f); }
    void operator()(const format::ColorMatrixFilter& f) const { applyColorMatrix(img, f.matrix); }
};

} // namespace

QMargins filterMargins(const std::vector<format::Filter>& filters, double scale) {
    QMargins total;
    for (const auto& f : filters)
        total += std::visit(Margins{scale}, f);
    return total;
}

namespace {

// The smallest rectangle holding every pixel that is not fully transparent.
QRect opaqueArea(const QImage& img) {
    const int w = img.width(), h = img.height();
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        int first = 0;
        while (first < w && !px[first])
            ++first;
        if (first == w)
            continue;
        int last = w - 1;
        while (!px[last])
            --last;
        top = top < 0 ? y : top;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool keepsTransparentPixels(const format::Filter& f) {
    return !std::holds_alternative<format::ColorMatrixFilter>(f) &&
           !std::holds_alternative<format::ConvolutionFilter>(f);
}

} // namespace

void applyFilters(QImage& layer, const std::vector<format::Filter>& filters, double scale) {
    if (layer.isNull())
        return;
    if (layer.format() != QImage::Format_ARGB32_Premultiplied)
        layer.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (const auto& f : filters) {
        if (!keepsTransparentPixels(f)) {
            std::visit(Apply{layer, scale}, f);
            continue;
        }
        // Blurs, glows, shadows and bevels only reach so far from the object's pixels: work
        // on that part of the layer alone.
        const QRect content = opaqueArea(layer);
        if (content.isEmpty())
            continue;
        const QMargins reach = std::visit(Margins{scale, true}, f);
        const QRect area = content.marginsAdded(reach + QMargins(1, 1, 1, 1))
                               .intersected(layer.rect());
        if (area == layer.rect()) {
            std::visit(Apply{layer, scale}, f);
            continue;
        }
        // A pooled layer, not QImage::copy: fresh megabytes from the system each frame
        // cost more than the filter.
        QImage part = newLayer(area.size());
        if (part.isNull())
            continue;
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(part.scanLine(y),
                        layer.constScanLine(area.top() + y) + size_t(area.left()) * 4,
                        size_t(area.width()) * 4);
        std::visit(Apply{part, scale}, f);
        QPainter p(&layer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(area.topLeft(), part);
    }
}

} // namespace yx::render
