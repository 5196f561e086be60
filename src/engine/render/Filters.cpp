#include "engine/render/Filters.h"

#include "engine/render/BoxBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace yx::render {

namespace {

// An 8-bit coverage plane (0..255), kept per thread between uses: a layer's planes are
// megabytes, and taking fresh pages from the system for each frame costs more than the filter.
struct Plane {
    int w = 0, h = 0;
    std::vector<uint8_t> buf;
    Plane(int w_, int h_) : w(w_), h(h_), buf(take()) { buf.assign(size_t(w) * size_t(h), 0); }
    Plane(Plane&&) = default;
    Plane& operator=(Plane&&) = default;
    ~Plane() {
        if (buf.capacity() && pool().size() < 6)
            pool().push_back(std::move(buf));
    }
    uint8_t* row(int y) { return buf.data() + size_t(y) * size_t(w); }
    const uint8_t* row(int y) const { return buf.data() + size_t(y) * size_t(w); }

private:
    static std::vector<std::vector<uint8_t>>& pool() {
        static thread_local std::vector<std::vector<uint8_t>> p;
        return p;
    }
    static std::vector<uint8_t> take() {
        auto& p = pool();
        if (p.empty())
            return {};
        std::vector<uint8_t> b = std::move(p.back());
        p.pop_back();
        return b;
    }
};

Plane alphaOf(const QImage& img) {
    const int w = img.width(), h = img.height(); // QImage::width() is an out-of-line call
    Plane p(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        uint8_t* out = p.row(y);
        for (int x = 0; x < w; ++x)
            out[x] = uint8_t(px[x] >> 24);
    }
    return p;
}

void blurPlane(Plane& p, const BlurBoxes& boxes) { boxBlur(p.buf.data(), p.w, p.h, p.w, 1, boxes); }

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

// Looks up an effect's colour for a coverage 0..255: a single colour is indexed by its final
// alpha (so it is rounded once), a gradient by position.
struct RampTable {
    std::array<uint32_t, 256> t{};
    std::array<uint8_t, 256> index{}; // coverage to entry
    RampTable(const Ramp& ramp, bool gradient) {
        for (int i = 0; i < 256; ++i)
            index[size_t(i)] = uint8_t(i);
        if (gradient) {
            for (int i = 1; i < 256; ++i)
                t[size_t(i)] = ramp.at(i / 255.0, 1.f);
            return;
        }
        const format::RGBA c = ramp.colors.empty() ? format::RGBA{} : ramp.colors.front();
        for (int i = 0; i < 256; ++i)
            index[size_t(i)] = uint8_t((i * c.a + 127) / 255);
        for (int a = 0; a < 256; ++a)
            t[size_t(a)] = uint32_t(a) << 24 | uint32_t(c.r * a / 255) << 16 |
                           uint32_t(c.g * a / 255) << 8 | uint32_t(c.b * a / 255);
    }
    uint32_t operator[](int coverage) const { return t[index[size_t(coverage)]]; }
};

// Coverage times the filter's strength, as a 256-entry table.
struct StrengthTable {
    std::array<uint8_t, 256> t{};
    explicit StrengthTable(double strength) {
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = uint8_t(std::clamp(std::lround(i * strength), 0L, 255L));
    }
    int operator[](int v) const { return t[size_t(v)]; }
};

// The offset of a shadow or bevel in device pixels, kept within reason for absurd distances.
QPoint offsetFor(double angle, double distance, double scale, bool roundUp = false) {
    const double d = std::clamp(distance * scale, -4096.0, 4096.0);
    const double x = std::cos(angle) * d, y = std::sin(angle) * d;
    return roundUp ? QPoint(int(std::ceil(x)), int(std::ceil(y)))
                   : QPoint(int(std::lround(x)), int(std::lround(y)));
}

enum class Side { Inside, Outside, Both };

// Inside effects are drawn atop the object: they take its alpha and cover it by their own,
// so a translucent object stays as translucent.
inline uint32_t atop(uint32_t effect, uint32_t object, int s) {
    return byteMul(effect, uint32_t(s)) + byteMul(object, 255 - (effect >> 24));
}

struct EffectParams {
    double blurX, blurY;
    int passes;
    double angle, distance, strength;
    bool inner, knockout, compositeSource, onTop;
};

// The object's alpha blurred, in a plane with `ax`, `ay` more pixels each side so samples
// taken that far off the layer read what the blur spread there (0 beyond).
struct Blurred {
    Plane p;
    int ax, ay;
    const uint8_t* at(int x, int y) const { return p.row(y + ay) + x + ax; }
};

Blurred blurredAlpha(const QImage& img, const BlurBoxes& boxes, int ax, int ay) {
    const int w = img.width(), h = img.height();
    Blurred b{Plane(w + 2 * ax, h + 2 * ay), ax, ay};
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        uint8_t* out = b.p.row(y + ay) + ax;
        for (int x = 0; x < w; ++x)
            out[x] = uint8_t(px[x] >> 24);
    }
    blurPlane(b.p, boxes);
    return b;
}

// Runs `mix(effect, object, alpha)` over every pixel whose effect index (from `effectAt`)
// is not 0; where it is 0 the object stays, or goes when only the effect is kept.
template <class EffectAt, class Mix>
void mixRows(QImage& img, const Plane& src, bool effectOnly, EffectAt effectAt, Mix mix) {
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const uint8_t* sr = src.row(y);
        auto effect = effectAt(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t e = effect(x);
            if (e)
                px[x] = mix(e, px[x], sr[x]);
            else if (effectOnly)
                px[x] = 0;
        }
    }
}

// Glow and drop shadow: the object's (or, inside, its hole's) blurred alpha in a colour or
// gradient, offset, under or inside the object.
void applyGlow(QImage& img, const EffectParams& e, const Ramp& ramp, double scale,
               bool gradient) {
    const QPoint offset = offsetFor(e.angle, e.distance, scale);
    const int dx = offset.x(), dy = offset.y();
    const Plane src = alphaOf(img);
    const Blurred a = blurredAlpha(img, blurBoxes(e.blurX, e.blurY, e.passes, scale),
                                   std::abs(dx), std::abs(dy));
    const RampTable table(ramp, gradient);
    const StrengthTable strength(e.strength);
    // Inner effects take the blurred hole around the object: 255 - blur(alpha), which treats
    // everything beyond the layer as hole too.
    std::array<uint32_t, 256> effects{};
    for (int v = 0; v < 256; ++v)
        effects[size_t(v)] = table[strength[e.inner ? 255 - v : v]];
    auto effectAt = [&](int y) {
        const uint8_t* r = a.at(-dx, y - dy);
        return [&effects, r](int x) { return effects[r[x]]; };
    };
    const bool effectOnly = e.knockout || !e.compositeSource;
    auto run = [&](auto mix) { mixRows(img, src, effectOnly, effectAt, mix); };
    if (e.inner) { // inside: the effect sits atop the object, clipped to it
        if (effectOnly)
            run([](uint32_t fx, uint32_t, int s) { return byteMul(fx, uint32_t(s)); });
        else
            run([](uint32_t fx, uint32_t o, int s) { return atop(fx, o, s); });
    } else if (e.knockout) {
        run([](uint32_t fx, uint32_t, int s) { return byteMul(fx, 255 - uint32_t(s)); });
    } else if (e.compositeSource) {
        run([](uint32_t fx, uint32_t o, int) { return over(o, fx); });
    } else { // without the source, the whole glow shows, under where the object was too
        run([](uint32_t fx, uint32_t, int) { return fx; });
    }
}

// Bevel: light from `angle` brightens the edges facing it and darkens the opposite ones.
void applyBevel(QImage& img, const EffectParams& e, const Ramp& highlight, const Ramp& shadow,
                const Ramp* gradient, double scale) {
    // An edge facing the light has more of the object behind it (away from the light) than
    // in front; the two samples are the whole distance either way.
    const QPoint offset = offsetFor(e.angle, e.distance, scale);
    const int dx = offset.x(), dy = offset.y();
    const Plane src = alphaOf(img);
    const Blurred a = blurredAlpha(img, blurBoxes(e.blurX, e.blurY, e.passes, scale),
                                   std::abs(dx), std::abs(dy));
    // The effect's colour by (behind - in front) + 255: the highlight's side above, the
    // shadow's below, or a gradient from shadow to highlight.
    const StrengthTable strength(e.strength);
    const RampTable hlTable(highlight, false), shTable(shadow, false);
    std::array<uint32_t, 511> effects{};
    for (int d = 1; d < 256; ++d) {
        const int k = strength[d];
        if (k == 0)
            continue;
        effects[size_t(255 + d)] = gradient ? gradient->at((255 + k) / 510.0, 1.f) : hlTable[k];
        effects[size_t(255 - d)] = gradient ? gradient->at((255 - k) / 510.0, 1.f) : shTable[k];
    }
    auto effectAt = [&](int y) {
        const uint8_t* lit = a.at(-dx, y - dy);
        const uint8_t* dark = a.at(dx, y + dy);
        return [&effects, lit, dark](int x) { return effects[size_t(255 + dark[x] - lit[x])]; };
    };
    // Inner bevels stay inside the object, outer ones outside, full ones both.
    const Side side = e.onTop ? Side::Both : e.inner ? Side::Inside : Side::Outside;
    const bool effectOnly = e.knockout || !e.compositeSource;
    auto run = [&](auto mix) { mixRows(img, src, effectOnly, effectAt, mix); };
    switch (side) {
    case Side::Inside:
        if (effectOnly)
            run([](uint32_t fx, uint32_t, int s) { return byteMul(fx, uint32_t(s)); });
        else
            run([](uint32_t fx, uint32_t o, int s) { return atop(fx, o, s); });
        break;
    case Side::Outside:
        if (e.knockout)
            run([](uint32_t fx, uint32_t, int s) { return byteMul(fx, 255 - uint32_t(s)); });
        else if (e.compositeSource)
            run([](uint32_t fx, uint32_t o, int) { return over(o, fx); });
        else
            run([](uint32_t fx, uint32_t, int) { return fx; });
        break;
    case Side::Both:
        if (effectOnly)
            run([](uint32_t fx, uint32_t, int) { return fx; });
        else
            run([](uint32_t fx, uint32_t o, int) { return over(fx, o); });
        break;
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
        const BlurBoxes boxes = blurBoxes(bx, by, passes, scale);
        const int rx = boxes.reachX(), ry = boxes.reachY();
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
        boxBlur(img.bits(), img.width(), img.height(), int(img.bytesPerLine()), 4,
                blurBoxes(f.blurX, f.blurY, f.passes, scale));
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
        // That part of the layer in place: an image over the layer's own memory, so nothing
        // is copied out and back.
        const qsizetype stride = layer.bytesPerLine();
        QImage part(layer.bits() + area.top() * stride + qsizetype(area.left()) * 4, area.width(),
                    area.height(), stride, QImage::Format_ARGB32_Premultiplied);
        std::visit(Apply{part, scale}, f);
    }
}

} // namespace yx::render
