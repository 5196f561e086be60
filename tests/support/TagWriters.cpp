// Tag bodies for every record the format layer reads.
#include <type_traits>

#include "RecordWriters.h"
#include "SwfWriter.h"
#include "engine/format/Tags.h"

namespace yx::testing {

using namespace format;

namespace {

// The value depends on T, so the static_asserts in the final else branches fire only for a
// TagValue alternative that no earlier branch handles.
template <class> inline constexpr bool kAlwaysFalse = false;

uint16_t code(TagCode c) { return uint16_t(c); }

// From SWF 6 on, all 32 event bits are written. Older movies get only the upper 16 bits, so events
// for those versions must sit in the high half of the value.
void writeEventFlags(BitWriter& w, uint32_t events, uint8_t swfVersion) {
    if (swfVersion >= 6) w.ub(32, events);
    else w.ub(16, events >> 16);
}

// Version 1 has a fixed layout. Version 3 adds a second flag byte, and any version other than 1 or
// 3 is written in the version 2 layout.
void writePlaceObject(BitWriter& w, const PlaceObject& p, uint8_t swfVersion) {
    if (p.version == 1) {
        // Version 1 always carries a character id and a matrix, so missing ones are written as 0
        // and a default Matrix{}. The colour transform is simply appended when present.
        w.u16(p.characterId.value_or(0));
        w.u16(p.depth);
        writeMatrix(w, p.matrix.value_or(Matrix{}));
        if (p.colorTransform) writeCxForm(w, *p.colorTransform, false);
        return;
    }
    // The eight flags are written from clipActions down to move. The field data below follows a
    // different order, so both sequences must match the reader separately.
    w.flag(p.clipActions.has_value());
    w.flag(p.clipDepth.has_value());
    w.flag(p.name.has_value());
    w.flag(p.ratio.has_value());
    w.flag(p.colorTransform.has_value());
    w.flag(p.matrix.has_value());
    w.flag(p.characterId.has_value());
    w.flag(p.move);
    if (p.version == 3) {
        // One reserved bit starts the second flag byte. hasImage has only a flag and no data of
        // its own.
        w.ub(1, 0);
        w.flag(p.backgroundColor.has_value());
        w.flag(p.visible.has_value());
        w.flag(p.hasImage);
        w.flag(p.className.has_value());
        w.flag(p.bitmapCache.has_value());
        w.flag(p.blendMode.has_value());
        w.flag(p.filters.has_value());
    }
    // The optional fields come after the depth, with className first, and each is written only
    // when its flag was set above.
    w.u16(p.depth);
    if (p.className) w.cstring(*p.className);
    if (p.characterId) w.u16(*p.characterId);
    if (p.matrix) writeMatrix(w, *p.matrix);
    if (p.colorTransform) writeCxForm(w, *p.colorTransform, true);
    if (p.ratio) w.u16(*p.ratio);
    if (p.name) w.cstring(*p.name);
    if (p.clipDepth) w.u16(*p.clipDepth);
    if (p.filters) writeFilterList(w, *p.filters);
    if (p.blendMode) w.u8(uint8_t(*p.blendMode));
    if (p.bitmapCache) w.u8(*p.bitmapCache);
    if (p.visible) w.u8(*p.visible);
    if (p.backgroundColor) writeRgba(w, *p.backgroundColor);
    if (p.clipActions) {
        // A reserved zero u16 comes before the union of all events. The terminator below is 4 zero
        // bytes from SWF 6 on and 2 before.
        w.u16(0);
        writeEventFlags(w, p.clipActions->allEvents, swfVersion);
        for (const auto& rec : p.clipActions->records) {
            writeEventFlags(w, rec.events, swfVersion);
            bool key = rec.events & ClipEvent::KeyPress;
            // The size counts the key code byte when KeyPress is set. Example: a KeyPress record
            // with 10 action bytes is written with size 11, then the key code, then the actions.
            w.u32(uint32_t(rec.actions.size() + (key ? 1 : 0)));
            if (key) w.u8(rec.keyCode);
            w.bytes(rec.actions);
        }
        writeEventFlags(w, 0, swfVersion);
    }
}

void writeFont(BitWriter& w, const DefineFont& f) {
    w.u16(f.id);
    // Each glyph shape is encoded into its own buffer first, so its length is known before the
    // offset table is written.
    std::vector<std::vector<uint8_t>> glyphs;
    for (size_t i = 0; i < f.glyphs.size(); ++i) {
        BitWriter gw;
        writeShape(gw, f.glyphs.at(i));
        glyphs.push_back(std::move(gw.data()));
    }
    if (f.version == 1) {
        // Version 1 writes only the id, a u16 offset per glyph measured from the start of the
        // table, and the shapes. Example: three glyphs of 5, 7 and 4 bytes give offsets 6, 11 and
        // 18.
        uint32_t offset = uint32_t(glyphs.size() * 2);
        for (const auto& g : glyphs) {
            w.u16(uint16_t(offset));
            offset += uint32_t(g.size());
        }
        for (const auto& g : glyphs) w.bytes(g);
        return;
    }
    // Versions 2 and 3 share this layout: a flag byte, language code, length-prefixed name, glyph
    // count and an offset table with one extra entry.
    w.flag(f.layout.has_value());
    w.flag(f.shiftJis);
    w.flag(f.smallText);
    w.flag(f.ansi);
    w.flag(f.wideOffsets);
    w.flag(f.wideCodes);
    w.flag(f.italic);
    w.flag(f.bold);
    w.u8(f.languageCode);
    // The name length is cast to a byte, so only names up to 255 bytes keep a matching length
    // prefix.
    w.u8(uint8_t(f.name.size()));
    w.bytes({reinterpret_cast<const uint8_t*>(f.name.data()), f.name.size()});
    w.u16(uint16_t(glyphs.size()));
    size_t width = f.wideOffsets ? 4 : 2;
    // The table has glyphs + 1 entries, and the last points at the code table. Example: glyphs of
    // 10 and 12 bytes with 2-byte offsets give 6, 16 and a code table offset of 28; with
    // wideOffsets the first offset is 12.
    uint32_t offset = uint32_t((glyphs.size() + 1) * width);
    auto put = [&](uint32_t v) { f.wideOffsets ? w.u32(v) : w.u16(uint16_t(v)); };
    for (const auto& g : glyphs) {
        put(offset);
        offset += uint32_t(g.size());
    }
    put(offset); // code table
    for (const auto& g : glyphs) w.bytes(g);
    // No count is written for the code table; each codeTable entry takes 2 bytes with wideCodes
    // and 1 byte otherwise.
    for (uint16_t c : f.codeTable) f.wideCodes ? w.u16(c) : w.u8(uint8_t(c));
    if (!f.layout) return;
    const FontLayout& l = *f.layout;
    // Advances and bounds are written without counts, one entry per element, and only the kerning
    // list has its own u16 count.
    w.u16(l.ascent);
    w.u16(l.descent);
    w.s16(l.leading);
    for (uint16_t a : l.advances) w.u16(a);
    for (const Rect& b : l.bounds) writeRect(w, b);
    w.u16(uint16_t(l.kerning.size()));
    for (const auto& k : l.kerning) {
        // Kerning codes follow the same wideCodes width as the code table.
        f.wideCodes ? w.u16(k.code1) : w.u8(uint8_t(k.code1));
        f.wideCodes ? w.u16(k.code2) : w.u8(uint8_t(k.code2));
        w.s16(k.adjustment);
    }
}

void writeText(BitWriter& w, const DefineText& t) {
    w.u16(t.id);
    writeRect(w, t.bounds);
    writeMatrix(w, t.matrix);
    // Both widths start at 1 and grow to the widest glyph index and advance in any record. Every
    // record then shares the two widths written next, and a text without glyphs still writes
    // widths of 1.
    unsigned glyphBits = 1, advanceBits = 1;
    for (const auto& r : t.records)
        for (const auto& g : r.glyphs) {
            glyphBits = std::max(glyphBits, BitWriter::unsignedBits(g.index));
            advanceBits = std::max(advanceBits, BitWriter::signedBits(g.advance));
        }
    w.u8(uint8_t(glyphBits));
    w.u8(uint8_t(advanceBits));
    for (const auto& r : t.records) {
        // Every record is written as a style record: 0x80 marks the type, and 0x08, 0x04, 0x02 and
        // 0x01 flag font, colour, y offset and x offset.
        w.u8(uint8_t(0x80 | (r.fontId ? 0x08 : 0) | (r.color ? 0x04 : 0) | (r.yOffset ? 0x02 : 0) |
                     (r.xOffset ? 0x01 : 0)));
        if (r.fontId) w.u16(*r.fontId);
        // DefineText2 stores colours with alpha; any other version stores RGB.
        if (r.color) t.version == 2 ? writeRgba(w, *r.color) : writeRgb(w, *r.color);
        // The x offset is written before the y offset, the reverse of their flag bits.
        if (r.xOffset) w.s16(*r.xOffset);
        if (r.yOffset) w.s16(*r.yOffset);
        // The text height is present only together with a font id.
        if (r.fontId) w.u16(r.textHeight);
        // The glyph count is a single byte, so a record holds at most 255 glyphs.
        w.u8(uint8_t(r.glyphs.size()));
        for (const auto& g : r.glyphs) {
            w.ub(glyphBits, g.index);
            w.sb(advanceBits, g.advance);
        }
        // The glyph entries are bit-packed, so the writer is realigned to a byte before the next
        // record header.
        w.align();
    }
    // A zero byte ends the record list.
    w.u8(0);
}

void writeEditText(BitWriter& w, const DefineEditText& e) {
    w.u16(e.id);
    writeRect(w, e.bounds);
    // These sixteen flags fill two bytes in this fixed order, and each has* flag decides whether
    // its field below is written.
    for (bool b : {e.hasText, e.wordWrap, e.multiline, e.password, e.readOnly, e.hasTextColor,
                   e.hasMaxLength, e.hasFont, e.hasFontClass, e.autoSize, e.hasLayout, e.noSelect,
                   e.border, e.wasStatic, e.html, e.useOutlines})
        w.flag(b);
    if (e.hasFont) w.u16(e.fontId);
    if (e.hasFontClass) w.cstring(e.fontClass);
    // The font height follows either a font id or a font class.
    if (e.hasFont || e.hasFontClass) w.u16(e.fontHeight);
    if (e.hasTextColor) writeRgba(w, e.textColor);
    if (e.hasMaxLength) w.u16(e.maxLength);
    if (e.hasLayout) {
        w.u8(e.align);
        w.u16(e.leftMargin);
        w.u16(e.rightMargin);
        w.u16(e.indent);
        w.s16(e.leading);
    }
    // The variable name is always written, even when empty; the initial text only when hasText is
    // set.
    w.cstring(e.variableName);
    if (e.hasText) w.cstring(e.initialText);
}

void writeButton(BitWriter& w, const DefineButton& b) {
    w.u16(b.id);
    // Records are built in a separate writer so their total size is known before the version 2
    // action offset is written.
    BitWriter records;
    for (const auto& r : b.records) {
        bool v2 = b.version == 2;
        // Each record begins with 2 reserved bits. The blend and filter flags can be set only for
        // DefineButton2, since version 1 has no place for those fields.
        records.ub(2, 0);
        records.flag(v2 && r.blendMode != BlendMode::Normal0);
        records.flag(v2 && !r.filters.empty());
        records.flag(r.stateHitTest);
        records.flag(r.stateDown);
        records.flag(r.stateOver);
        records.flag(r.stateUp);
        records.u16(r.characterId);
        records.u16(r.depth);
        writeMatrix(records, r.matrix);
        // Only version 2 records carry a colour transform, written for every record, followed by
        // the optional filter list and blend mode.
        if (v2) writeCxForm(records, r.colorTransform, true);
        if (v2 && !r.filters.empty()) writeFilterList(records, r.filters);
        if (v2 && r.blendMode != BlendMode::Normal0) records.u8(uint8_t(r.blendMode));
    }
    // A zero byte ends the record list in both versions.
    records.u8(0);
    auto& recordBytes = records.data();
    if (b.version == 1) {
        w.bytes(recordBytes);
        // Version 1 has a single action list with no conditions, so only the first entry's bytes
        // are written and the others are dropped.
        if (!b.actions.empty()) w.bytes(b.actions.front().actions);
        return;
    }
    w.u8(b.trackAsMenu ? 1 : 0);
    // The offset counts its own 2 bytes and the records, and is 0 when there are no actions.
    // Example: 20 bytes of records give 22.
    w.u16(b.actions.empty() ? 0 : uint16_t(recordBytes.size() + 2));
    w.bytes(recordBytes);
    for (size_t i = 0; i < b.actions.size(); ++i) {
        const auto& a = b.actions[i];
        bool last = i + 1 == b.actions.size();
        // Each condition's size covers its 4 header bytes and its actions, and the last one is
        // written as 0. Example: 6 action bytes give a size of 10.
        w.u16(last ? 0 : uint16_t(a.actions.size() + 4));
        // The 16 condition bits are written high byte first.
        w.u8(uint8_t(a.conditions >> 8));
        w.u8(uint8_t(a.conditions));
        w.bytes(a.actions);
    }
}

// Writes a u16 count, then each id followed by its null-terminated name.
void writeLinks(BitWriter& w, const std::vector<AssetLink>& links) {
    w.u16(uint16_t(links.size()));
    for (const auto& l : links) {
        w.u16(l.id);
        w.cstring(l.name);
    }
}

// The span points into the string's own storage, so it is valid only while that string lives and
// is unchanged.
std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

} // namespace

// Picks the tag code at compile time for each TagValue alternative. Where a record has versions,
// values not named in a branch fall to its last choice; a PlaceObject of version 0 or 4, for
// example, gets PlaceObject3.
uint16_t tagCodeFor(const TagValue& value) {
    return std::visit(
        [](const auto& v) -> uint16_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, UnknownTag>) return v.code;
            else if constexpr (std::is_same_v<T, EndTag>) return code(TagCode::End);
            else if constexpr (std::is_same_v<T, ShowFrame>) return code(TagCode::ShowFrame);
            else if constexpr (std::is_same_v<T, PlaceObject>)
                return code(v.version == 1 ? TagCode::PlaceObject
                            : v.version == 2 ? TagCode::PlaceObject2 : TagCode::PlaceObject3);
            else if constexpr (std::is_same_v<T, RemoveObject>)
                return code(v.version == 1 ? TagCode::RemoveObject : TagCode::RemoveObject2);
            else if constexpr (std::is_same_v<T, SetBackgroundColor>) return code(TagCode::SetBackgroundColor);
            else if constexpr (std::is_same_v<T, FrameLabel>) return code(TagCode::FrameLabel);
            else if constexpr (std::is_same_v<T, DefineSprite>) return code(TagCode::DefineSprite);
            else if constexpr (std::is_same_v<T, DoAction>) return code(TagCode::DoAction);
            else if constexpr (std::is_same_v<T, DoInitAction>) return code(TagCode::DoInitAction);
            else if constexpr (std::is_same_v<T, DefineShape>) {
                // The table is indexed by version, so versions 0 and 1 both give DefineShape.
                static constexpr TagCode codes[] = {TagCode::DefineShape, TagCode::DefineShape,
                                                    TagCode::DefineShape2, TagCode::DefineShape3,
                                                    TagCode::DefineShape4};
                // Any version above 4 uses index 1 and is written as DefineShape.
                return code(codes[v.version <= 4 ? v.version : 1]);
            } else if constexpr (std::is_same_v<T, DefineMorphShape>)
                return code(v.version == 2 ? TagCode::DefineMorphShape2 : TagCode::DefineMorphShape);
            else if constexpr (std::is_same_v<T, DefineBits>) return code(TagCode::DefineBits);
            else if constexpr (std::is_same_v<T, JpegTables>) return code(TagCode::JpegTables);
            else if constexpr (std::is_same_v<T, DefineBitsJpeg>)
                return code(v.version == 2 ? TagCode::DefineBitsJpeg2
                            : v.version == 3 ? TagCode::DefineBitsJpeg3 : TagCode::DefineBitsJpeg4);
            else if constexpr (std::is_same_v<T, DefineBitsLossless>)
                return code(v.version == 2 ? TagCode::DefineBitsLossless2 : TagCode::DefineBitsLossless);
            else if constexpr (std::is_same_v<T, DefineFont>)
                return code(v.version == 1 ? TagCode::DefineFont
                            : v.version == 2 ? TagCode::DefineFont2 : TagCode::DefineFont3);
            else if constexpr (std::is_same_v<T, DefineFontInfo>)
                return code(v.version == 2 ? TagCode::DefineFontInfo2 : TagCode::DefineFontInfo);
            else if constexpr (std::is_same_v<T, DefineFontAlignZones>) return code(TagCode::DefineFontAlignZones);
            else if constexpr (std::is_same_v<T, DefineFontName>) return code(TagCode::DefineFontName);
            else if constexpr (std::is_same_v<T, CsmTextSettings>) return code(TagCode::CsmTextSettings);
            else if constexpr (std::is_same_v<T, DefineText>)
                return code(v.version == 2 ? TagCode::DefineText2 : TagCode::DefineText);
            else if constexpr (std::is_same_v<T, DefineEditText>) return code(TagCode::DefineEditText);
            else if constexpr (std::is_same_v<T, DefineButton>)
                return code(v.version == 2 ? TagCode::DefineButton2 : TagCode::DefineButton);
            else if constexpr (std::is_same_v<T, DefineButtonCxform>) return code(TagCode::DefineButtonCxform);
            else if constexpr (std::is_same_v<T, DefineButtonSound>) return code(TagCode::DefineButtonSound);
            else if constexpr (std::is_same_v<T, DefineSound>) return code(TagCode::DefineSound);
            else if constexpr (std::is_same_v<T, StartSound>)
                return code(v.version == 2 ? TagCode::StartSound2 : TagCode::StartSound);
            else if constexpr (std::is_same_v<T, SoundStreamHead>)
                return code(v.version == 2 ? TagCode::SoundStreamHead2 : TagCode::SoundStreamHead);
            else if constexpr (std::is_same_v<T, SoundStreamBlock>) return code(TagCode::SoundStreamBlock);
            else if constexpr (std::is_same_v<T, ExportAssets>) return code(TagCode::ExportAssets);
            else if constexpr (std::is_same_v<T, ImportAssets>)
                return code(v.version == 2 ? TagCode::ImportAssets2 : TagCode::ImportAssets);
            else if constexpr (std::is_same_v<T, FileAttributes>) return code(TagCode::FileAttributes);
            else if constexpr (std::is_same_v<T, Metadata>) return code(TagCode::Metadata);
            else if constexpr (std::is_same_v<T, ScriptLimits>) return code(TagCode::ScriptLimits);
            else if constexpr (std::is_same_v<T, SetTabIndex>) return code(TagCode::SetTabIndex);
            else if constexpr (std::is_same_v<T, Protect>) return code(TagCode::Protect);
            else if constexpr (std::is_same_v<T, EnableDebugger>)
                return code(v.version == 2 ? TagCode::EnableDebugger2 : TagCode::EnableDebugger);
            else if constexpr (std::is_same_v<T, DefineScalingGrid>) return code(TagCode::DefineScalingGrid);
            else if constexpr (std::is_same_v<T, DefineSceneAndFrameLabelData>)
                return code(TagCode::DefineSceneAndFrameLabelData);
            else if constexpr (std::is_same_v<T, DoAbc>)
                return code(v.hasHeader ? TagCode::DoAbc : TagCode::DoAbcDefine);
            else if constexpr (std::is_same_v<T, SymbolClass>) return code(TagCode::SymbolClass);
            else static_assert(kAlwaysFalse<T>, "tag without a code");
        },
        value);
}

// Encodes only the body; encodeTag adds the header. swfVersion matters here only for the clip
// event widths in PlaceObject.
std::vector<uint8_t> encodeTagBody(const TagValue& value, uint8_t swfVersion) {
    BitWriter w;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // An unknown tag's body is copied verbatim. End and ShowFrame have empty bodies.
            if constexpr (std::is_same_v<T, UnknownTag>) w.bytes(v.body);
            else if constexpr (std::is_same_v<T, EndTag> || std::is_same_v<T, ShowFrame>) {}
            else if constexpr (std::is_same_v<T, PlaceObject>) writePlaceObject(w, v, swfVersion);
            else if constexpr (std::is_same_v<T, RemoveObject>) {
                // Only version 1 carries a character id; version 2 writes just the depth.
                if (v.version == 1) w.u16(v.characterId.value_or(0));
                w.u16(v.depth);
            } else if constexpr (std::is_same_v<T, SetBackgroundColor>) writeRgb(w, v.color);
            else if constexpr (std::is_same_v<T, FrameLabel>) {
                w.cstring(v.name);
                // A named anchor is marked by one trailing byte of 1 after the label.
                if (v.namedAnchor) w.u8(1);
            } else if constexpr (std::is_same_v<T, DefineSprite>) {
                w.u16(v.id);
                w.u16(v.frameCount);
                // The nested tags are copied verbatim, so they must already be encoded tag
                // records.
                w.bytes(v.tags);
            } else if constexpr (std::is_same_v<T, DoAction>) w.bytes(v.actions);
            else if constexpr (std::is_same_v<T, DoAbc>) {
                // The flags and name are written only with a header, matching the choice between
                // DoAbc and DoAbcDefine in tagCodeFor.
                if (v.hasHeader) {
                    w.u32(v.flags);
                    w.cstring(v.name);
                }
                w.bytes(v.abc);
            } else if constexpr (std::is_same_v<T, SymbolClass>) writeLinks(w, v.symbols);
            else if constexpr (std::is_same_v<T, DoInitAction>) {
                w.u16(v.spriteId);
                w.bytes(v.actions);
            } else if constexpr (std::is_same_v<T, DefineShape>) writeShapeTag(w, v);
            else if constexpr (std::is_same_v<T, DefineMorphShape>) writeMorphShapeTag(w, v);
            else if constexpr (std::is_same_v<T, DefineBits>) {
                w.u16(v.id);
                w.bytes(v.jpegData);
            } else if constexpr (std::is_same_v<T, JpegTables>) w.bytes(v.data);
            else if constexpr (std::is_same_v<T, DefineBitsJpeg>) {
                w.u16(v.id);
                // From version 3 on, the image size is written so the alpha data appended after
                // the image can be located. Version 4 also stores the deblocking value before the
                // image.
                if (v.version >= 3) w.u32(uint32_t(v.imageData.size()));
                if (v.version == 4) w.ufixed8(v.deblock);
                w.bytes(v.imageData);
                if (v.version >= 3) w.bytes(v.alphaData);
            } else if constexpr (std::is_same_v<T, DefineBitsLossless>) {
                w.u16(v.id);
                w.u8(v.format);
                w.u16(v.width);
                w.u16(v.height);
                // Colour-mapped images store one less than the table size. Example: 256 colours
                // are written as 255.
                if (v.format == uint8_t(LosslessFormat::ColorMapped8)) w.u8(uint8_t(v.colorTableSize - 1));
                w.bytes(v.zlibData);
            } else if constexpr (std::is_same_v<T, DefineFont>) writeFont(w, v);
            else if constexpr (std::is_same_v<T, DefineFontInfo>) {
                w.u16(v.fontId);
                // The name is prefixed with its length in one byte.
                w.u8(uint8_t(v.name.size()));
                w.bytes(asBytes(v.name));
                // Two reserved bits and the six flags fill one byte. The language code follows
                // only for version 2, and code table entries are 2 bytes only with wideCodes.
                w.ub(2, 0);
                for (bool b : {v.smallText, v.shiftJis, v.ansi, v.italic, v.bold, v.wideCodes}) w.flag(b);
                if (v.version == 2) w.u8(v.languageCode);
                for (uint16_t c : v.codeTable) v.wideCodes ? w.u16(c) : w.u8(uint8_t(c));
            } else if constexpr (std::is_same_v<T, DefineFontAlignZones>) {
                w.u16(v.fontId);
                // The 2-bit hint and 6 reserved bits make one byte, and no zone count is written.
                w.ub(2, v.csmTableHint);
                w.ub(6, 0);
                for (const auto& z : v.zones) {
                    // Each zone writes its entry count, then an alignment coordinate and range
                    // pair per entry, then one byte of 6 reserved bits and the two mask flags.
                    w.u8(uint8_t(z.data.size()));
                    for (const auto& d : z.data) {
                        w.f16(d.alignmentCoordinate);
                        w.f16(d.range);
                    }
                    w.ub(6, 0);
                    w.flag(z.maskY);
                    w.flag(z.maskX);
                }
            } else if constexpr (std::is_same_v<T, DefineFontName>) {
                w.u16(v.fontId);
                w.cstring(v.name);
                w.cstring(v.copyright);
            } else if constexpr (std::is_same_v<T, CsmTextSettings>) {
                w.u16(v.textId);
                // The two fields and 3 reserved bits make one byte. The final zero byte is a
                // reserved trailer after the two floats.
                w.ub(2, v.useFlashType);
                w.ub(3, v.gridFit);
                w.ub(3, 0);
                w.f32(v.thickness);
                w.f32(v.sharpness);
                w.u8(0);
            } else if constexpr (std::is_same_v<T, DefineText>) writeText(w, v);
            else if constexpr (std::is_same_v<T, DefineEditText>) writeEditText(w, v);
            else if constexpr (std::is_same_v<T, DefineButton>) writeButton(w, v);
            else if constexpr (std::is_same_v<T, DefineButtonCxform>) {
                w.u16(v.buttonId);
                // Button colour transforms are written with the same false argument as PlaceObject
                // version 1.
                writeCxForm(w, v.colorTransform, false);
            } else if constexpr (std::is_same_v<T, DefineButtonSound>) {
                w.u16(v.buttonId);
                for (const auto& s : v.sounds) {
                    w.u16(s.soundId);
                    // A zero sound id stands alone for that entry, with no sound info after it.
                    if (s.soundId) writeSoundInfo(w, s.info);
                }
            } else if constexpr (std::is_same_v<T, DefineSound>) {
                w.u16(v.id);
                // Format, rate and the two flags pack into one byte before the sample count.
                w.ub(4, v.format);
                w.ub(2, v.rate);
                w.flag(v.is16Bit);
                w.flag(v.stereo);
                w.u32(v.sampleCount);
                w.bytes(v.data);
            } else if constexpr (std::is_same_v<T, StartSound>) {
                // StartSound2 names the sound by class name instead of by id.
                if (v.version == 2) w.cstring(v.className);
                else w.u16(v.soundId);
                writeSoundInfo(w, v.info);
            } else if constexpr (std::is_same_v<T, SoundStreamHead>) {
                // Four reserved bits come first, then the playback fields and the stream fields,
                // each packed into one byte.
                w.ub(4, 0);
                w.ub(2, v.playbackRate);
                w.flag(v.playback16Bit);
                w.flag(v.playbackStereo);
                w.ub(4, v.format);
                w.ub(2, v.rate);
                w.flag(v.is16Bit);
                w.flag(v.stereo);
                w.u16(v.samplesPerBlock);
                // The latency seek value is present only for MP3 streams.
                if (v.format == uint8_t(SoundFormat::Mp3)) w.s16(v.latencySeek);
            } else if constexpr (std::is_same_v<T, SoundStreamBlock>) w.bytes(v.data);
            else if constexpr (std::is_same_v<T, ExportAssets>) writeLinks(w, v.assets);
            else if constexpr (std::is_same_v<T, ImportAssets>) {
                w.cstring(v.url);
                if (v.version == 2) {
                    // Version 2 writes two fixed bytes between the URL and the asset list.
                    w.u8(1);
                    w.u8(0);
                }
                writeLinks(w, v.assets);
            } else if constexpr (std::is_same_v<T, FileAttributes>) {
                // The flags fill the first byte around reserved bits, and three zero bytes follow
                // to complete the 4-byte body.
                w.ub(1, 0);
                w.flag(v.useDirectBlit);
                w.flag(v.useGpu);
                w.flag(v.hasMetadata);
                w.flag(v.actionScript3);
                w.ub(2, 0);
                w.flag(v.useNetwork);
                w.u8(0);
                w.u16(0);
            } else if constexpr (std::is_same_v<T, Metadata>) w.cstring(v.xml);
            else if constexpr (std::is_same_v<T, ScriptLimits>) {
                w.u16(v.maxRecursionDepth);
                w.u16(v.scriptTimeoutSeconds);
            } else if constexpr (std::is_same_v<T, SetTabIndex>) {
                w.u16(v.depth);
                w.u16(v.tabIndex);
            } else if constexpr (std::is_same_v<T, Protect>) {
                // Without a password the body stays empty; with one, a zero u16 comes before the
                // hash string.
                if (v.passwordHash) {
                    w.u16(0);
                    w.cstring(*v.passwordHash);
                }
            } else if constexpr (std::is_same_v<T, EnableDebugger>) {
                // EnableDebugger2 adds a zero u16 before the hash string.
                if (v.version == 2) w.u16(0);
                w.cstring(v.passwordHash);
            } else if constexpr (std::is_same_v<T, DefineScalingGrid>) {
                w.u16(v.characterId);
                writeRect(w, v.splitter);
            } else if constexpr (std::is_same_v<T, DefineSceneAndFrameLabelData>) {
                // Counts and values use the variable-length encodedU32 form rather than fixed
                // widths.
                w.encodedU32(uint32_t(v.scenes.size()));
                for (const auto& s : v.scenes) {
                    w.encodedU32(s.frameOffset);
                    w.cstring(s.name);
                }
                w.encodedU32(uint32_t(v.labels.size()));
                for (const auto& l : v.labels) {
                    w.encodedU32(l.frame);
                    w.cstring(l.label);
                }
            } else static_assert(kAlwaysFalse<T>, "tag without an encoder");
        },
        value);
    // The writer holds the finished body bytes, which are returned.
    return std::move(w.data());
}

} // namespace yx::testing
