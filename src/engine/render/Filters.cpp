#include "engine/render/Filters.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace yx::render {

namespace {

// A single-channel plane of coverage values 0..1, the working form of glows and bevels.
struct Plane {
    int w = 0, h = 0;
    std::vector<float> v;
    Plane(int w_, int h_) : w(w_), h(h_), v(size_t(w_) * size_t(h_), 0.f) {}
    float& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0.f;
        return v[size_t(y) * size_t(w) + size_t(x)];
    }
};

Plane alphaOf(const QImage& img) {
    Plane p(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* px = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            p.at(x, y) = float(px[x] >> 24) / 255.f;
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

Box boxFor(double blur, double scale) {
    const double w = blur * scale;
    Box b;
    if (!(w > 1.0))
        return b;
    const double r = w / 2;
    b.m = int(std::floor(r - 0.5));
    b.whole = float(1 / w);
    b.edge = float((r - (b.m + 0.5)) / w);
    return b;
}

// One box pass along a line of `n` values with stride `step`; `tmp` is scratch.
void boxLine(float* data, int n, size_t step, const Box& box, std::vector<float>& tmp) {
    tmp.resize(size_t(n));
    auto at = [&](int i) { return i >= 0 && i < n ? data[size_t(i) * step] : 0.f; };
    const int m = box.m;
    float sum = 0;
    for (int i = -m; i <= m; ++i)
        sum += at(i);
    for (int i = 0; i < n; ++i) {
        tmp[size_t(i)] = sum * box.whole + (at(i - m - 1) + at(i + m + 1)) * box.edge;
        sum += at(i + m + 1) - at(i - m);
    }
    for (int i = 0; i < n; ++i)
        data[size_t(i) * step] = tmp[size_t(i)];
}

void blurPlane(Plane& p, const Box& bx, const Box& by, int passes) {
    std::vector<float> tmp;
    for (int pass = 0; pass < passes; ++pass) {
        if (bx.m >= 0)
            for (int y = 0; y < p.h; ++y)
                boxLine(&p.v[size_t(y) * size_t(p.w)], p.w, 1, bx, tmp);
        if (by.m >= 0)
            for (int x = 0; x < p.w; ++x)
                boxLine(&p.v[size_t(x)], p.h, size_t(p.w), by, tmp);
    }
}

void blurImage(QImage& img, const Box& bx, const Box& by, int passes) {
    if (bx.m < 0 && by.m < 0)
        return;
    for (int c = 0; c < 4; ++c) {
        Plane p(img.width(), img.height());
        for (int y = 0; y < img.height(); ++y) {
            const auto* px = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                p.at(x, y) = float(px[x] >> (8 * c) & 0xFF);
        }
        blurPlane(p, bx, by, passes);
        for (int y = 0; y < img.height(); ++y) {
            auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const uint32_t v = uint32_t(std::clamp(std::lround(p.at(x, y)), 0L, 255L));
                px[x] = (px[x] & ~(0xFFu << (8 * c))) | v << (8 * c);
            }
        }
    }
    // Rounding may leave a colour above its alpha.
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const uint32_t a = px[x] >> 24;
            const uint32_t r = std::min(a, px[x] >> 16 & 0xFF), g = std::min(a, px[x] >> 8 & 0xFF),
                           b = std::min(a, px[x] & 0xFF);
            px[x] = a << 24 | r << 16 | g << 8 | b;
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

uint32_t over(uint32_t src, uint32_t dst) {
    const uint32_t ia = 255 - (src >> 24);
    auto ch = [&](int s) {
        return std::min<uint32_t>(255, (src >> s & 0xFF) + (dst >> s & 0xFF) * ia / 255) << s;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

uint32_t scaled(uint32_t p, float f) {
    auto ch = [&](int s) {
        return uint32_t(std::clamp(std::lround((p >> s & 0xFF) * f), 0L, 255L)) << s;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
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
    Plane a = alphaOf(img);
    Plane src = a;
    if (e.inner)
        for (float& v : a.v)
            v = 1.f - v;
    blurPlane(a, boxFor(e.blurX, scale), boxFor(e.blurY, scale), std::max(1, e.passes));
    const int dx = int(std::lround(std::cos(e.angle) * e.distance * scale));
    const int dy = int(std::lround(std::sin(e.angle) * e.distance * scale));
    if (dx || dy)
        a = shifted(a, dx, dy);
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            float g = std::clamp(a.at(x, y) * float(e.strength), 0.f, 1.f);
            const float s = src.at(x, y);
            if (e.inner)
                g *= s;
            const uint32_t effect = gradient ? ramp.at(g, g > 0 ? 1.f : 0.f) : ramp.at(0, g);
            const uint32_t object = px[x];
            if (e.inner) {
                // Inside: the effect sits on the object, clipped to it.
                px[x] = e.knockout ? effect : (e.compositeSource ? over(effect, object) : effect);
            } else if (e.knockout) {
                px[x] = scaled(effect, 1.f - s);
            } else {
                // Without the source, the whole glow shows, under where the object was too.
                px[x] = e.compositeSource ? over(object, effect) : effect;
            }
        }
    }
}

// Bevel: light from `angle` brightens the edges facing it and darkens the opposite ones.
void applyBevel(QImage& img, const EffectParams& e, const Ramp& highlight, const Ramp& shadow,
                const Ramp* gradient, double scale) {
    Plane a = alphaOf(img);
    const Plane src = a;
    blurPlane(a, boxFor(e.blurX, scale), boxFor(e.blurY, scale), std::max(1, e.passes));
    const int dx = int(std::lround(std::cos(e.angle) * e.distance * scale));
    const int dy = int(std::lround(std::sin(e.angle) * e.distance * scale));
    const Plane lit = shifted(a, dx, dy), dark = shifted(a, -dx, -dy);
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const float diff = (dark.get(x, y) - lit.get(x, y)) * float(e.strength);
            float hl = std::clamp(diff, 0.f, 1.f), sh = std::clamp(-diff, 0.f, 1.f);
            const float s = src.get(x, y);
            float mask = 1.f;
            if (e.inner && !e.onTop)
                mask = s;
            else if (!e.inner && !e.onTop)
                mask = 1.f - s;
            if (e.onTop)
                mask = 1.f;
            hl *= mask;
            sh *= mask;
            uint32_t effect;
            if (gradient) {
                const double t = std::clamp(0.5 + (hl - sh) / 2.0, 0.0, 1.0);
                effect = gradient->at(t, std::max(hl, sh) > 0 ? 1.f : 0.f);
            } else {
                effect = over(highlight.at(0, hl), shadow.at(0, sh));
            }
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
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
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
    if (mx == 0 || my == 0 || f.matrix.size() < size_t(mx) * size_t(my))
        return;
    const QImage src = img.convertToFormat(QImage::Format_ARGB32);
    QImage out(img.size(), QImage::Format_ARGB32);
    const float div = f.divisor == 0 ? 1.f : f.divisor;
    const uint32_t fallback = f.defaultColor.argb();
    for (int y = 0; y < img.height(); ++y) {
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < my; ++j)
                for (int i = 0; i < mx; ++i) {
                    int sx = x + i - mx / 2, sy = y + j - my / 2;
                    uint32_t p;
                    if (sx < 0 || sy < 0 || sx >= img.width() || sy >= img.height()) {
                        if (f.clamp) {
                            sx = std::clamp(sx, 0, img.width() - 1);
                            sy = std::clamp(sy, 0, img.height() - 1);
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
        if (inner)
            return {};
        const int rx = boxFor(bx, scale).reach() * std::max(1, passes);
        const int ry = boxFor(by, scale).reach() * std::max(1, passes);
        const int dx = int(std::ceil(std::cos(angle) * distance * scale));
        const int dy = int(std::ceil(std::sin(angle) * distance * scale));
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

void applyFilters(QImage& layer, const std::vector<format::Filter>& filters, double scale) {
    if (layer.isNull())
        return;
    if (layer.format() != QImage::Format_ARGB32_Premultiplied)
        layer.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (const auto& f : filters)
        std::visit(Apply{layer, scale}, f);
}

} // namespace yx::render
