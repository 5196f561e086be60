// Filter lists (PlaceObject3 and DefineButton2 records).
#include "engine/format/Parsers.h"
#include "engine/format/RecordReaders.h"

namespace yx::format::detail {

namespace {

// What shadows, glows and bevels share after their colours: blur, then angle and distance
// (all but the glow), strength, and the flags (bevels add on-top and keep 4 bits of passes).
template <class F> F& readShadowBody(BitReader& r, F& f) {
    f.blurX = r.fixed16();
    f.blurY = r.fixed16();
    if constexpr (requires { f.angle; }) {
        f.angle = r.fixed16();
        f.distance = r.fixed16();
    }
    f.strength = r.fixed8();
    f.inner = r.flag();
    f.knockout = r.flag();
    f.compositeSource = r.flag();
    if constexpr (requires { f.onTop; }) {
        f.onTop = r.flag();
        f.passes = uint8_t(r.ub(4));
    } else {
        f.passes = uint8_t(r.ub(5));
    }
    return f;
}

GradientGlowFilter readGradientFilter(BitReader& r) {
    GradientGlowFilter f;
    uint8_t n = r.u8();
    for (uint8_t i = 0; i < n && !r.failed(); ++i) f.colors.push_back(readRgba(r));
    for (uint8_t i = 0; i < n && !r.failed(); ++i) f.ratios.push_back(r.u8());
    return readShadowBody(r, f);
}

} // namespace

std::vector<Filter> readFilterList(BitReader& r) {
    std::vector<Filter> list;
    uint8_t count = r.u8();
    for (uint8_t i = 0; i < count && !r.failed(); ++i) {
        switch (r.u8()) {
        case 0: {
            DropShadowFilter f;
            f.color = readRgba(r);
            list.push_back(readShadowBody(r, f));
            break;
        }
        case 1: {
            BlurFilter f;
            f.blurX = r.fixed16();
            f.blurY = r.fixed16();
            f.passes = uint8_t(r.ub(5));
            r.ub(3);
            list.push_back(f);
            break;
        }
        case 2: {
            GlowFilter f;
            f.color = readRgba(r);
            list.push_back(readShadowBody(r, f));
            break;
        }
        case 3: {
            BevelFilter f;
            // The file stores the highlight first (Flash Player's own reading of placed
            // bevels reports it so), whatever the field names suggest.
            f.highlightColor = readRgba(r);
            f.shadowColor = readRgba(r);
            list.push_back(readShadowBody(r, f));
            break;
        }
        case 4: list.push_back(readGradientFilter(r)); break;
        case 5: {
            ConvolutionFilter f;
            f.matrixX = r.u8();
            f.matrixY = r.u8();
            f.divisor = r.f32();
            f.bias = r.f32();
            size_t n = size_t(f.matrixX) * f.matrixY;
            if (!r.canHold(n, 4)) break;
            for (size_t k = 0; k < n; ++k) f.matrix.push_back(r.f32());
            f.defaultColor = readRgba(r);
            r.ub(6);
            f.clamp = r.flag();
            f.preserveAlpha = r.flag();
            list.push_back(f);
            break;
        }
        case 6: {
            ColorMatrixFilter f;
            for (float& v : f.matrix) v = r.f32();
            list.push_back(f);
            break;
        }
        case 7: {
            GradientBevelFilter f;
            static_cast<GradientGlowFilter&>(f) = readGradientFilter(r);
            list.push_back(f);
            break;
        }
        default: r.fail(); // unknown filter: its length is unknown too
        }
    }
    return list;
}

} // namespace yx::format::detail
