// Fonts and text.
#include "engine/format/Parsers.h"
#include "engine/format/RecordReaders.h"
#include "engine/format/Tags.h"

namespace yx::format::detail {

namespace {

// Glyph i of a font runs from offsets[i] to the next offset (or `end`), all relative to the
// start of the offset table at `tableStart` in `r`'s data. The glyphs' bytes are kept and
// read when drawn; only their bounds are checked here.
GlyphTable readGlyphs(BitReader& r, size_t tableStart, const std::vector<uint32_t>& offsets,
                      uint32_t end) {
    if (offsets.empty()) return {};
    const uint32_t first = offsets.front();
    std::vector<uint32_t> bounds;
    bounds.reserve(offsets.size() + 1);
    for (size_t i = 0; i < offsets.size(); ++i) {
        uint32_t from = offsets[i];
        uint32_t to = i + 1 < offsets.size() ? offsets[i + 1] : end;
        // Each glyph must end at or after its start, start no earlier than the first glyph, and
        // end inside the tag; any breach fails the reader and drops all glyphs.
        if (to < from || from < first || tableStart + to > r.size()) {
            r.fail();
            return {};
        }
        // Bounds are rebased on the first glyph because only the glyph bytes, not the offset
        // table, are copied: offsets 6 and 10 with end 16 give bounds 0, 4 and 10.
        bounds.push_back(from - first);
    }
    bounds.push_back(end - first);
    const auto span = r.data().subspan(tableStart + first, end - first);
    // The copied glyph bytes go into a shared, immutable buffer that the GlyphTable takes over.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(span.begin(), span.end());
    return GlyphTable(std::move(bytes), std::move(bounds));
}

DefineFont readFont1(BitReader& r) {
    DefineFont f;
    f.version = 1;
    f.id = r.u16();
    size_t tableStart = r.position();
    if (r.remaining() == 0) return f; // a font with no glyphs (device font placeholder)
    uint16_t first = r.u16();
    // The first offset also marks where the offset table ends, so halving it gives the glyph
    // count: a first offset of 6 means three 2-byte entries and three glyphs.
    size_t count = first / 2;
    if (!r.canHold(count, 2)) return f;
    std::vector<uint32_t> offsets{first};
    for (size_t i = 1; i < count; ++i) offsets.push_back(r.u16());
    // DefineFont has no code table, so the last glyph runs to the end of the tag, and the reader
    // is then moved there.
    f.glyphs = readGlyphs(r, tableStart, offsets, uint32_t(r.size() - tableStart));
    r.skip(r.remaining());
    return f;
}

DefineFont readFont23(BitReader& r, uint8_t version) {
    DefineFont f;
    f.version = version;
    f.id = r.u16();
    // Eight flag bits in file order: layout, Shift-JIS, small text, ANSI, wide offsets, wide
    // codes, italic, bold.
    bool hasLayout = r.flag();
    f.shiftJis = r.flag();
    f.smallText = r.flag();
    f.ansi = r.flag();
    f.wideOffsets = r.flag();
    f.wideCodes = r.flag();
    f.italic = r.flag();
    f.bold = r.flag();
    f.languageCode = r.u8();
    // The name is a length byte followed by that many raw bytes.
    f.name = r.str(r.u8());
    uint16_t count = r.u16();
    // Glyph offsets and the code table offset are both relative to this start of the offset table.
    size_t tableStart = r.position();
    if (!r.canHold(count, f.wideOffsets ? 4 : 2)) return f;
    std::vector<uint32_t> offsets;
    offsets.reserve(count);
    for (uint16_t i = 0; i < count; ++i) offsets.push_back(f.wideOffsets ? r.u32() : r.u16());
    uint32_t codeTableOffset = 0;
    // A font without glyphs may omit the code table offset.
    if (count > 0 || r.remaining() >= (f.wideOffsets ? 4u : 2u))
        codeTableOffset = f.wideOffsets ? r.u32() : r.u16();
    if (r.failed()) return f;
    f.glyphs = readGlyphs(r, tableStart, offsets, codeTableOffset);
    if (r.failed()) return f;
    // With no glyphs there is no code table to find, so the reader stays where it is.
    if (count > 0) {
        if (tableStart + codeTableOffset > r.size()) {
            r.fail();
            return f;
        }
        r.seek(tableStart + codeTableOffset);
    }
    bool wide = f.wideCodes;
    // Code entries are one byte each unless wideCodes is set.
    for (uint16_t i = 0; i < count && !r.failed(); ++i) f.codeTable.push_back(wide ? r.u16() : r.u8());
    if (!hasLayout || r.failed()) return f;
    FontLayout l;
    l.ascent = r.u16();
    l.descent = r.u16();
    l.leading = r.s16();
    // Advances and bounds have one entry per glyph, in glyph order.
    for (uint16_t i = 0; i < count && !r.failed(); ++i) l.advances.push_back(r.u16());
    for (uint16_t i = 0; i < count && !r.failed(); ++i) l.bounds.push_back(readRect(r));
    // Some writers end the layout before the kerning table; that is not an error.
    if (r.remaining() >= 2) {
        uint16_t kerning = r.u16();
        // A kerning record is two codes plus a signed 16-bit adjustment, 6 bytes with wide codes
        // and 4 without; if the stated count does not fit, no records are read and the layout is
        // still stored.
        if (r.canHold(kerning, wide ? 6 : 4))
            for (uint16_t i = 0; i < kerning && !r.failed(); ++i) {
                KerningRecord k;
                k.code1 = wide ? r.u16() : r.u8();
                k.code2 = wide ? r.u16() : r.u8();
                k.adjustment = r.s16();
                l.kerning.push_back(k);
            }
    }
    f.layout = std::move(l);
    return f;
}

DefineFontInfo readFontInfo(BitReader& r, uint8_t version) {
    DefineFontInfo fi;
    fi.version = version;
    fi.fontId = r.u16();
    fi.name = r.str(r.u8());
    // Two reserved bits come before the six style flags.
    r.ub(2);
    fi.smallText = r.flag();
    fi.shiftJis = r.flag();
    fi.ansi = r.flag();
    fi.italic = r.flag();
    fi.bold = r.flag();
    fi.wideCodes = r.flag();
    if (version == 2) fi.languageCode = r.u8();
    // The code table has no count and fills the rest of the tag; in wide mode a final odd byte is
    // left unread.
    while (!r.failed() && r.remaining() >= (fi.wideCodes ? 2u : 1u))
        fi.codeTable.push_back(fi.wideCodes ? r.u16() : r.u8());
    return fi;
}

DefineFontAlignZones readAlignZones(BitReader& r) {
    DefineFontAlignZones z;
    z.fontId = r.u16();
    // A 2-bit hint, then six reserved bits.
    z.csmTableHint = uint8_t(r.ub(2));
    r.ub(6);
    // This tag does not store the zone count, so records are read until the body is used up.
    while (!r.failed() && r.remaining() > 0) {
        AlignZoneRecord rec;
        uint8_t n = r.u8();
        for (uint8_t i = 0; i < n && !r.failed(); ++i) {
            AlignZoneData d;
            d.alignmentCoordinate = r.f16();
            d.range = r.f16();
            rec.data.push_back(d);
        }
        // After each record's half-float pairs, a byte holds six reserved bits and then the Y and
        // X mask flags.
        r.ub(6);
        rec.maskY = r.flag();
        rec.maskX = r.flag();
        z.zones.push_back(std::move(rec));
    }
    return z;
}

DefineText readText(BitReader& r, uint8_t version) {
    DefineText t;
    t.version = version;
    t.id = r.u16();
    t.bounds = readRect(r);
    t.matrix = readMatrix(r);
    unsigned glyphBits = r.u8();
    unsigned advanceBits = r.u8();
    // Glyph indices and advances are read as fields of at most 32 bits, so a wider declared size
    // fails the tag.
    if (glyphBits > 32 || advanceBits > 32) {
        r.fail();
        return t;
    }
    while (!r.failed()) {
        uint8_t flags = r.u8();
        // A zero flags byte ends the record list.
        if (flags == 0) break;
        TextRecord rec;
        // Fields come in file order: font id, color, x offset, y offset, then the text height that
        // belongs with the font id.
        if (flags & 0x08) rec.fontId = r.u16();
        if (flags & 0x04) rec.color = version == 2 ? readRgba(r) : readRgb(r);
        if (flags & 0x01) rec.xOffset = r.s16();
        if (flags & 0x02) rec.yOffset = r.s16();
        if (flags & 0x08) rec.textHeight = r.u16();
        uint8_t count = r.u8();
        for (uint8_t i = 0; i < count && !r.failed(); ++i) {
            GlyphEntry g;
            g.index = r.ub(glyphBits);
            g.advance = r.sb(advanceBits);
            rec.glyphs.push_back(g);
        }
        // Glyph entries are bit-packed; the next record starts on a byte boundary.
        r.align();
        t.records.push_back(std::move(rec));
    }
    return t;
}

DefineEditText readEditText(BitReader& r) {
    DefineEditText e;
    e.id = r.u16();
    e.bounds = readRect(r);
    e.hasText = r.flag();
    e.wordWrap = r.flag();
    e.multiline = r.flag();
    e.password = r.flag();
    e.readOnly = r.flag();
    e.hasTextColor = r.flag();
    e.hasMaxLength = r.flag();
    e.hasFont = r.flag();
    e.hasFontClass = r.flag();
    e.autoSize = r.flag();
    e.hasLayout = r.flag();
    e.noSelect = r.flag();
    e.border = r.flag();
    e.wasStatic = r.flag();
    e.html = r.flag();
    e.useOutlines = r.flag();
    // Font height follows when either a font id or a font class is given.
    if (e.hasFont) e.fontId = r.u16();
    if (e.hasFontClass) e.fontClass = r.cstring();
    if (e.hasFont || e.hasFontClass) e.fontHeight = r.u16();
    if (e.hasTextColor) e.textColor = readRgba(r);
    if (e.hasMaxLength) e.maxLength = r.u16();
    if (e.hasLayout) {
        e.align = r.u8();
        e.leftMargin = r.u16();
        e.rightMargin = r.u16();
        e.indent = r.u16();
        e.leading = r.s16();
    }
    // The variable name is always present; the initial text only with hasText.
    e.variableName = r.cstring();
    if (e.hasText) e.initialText = r.cstring();
    return e;
}

} // namespace

TagValue readFontTag(BitReader& r, uint16_t code) {
    switch (TagCode(code)) {
    case TagCode::DefineFont: return readFont1(r);
    case TagCode::DefineFont2: return readFont23(r, 2);
    case TagCode::DefineFont3: return readFont23(r, 3);
    case TagCode::DefineFontInfo: return readFontInfo(r, 1);
    case TagCode::DefineFontInfo2: return readFontInfo(r, 2);
    case TagCode::DefineFontAlignZones: return readAlignZones(r);
    case TagCode::DefineFontName: {
        DefineFontName n;
        n.fontId = r.u16();
        // Both strings are null-terminated.
        n.name = r.cstring();
        n.copyright = r.cstring();
        return n;
    }
    default: break;
    }
    // Only CsmTextSettings reaches here: familyOf sends just the Font family to this reader, and
    // every other font code returns above.
    CsmTextSettings c;
    c.textId = r.u16();
    // 2 bits for the anti-aliasing mode, 3 for grid fitting, 3 reserved, two 32-bit floats, then a
    // reserved byte.
    c.useFlashType = uint8_t(r.ub(2));
    c.gridFit = uint8_t(r.ub(3));
    r.ub(3);
    c.thickness = r.f32();
    c.sharpness = r.f32();
    r.u8();
    return c;
}

TagValue readTextTag(BitReader& r, uint16_t code) {
    switch (TagCode(code)) {
    case TagCode::DefineText: return readText(r, 1);
    case TagCode::DefineText2: return readText(r, 2);
    // DefineEditText is the only other Text-family code, so it takes the default.
    default: return readEditText(r);
    }
}

} // namespace yx::format::detail
