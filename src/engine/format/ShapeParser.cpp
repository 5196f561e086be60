// Shapes and morph shapes.
#include "engine/format/Parsers.h"
#include "engine/format/RecordReaders.h"
#include "engine/format/Tags.h"

namespace yx::format::detail {

namespace {

// Far beyond any real shape; keeps a hostile tag from turning bits into gigabytes of records.
constexpr size_t kMaxShapeRecords = size_t(1) << 22;

// Versions 1 and 2 store RGB, and version 3 and up add an alpha byte.
RGBA readColor(BitReader& r, uint8_t shapeVersion) {
    return shapeVersion >= 3 ? readRgba(r) : readRgb(r);
}

Gradient readGradient(BitReader& r, uint8_t shapeVersion, bool focal) {
    Gradient g;
    // One header byte holds 2 bits of spread, 2 bits of interpolation and a 4-bit count, so a
    // gradient has at most 15 records. The loop stops once the reader fails and keeps the records
    // read so far.
    g.spread = SpreadMode(r.ub(2));
    g.interpolation = InterpolationMode(r.ub(2));
    unsigned count = r.ub(4);
    for (unsigned i = 0; i < count && !r.failed(); ++i) {
        GradientRecord rec;
        rec.ratio = r.u8();
        rec.color = readColor(r, shapeVersion);
        g.records.push_back(rec);
    }
    // Only focal radial fills (type 0x13) carry this field, and it comes after the records.
    if (focal) g.focalPoint = r.fixed8();
    return g;
}

FillStyle readFillStyle(BitReader& r, uint8_t shapeVersion) {
    FillStyle f;
    uint8_t type = r.u8();
    f.type = FillType(type);
    // Gradient fills read their matrix before the gradient, while bitmap fills read the bitmap id
    // before their matrix.
    switch (type) {
    case 0x00: f.color = readColor(r, shapeVersion); break;
    case 0x10:
    case 0x12:
    case 0x13:
        f.matrix = readMatrix(r);
        f.gradient = readGradient(r, shapeVersion, type == 0x13);
        break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        f.bitmapId = r.u16();
        f.matrix = readMatrix(r);
        break;
    default: r.fail(); // an unknown fill type leaves the rest unreadable
    }
    return f;
}

uint16_t readStyleCount(BitReader& r, bool extendedAllowed) {
    uint16_t n = r.u8();
    // 0xFF escapes to a 16-bit count only where allowed: fill counts from version 2 on, and line
    // counts always, because readStyles passes true for them.
    if (n == 0xFF && extendedAllowed) n = r.u16();
    return n;
}

void readLineFlags(BitReader& r, CapStyle& startCap, JoinStyle& join, bool& hasFill,
                   bool& noHScale, bool& noVScale, bool& pixelHinting, bool& noClose,
                   CapStyle& endCap) {
    // The fields fill exactly 16 bits: 2 + 2 + four single flags + 5 skipped reserved bits + 1 +
    // 2.
    startCap = CapStyle(r.ub(2));
    join = JoinStyle(r.ub(2));
    hasFill = r.flag();
    noHScale = r.flag();
    noVScale = r.flag();
    pixelHinting = r.flag();
    r.ub(5);
    noClose = r.flag();
    endCap = CapStyle(r.ub(2));
}

LineStyle readLineStyle(BitReader& r, uint8_t shapeVersion) {
    LineStyle l;
    l.width = r.u16();
    // Versions 1 to 3 store only a width and a color. Version 4 adds the flag word and an optional
    // miter limit, and takes either a fill style or an RGBA color.
    if (shapeVersion < 4) {
        l.color = readColor(r, shapeVersion);
        return l;
    }
    l.extended = true;
    readLineFlags(r, l.startCap, l.join, l.hasFill, l.noHScale, l.noVScale, l.pixelHinting,
                  l.noClose, l.endCap);
    if (l.join == JoinStyle::Miter) l.miterLimit = r.ufixed8();
    if (l.hasFill) l.fill = readFillStyle(r, shapeVersion);
    else l.color = readRgba(r);
    return l;
}

ShapeStyles readStyles(BitReader& r, uint8_t shapeVersion) {
    ShapeStyles s;
    uint16_t fills = readStyleCount(r, shapeVersion >= 2);
    // The second argument matches the smallest encoding of one style: a fill is at least its type
    // byte and a line at least its 16-bit width. A count that canHold rejects returns the styles
    // read so far rather than looping over it.
    if (!r.canHold(fills, 1)) return s;
    for (uint16_t i = 0; i < fills && !r.failed(); ++i)
        s.fillStyles.push_back(readFillStyle(r, shapeVersion));
    uint16_t lines = readStyleCount(r, true);
    if (!r.canHold(lines, 2)) return s;
    for (uint16_t i = 0; i < lines && !r.failed(); ++i)
        s.lineStyles.push_back(readLineStyle(r, shapeVersion));
    return s;
}

// Reads shape records up to the end record. `shapeVersion` 0 means a glyph or morph outline,
// which has no styles of its own.
std::vector<ShapeRecord> readShapeRecords(BitReader& r, uint8_t shapeVersion) {
    std::vector<ShapeRecord> records;
    // These are the bit widths of the style indices in style-change records. They are replaced at
    // 384 whenever a record brings new styles.
    unsigned fillBits = r.ub(4);
    unsigned lineBits = r.ub(4);
    while (!r.failed()) {
        // Hitting the cap marks the reader failed, so the caller sees an error instead of a
        // silently truncated shape.
        if (records.size() >= kMaxShapeRecords) {
            r.fail();
            break;
        }
        bool isEdge = r.flag();
        if (!isEdge) {
            // Bit 0 means move-to, bits 1 and 2 mean fill styles 0 and 1, bit 3 means line style
            // and bit 4 means new styles. The fields are read in that order, and five zero bits
            // end the shape.
            unsigned flags = r.ub(5);
            if (flags == 0) break; // end of shape
            StyleChangeRecord sc;
            if (flags & 0x01) {
                unsigned n = r.ub(5);
                Point p;
                p.x = r.sb(n);
                p.y = r.sb(n);
                sc.moveTo = p;
            }
            if (flags & 0x02) sc.fillStyle0 = r.ub(fillBits);
            if (flags & 0x04) sc.fillStyle1 = r.ub(fillBits);
            if (flags & 0x08) sc.lineStyle = r.ub(lineBits);
            // In a glyph or morph outline (version 0) the new-styles flag reads nothing more. New
            // styles restart the indices, so the widths of later indices are read again.
            if ((flags & 0x10) && shapeVersion >= 1) {
                sc.newStyles = readStyles(r, shapeVersion);
                fillBits = r.ub(4);
                lineBits = r.ub(4);
            }
            records.push_back(std::move(sc));
            continue;
        }
        bool straight = r.flag();
        // Widths are stored minus 2: a field of 0 gives 2-bit deltas and a field of 15 gives
        // 17-bit deltas.
        unsigned n = r.ub(4) + 2;
        if (straight) {
            StraightEdgeRecord e;
            // The general-line flag means both deltas follow. Otherwise the vertical flag chooses
            // dy alone or dx alone, and the other delta stays 0: the bits 0,1 read only dy.
            if (r.flag()) {
                e.dx = r.sb(n);
                e.dy = r.sb(n);
            } else if (r.flag()) {
                e.dy = r.sb(n);
            } else {
                e.dx = r.sb(n);
            }
            records.push_back(e);
        } else {
            CurvedEdgeRecord e;
            // The anchor is stored relative to the control point, not to the pen.
            e.controlDx = r.sb(n);
            e.controlDy = r.sb(n);
            e.anchorDx = r.sb(n);
            e.anchorDy = r.sb(n);
            records.push_back(e);
        }
    }
    return records;
}

// Morph fills store every color as RGBA and every matrix twice, first the start value and then the
// end value.
MorphFillStyle readMorphFillStyle(BitReader& r) {
    MorphFillStyle f;
    uint8_t type = r.u8();
    f.type = FillType(type);
    switch (type) {
    case 0x00:
        f.startColor = readRgba(r);
        f.endColor = readRgba(r);
        break;
    case 0x10:
    case 0x12:
    case 0x13: {
        f.startMatrix = readMatrix(r);
        f.endMatrix = readMatrix(r);
        // The packing matches readGradient but comes from one byte. For example, head 0x43 gives
        // spread 1 (Reflect), interpolation 0 and 3 records.
        uint8_t head = r.u8();
        f.gradient.spread = SpreadMode(head >> 6);
        f.gradient.interpolation = InterpolationMode(head >> 4 & 3);
        unsigned count = head & 0x0F;
        for (unsigned i = 0; i < count && !r.failed(); ++i) {
            MorphGradientRecord rec;
            rec.startRatio = r.u8();
            rec.startColor = readRgba(r);
            rec.endRatio = r.u8();
            rec.endColor = readRgba(r);
            f.gradient.records.push_back(rec);
        }
        break;
    }
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        f.bitmapId = r.u16();
        f.startMatrix = readMatrix(r);
        f.endMatrix = readMatrix(r);
        break;
    default: r.fail();
    }
    return f;
}

MorphLineStyle readMorphLineStyle(BitReader& r, uint8_t version) {
    MorphLineStyle l;
    l.startWidth = r.u16();
    l.endWidth = r.u16();
    // Version 1 morph lines always carry a start and an end RGBA color, whatever the shape's
    // colors.
    if (version < 2) {
        l.startColor = readRgba(r);
        l.endColor = readRgba(r);
        return l;
    }
    l.extended = true;
    readLineFlags(r, l.startCap, l.join, l.hasFill, l.noHScale, l.noVScale, l.pixelHinting,
                  l.noClose, l.endCap);
    if (l.join == JoinStyle::Miter) l.miterLimit = r.ufixed8();
    if (l.hasFill) {
        l.fill = readMorphFillStyle(r);
    } else {
        l.startColor = readRgba(r);
        l.endColor = readRgba(r);
    }
    return l;
}

} // namespace

// The caller's version decides whether style-change records read new styles; version 0 never does.
Shape readShape(BitReader& r, uint8_t shapeVersion) {
    Shape s;
    s.records = readShapeRecords(r, shapeVersion);
    return s;
}

// Any code other than DefineShape2, 3 or 4 is read as version 1.
TagValue readShapeTag(BitReader& r, uint16_t code) {
    DefineShape d;
    switch (TagCode(code)) {
    case TagCode::DefineShape2: d.version = 2; break;
    case TagCode::DefineShape3: d.version = 3; break;
    case TagCode::DefineShape4: d.version = 4; break;
    default: d.version = 1;
    }
    d.id = r.u16();
    d.bounds = readRect(r);
    if (d.version == 4) {
        d.edgeBounds = readRect(r);
        // These 5 reserved bits and the three flags make up one byte.
        r.ub(5);
        d.usesFillWindingRule = r.flag();
        d.usesNonScalingStrokes = r.flag();
        d.usesScalingStrokes = r.flag();
    }
    d.shape.styles = readStyles(r, d.version);
    d.shape.records = readShapeRecords(r, d.version);
    return d;
}

TagValue readMorphShapeTag(BitReader& r, uint16_t code) {
    DefineMorphShape d;
    d.version = code == uint16_t(TagCode::DefineMorphShape2) ? 2 : 1;
    d.id = r.u16();
    d.startBounds = readRect(r);
    d.endBounds = readRect(r);
    if (d.version == 2) {
        d.startEdgeBounds = readRect(r);
        d.endEdgeBounds = readRect(r);
        // These 6 reserved bits and the two flags make up one byte.
        r.ub(6);
        d.usesNonScalingStrokes = r.flag();
        d.usesScalingStrokes = r.flag();
    }
    // The offset counts from the byte after this field. With the field ending at 40 and an offset
    // of 100, the end edges start at byte 140.
    uint32_t endEdgesOffset = r.u32();
    size_t afterOffsetField = r.position();
    uint16_t fills = readStyleCount(r, true);
    if (!r.canHold(fills, 1)) return d;
    for (uint16_t i = 0; i < fills && !r.failed(); ++i)
        d.fillStyles.push_back(readMorphFillStyle(r));
    uint16_t lines = readStyleCount(r, true);
    // 4 bytes is the size of the two 16-bit widths that every morph line style starts with.
    if (!r.canHold(lines, 4)) return d;
    for (uint16_t i = 0; i < lines && !r.failed(); ++i)
        d.lineStyles.push_back(readMorphLineStyle(r, d.version));
    // Read as version 0, so the style indices here come from the morph styles above and no new
    // styles are read.
    d.startEdges = readShapeRecords(r, 0);
    // The end edges start where the offset says, which some tools pad past the start edges.
    r.align();
    // The skip only ever moves forward and stays within the body. With a target of 140 and a
    // position of 130, 10 bytes are skipped. A target behind the position or past the end leaves
    // reading where the start edges stopped.
    if (!r.failed() && endEdgesOffset != 0 && afterOffsetField + endEdgesOffset >= r.position() &&
        afterOffsetField + endEdgesOffset <= r.size())
        r.skip(afterOffsetField + endEdgesOffset - r.position());
    // A body that ends after the start edges leaves endEdges empty.
    if (r.remaining() > 0) d.endEdges = readShapeRecords(r, 0);
    return d;
}

} // namespace yx::format::detail
