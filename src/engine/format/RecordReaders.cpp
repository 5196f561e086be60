/*
 * Decodes the geometry and color records that the tag readers share, all from one BitReader.
 * Rectangles, matrices and color transforms are bit-packed and realigned to a byte boundary before
 * and after. Colors are whole bytes, read in the channel order that each function's name gives.
 */
#include "engine/format/RecordReaders.h"

namespace yx::format {

Rect readRect(BitReader& r) {
    r.align();
    // All four edges use this one width. With n = 15 the record is 5 + 60 = 65 bits, and the
    // closing align pads it to 9 bytes.
    unsigned n = r.ub(5);
    Rect rect;
    rect.xMin = r.sb(n);
    rect.xMax = r.sb(n);
    rect.yMin = r.sb(n);
    rect.yMax = r.sb(n);
    r.align();
    return rect;
}

Matrix readMatrix(BitReader& r) {
    r.align();
    Matrix m;
    if (r.flag()) {
        unsigned n = r.ub(5);
        m.scaleX = r.fb(n);
        m.scaleY = r.fb(n);
    }
    if (r.flag()) {
        unsigned n = r.ub(5);
        m.rotateSkew0 = r.fb(n);
        m.rotateSkew1 = r.fb(n);
    }
    // Translation is always present, and its width may be 0, which gives zero offsets.
    unsigned n = r.ub(5);
    m.translateX = r.sb(n);
    m.translateY = r.sb(n);
    r.align();
    return m;
}

CxForm readCxForm(BitReader& r, bool withAlpha) {
    r.align();
    CxForm c;
    c.hasAlpha = withAlpha;
    // The add flag is stored before the multiply flag, but the multiply terms come first in the
    // data.
    bool hasAdd = r.flag();
    bool hasMult = r.flag();
    unsigned n = r.ub(4);
    if (hasMult) {
        c.multR = int16_t(r.sb(n));
        c.multG = int16_t(r.sb(n));
        c.multB = int16_t(r.sb(n));
        if (withAlpha) c.multA = int16_t(r.sb(n));
    }
    if (hasAdd) {
        c.addR = int16_t(r.sb(n));
        c.addG = int16_t(r.sb(n));
        c.addB = int16_t(r.sb(n));
        if (withAlpha) c.addA = int16_t(r.sb(n));
    }
    r.align();
    return c;
}

RGBA readRgb(BitReader& r) {
    RGBA c;
    c.r = r.u8();
    c.g = r.u8();
    c.b = r.u8();
    return c;
}

RGBA readRgba(BitReader& r) {
    RGBA c = readRgb(r);
    c.a = r.u8();
    return c;
}

RGBA readArgb(BitReader& r) {
    RGBA c;
    c.a = r.u8();
    c.r = r.u8();
    c.g = r.u8();
    c.b = r.u8();
    return c;
}

} // namespace yx::format
