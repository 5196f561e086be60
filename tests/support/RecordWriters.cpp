#include "RecordWriters.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace yx::testing {

using namespace format;

namespace {

unsigned signedWidth(std::initializer_list<int32_t> values) {
    unsigned n = 1;
    for (int32_t v : values) n = std::max(n, BitWriter::signedBits(v));
    return n;
}

int32_t toFixed16(double v) { return int32_t(std::lround(v * 65536)); }

} // namespace

void writeRect(BitWriter& w, const Rect& r) {
    w.align();
    unsigned n = signedWidth({r.xMin, r.xMax, r.yMin, r.yMax});
    w.ub(5, n);
    w.sb(n, r.xMin);
    w.sb(n, r.xMax);
    w.sb(n, r.yMin);
    w.sb(n, r.yMax);
    w.align();
}

void writeMatrix(BitWriter& w, const Matrix& m) {
    w.align();
    bool hasScale = m.scaleX != 1 || m.scaleY != 1;
    w.flag(hasScale);
    if (hasScale) {
        int32_t sx = toFixed16(m.scaleX), sy = toFixed16(m.scaleY);
        unsigned n = signedWidth({sx, sy});
        w.ub(5, n);
        w.sb(n, sx);
        w.sb(n, sy);
    }
    bool hasRotate = m.rotateSkew0 != 0 || m.rotateSkew1 != 0;
    w.flag(hasRotate);
    if (hasRotate) {
        int32_t r0 = toFixed16(m.rotateSkew0), r1 = toFixed16(m.rotateSkew1);
        unsigned n = signedWidth({r0, r1});
        w.ub(5, n);
        w.sb(n, r0);
        w.sb(n, r1);
    }
    unsigned n = (m.translateX || m.translateY) ? signedWidth({m.translateX, m.translateY}) : 0;
    w.ub(5, n);
    w.sb(n, m.translateX);
    w.sb(n, m.translateY);
    w.align();
}

void writeCxForm(BitWriter& w, const CxForm& c, bool withAlpha) {
    w.align();
    bool hasMult = c.multR != 256 || c.multG != 256 || c.multB != 256 || (withAlpha && c.multA != 256);
    bool hasAdd = c.addR || c.addG || c.addB || (withAlpha && c.addA);
    w.flag(hasAdd);
    w.flag(hasMult);
    unsigned n = signedWidth({hasMult ? c.multR : 0, hasMult ? c.multG : 0, hasMult ? c.multB : 0,
                              hasMult && withAlpha ? c.multA : 0, c.addR, c.addG, c.addB,
                              withAlpha ? c.addA : 0});
    w.ub(4, n);
    if (hasMult) {
        w.sb(n, c.multR);
        w.sb(n, c.multG);
        w.sb(n, c.multB);
        if (withAlpha) w.sb(n, c.multA);
    }
    if (hasAdd) {
        w.sb(n, c.addR);
        w.sb(n, c.addG);
        w.sb(n, c.addB);
        if (withAlpha) w.sb(n, c.addA);
    }
    w.align();
}

void writeRgb(BitWriter& w, const RGBA& c) {
    w.u8(c.r);
    w.u8(c.g);
    w.u8(c.b);
}

void writeRgba(BitWriter& w, const RGBA& c) {
    writeRgb(w, c);
    w.u8(c.a);
}

namespace {

void writeColor(BitWriter& w, const RGBA& c, uint8_t shapeVersion) {
    if (shapeVersion >= 3) writeRgba(w, c);
    else writeRgb(w, c);
}

void writeFillStyle(BitWriter& w, const FillStyle& f, uint8_t shapeVersion) {
    w.u8(uint8_t(f.type));
    if (f.type == FillType::Solid) {
        writeColor(w, f.color, shapeVersion);
    } else if (isGradientFill(f.type)) {
        writeMatrix(w, f.matrix);
        w.ub(2, uint32_t(f.gradient.spread));
        w.ub(2, uint32_t(f.gradient.interpolation));
        w.ub(4, uint32_t(f.gradient.records.size()));
        for (const auto& g : f.gradient.records) {
            w.u8(g.ratio);
            writeColor(w, g.color, shapeVersion);
        }
        if (f.type == FillType::FocalRadialGradient) w.fixed8(f.gradient.focalPoint);
    } else {
        w.u16(f.bitmapId);
        writeMatrix(w, f.matrix);
    }
}

void writeStyleCount(BitWriter& w, size_t n, bool extendedAllowed) {
    if (n >= 0xFF && extendedAllowed) {
        w.u8(0xFF);
        w.u16(uint16_t(n));
    } else {
        w.u8(uint8_t(n));
    }
}

template <class L> void writeLineFlags(BitWriter& w, const L& l) {
    w.ub(2, uint32_t(l.startCap));
    w.ub(2, uint32_t(l.join));
    w.flag(l.hasFill);
    w.flag(l.noHScale);
    w.flag(l.noVScale);
    w.flag(l.pixelHinting);
    w.ub(5, 0);
    w.flag(l.noClose);
    w.ub(2, uint32_t(l.endCap));
}

void writeStyles(BitWriter& w, const ShapeStyles& s, uint8_t shapeVersion) {
    writeStyleCount(w, s.fillStyles.size(), shapeVersion >= 2);
    for (const auto& f : s.fillStyles) writeFillStyle(w, f, shapeVersion);
    writeStyleCount(w, s.lineStyles.size(), true);
    for (const auto& l : s.lineStyles) {
        w.u16(l.width);
        if (shapeVersion < 4) {
            writeColor(w, l.color, shapeVersion);
            continue;
        }
        writeLineFlags(w, l);
        if (l.join == JoinStyle::Miter) w.ufixed8(l.miterLimit);
        if (l.hasFill) writeFillStyle(w, l.fill, shapeVersion);
        else writeRgba(w, l.color);
    }
}

unsigned styleBits(size_t count) { return BitWriter::unsignedBits(uint32_t(count)); }

void writeShapeRecords(BitWriter& w, const std::vector<ShapeRecord>& records,
                       uint8_t shapeVersion, unsigned fillBits, unsigned lineBits) {
    // Index fields must hold every index used until the next style change with new styles.
    auto widen = [&](size_t from) {
        for (size_t i = from; i < records.size(); ++i) {
            auto* sc = std::get_if<StyleChangeRecord>(&records[i]);
            if (!sc) continue;
            if (i != from && sc->newStyles) break;
            for (auto idx : {sc->fillStyle0, sc->fillStyle1})
                if (idx) fillBits = std::max(fillBits, BitWriter::unsignedBits(*idx));
            if (sc->lineStyle) lineBits = std::max(lineBits, BitWriter::unsignedBits(*sc->lineStyle));
        }
    };
    widen(0);
    w.ub(4, fillBits);
    w.ub(4, lineBits);
    for (size_t i = 0; i < records.size(); ++i) {
        const ShapeRecord& rec = records[i];
        if (auto* sc = std::get_if<StyleChangeRecord>(&rec)) {
            w.flag(false);
            w.flag(sc->newStyles.has_value());
            w.flag(sc->lineStyle.has_value());
            w.flag(sc->fillStyle1.has_value());
            w.flag(sc->fillStyle0.has_value());
            w.flag(sc->moveTo.has_value());
            if (sc->moveTo) {
                unsigned n = signedWidth({sc->moveTo->x, sc->moveTo->y});
                w.ub(5, n);
                w.sb(n, sc->moveTo->x);
                w.sb(n, sc->moveTo->y);
            }
            if (sc->fillStyle0) w.ub(fillBits, *sc->fillStyle0);
            if (sc->fillStyle1) w.ub(fillBits, *sc->fillStyle1);
            if (sc->lineStyle) w.ub(lineBits, *sc->lineStyle);
            if (sc->newStyles) {
                writeStyles(w, *sc->newStyles, shapeVersion);
                fillBits = styleBits(sc->newStyles->fillStyles.size());
                lineBits = styleBits(sc->newStyles->lineStyles.size());
                widen(i);
                w.ub(4, fillBits);
                w.ub(4, lineBits);
            }
        } else if (auto* e = std::get_if<StraightEdgeRecord>(&rec)) {
            unsigned n = std::max(2u, signedWidth({e->dx, e->dy}));
            w.flag(true);
            w.flag(true);
            w.ub(4, n - 2);
            if (e->dx != 0 && e->dy != 0) {
                w.flag(true);
                w.sb(n, e->dx);
                w.sb(n, e->dy);
            } else {
                w.flag(false);
                w.flag(e->dx == 0); // vertical
                w.sb(n, e->dx == 0 ? e->dy : e->dx);
            }
        } else {
            auto& c = std::get<CurvedEdgeRecord>(rec);
            unsigned n = std::max(2u, signedWidth({c.controlDx, c.controlDy, c.anchorDx, c.anchorDy}));
            w.flag(true);
            w.flag(false);
            w.ub(4, n - 2);
            w.sb(n, c.controlDx);
            w.sb(n, c.controlDy);
            w.sb(n, c.anchorDx);
            w.sb(n, c.anchorDy);
        }
    }
    w.ub(6, 0); // end of shape
    w.align();
}

void writeMorphFillStyle(BitWriter& w, const MorphFillStyle& f) {
    w.u8(uint8_t(f.type));
    if (f.type == FillType::Solid) {
        writeRgba(w, f.startColor);
        writeRgba(w, f.endColor);
    } else if (isGradientFill(f.type)) {
        writeMatrix(w, f.startMatrix);
        writeMatrix(w, f.endMatrix);
        w.u8(uint8_t(uint32_t(f.gradient.spread) << 6 | uint32_t(f.gradient.interpolation) << 4 |
                     f.gradient.records.size()));
        for (const auto& g : f.gradient.records) {
            w.u8(g.startRatio);
            writeRgba(w, g.startColor);
            w.u8(g.endRatio);
            writeRgba(w, g.endColor);
        }
    } else {
        w.u16(f.bitmapId);
        writeMatrix(w, f.startMatrix);
        writeMatrix(w, f.endMatrix);
    }
}

} // namespace

void writeShapeTag(BitWriter& w, const DefineShape& d) {
    w.u16(d.id);
    writeRect(w, d.bounds);
    if (d.version == 4) {
        writeRect(w, d.edgeBounds);
        w.ub(5, 0);
        w.flag(d.usesFillWindingRule);
        w.flag(d.usesNonScalingStrokes);
        w.flag(d.usesScalingStrokes);
    }
    writeStyles(w, d.shape.styles, d.version);
    writeShapeRecords(w, d.shape.records, d.version, styleBits(d.shape.styles.fillStyles.size()),
                      styleBits(d.shape.styles.lineStyles.size()));
}

void writeShape(BitWriter& w, const Shape& s) { writeShapeRecords(w, s.records, 0, 1, 0); }

void writeMorphShapeTag(BitWriter& w, const DefineMorphShape& d) {
    w.u16(d.id);
    writeRect(w, d.startBounds);
    writeRect(w, d.endBounds);
    if (d.version == 2) {
        writeRect(w, d.startEdgeBounds);
        writeRect(w, d.endEdgeBounds);
        w.ub(6, 0);
        w.flag(d.usesNonScalingStrokes);
        w.flag(d.usesScalingStrokes);
    }
    BitWriter rest;
    writeStyleCount(rest, d.fillStyles.size(), true);
    for (const auto& f : d.fillStyles) writeMorphFillStyle(rest, f);
    writeStyleCount(rest, d.lineStyles.size(), true);
    for (const auto& l : d.lineStyles) {
        rest.u16(l.startWidth);
        rest.u16(l.endWidth);
        if (d.version < 2) {
            writeRgba(rest, l.startColor);
            writeRgba(rest, l.endColor);
            continue;
        }
        writeLineFlags(rest, l);
        if (l.join == JoinStyle::Miter) rest.ufixed8(l.miterLimit);
        if (l.hasFill) {
            writeMorphFillStyle(rest, l.fill);
        } else {
            writeRgba(rest, l.startColor);
            writeRgba(rest, l.endColor);
        }
    }
    writeShapeRecords(rest, d.startEdges, 0, styleBits(d.fillStyles.size()),
                      styleBits(d.lineStyles.size()));
    auto& head = rest.data();
    w.u32(uint32_t(head.size()));
    w.bytes(head);
    writeShapeRecords(w, d.endEdges, 0, 0, 0);
}

void writeFilterList(BitWriter& w, const std::vector<Filter>& filters) {
    w.u8(uint8_t(filters.size()));
    for (const Filter& f : filters) {
        w.u8(uint8_t(f.index()));
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, BlurFilter>) {
                    w.fixed16(v.blurX);
                    w.fixed16(v.blurY);
                    w.ub(5, v.passes);
                    w.ub(3, 0);
                } else if constexpr (std::is_same_v<T, ColorMatrixFilter>) {
                    for (float m : v.matrix) w.f32(m);
                } else if constexpr (std::is_same_v<T, ConvolutionFilter>) {
                    w.u8(v.matrixX);
                    w.u8(v.matrixY);
                    w.f32(v.divisor);
                    w.f32(v.bias);
                    for (float m : v.matrix) w.f32(m);
                    writeRgba(w, v.defaultColor);
                    w.ub(6, 0);
                    w.flag(v.clamp);
                    w.flag(v.preserveAlpha);
                } else if constexpr (std::is_base_of_v<GradientGlowFilter, T>) {
                    w.u8(uint8_t(v.colors.size()));
                    for (auto& c : v.colors) writeRgba(w, c);
                    for (auto r : v.ratios) w.u8(r);
                    w.fixed16(v.blurX);
                    w.fixed16(v.blurY);
                    w.fixed16(v.angle);
                    w.fixed16(v.distance);
                    w.fixed8(v.strength);
                    w.flag(v.inner);
                    w.flag(v.knockout);
                    w.flag(v.compositeSource);
                    w.flag(v.onTop);
                    w.ub(4, v.passes);
                } else {
                    if constexpr (std::is_same_v<T, BevelFilter>) {
                        writeRgba(w, v.highlightColor);
                        writeRgba(w, v.shadowColor);
                    } else {
                        writeRgba(w, v.color);
                    }
                    w.fixed16(v.blurX);
                    w.fixed16(v.blurY);
                    if constexpr (!std::is_same_v<T, GlowFilter>) {
                        w.fixed16(v.angle);
                        w.fixed16(v.distance);
                    }
                    w.fixed8(v.strength);
                    w.flag(v.inner);
                    w.flag(v.knockout);
                    w.flag(v.compositeSource);
                    if constexpr (std::is_same_v<T, BevelFilter>) {
                        w.flag(v.onTop);
                        w.ub(4, v.passes);
                    } else {
                        w.ub(5, v.passes);
                    }
                }
            },
            f);
    }
}

void writeSoundInfo(BitWriter& w, const SoundInfo& s) {
    w.ub(2, 0);
    w.flag(s.syncStop);
    w.flag(s.syncNoMultiple);
    w.flag(s.envelope.has_value());
    w.flag(s.loopCount.has_value());
    w.flag(s.outPoint.has_value());
    w.flag(s.inPoint.has_value());
    if (s.inPoint) w.u32(*s.inPoint);
    if (s.outPoint) w.u32(*s.outPoint);
    if (s.loopCount) w.u16(*s.loopCount);
    if (s.envelope) {
        w.u8(uint8_t(s.envelope->size()));
        for (auto& p : *s.envelope) {
            w.u32(p.pos44);
            w.u16(p.leftLevel);
            w.u16(p.rightLevel);
        }
    }
}

} // namespace yx::testing
