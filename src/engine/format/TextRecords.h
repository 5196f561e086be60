#pragma once
// Fonts and text: DefineFont 1-3, DefineFontInfo 1-2, DefineFontAlignZones, DefineFontName,
// DefineText 1-2, DefineEditText. Strings hold the file's raw bytes; see Strings.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/format/Geometry.h"
#include "engine/format/GlyphTable.h"
#include "engine/format/ShapeRecords.h"

namespace yx::format {

struct KerningRecord {
    uint16_t code1 = 0, code2 = 0;
    int16_t adjustment = 0;
    bool operator==(const KerningRecord&) const = default;
};

struct FontLayout {
    uint16_t ascent = 0, descent = 0;
    int16_t leading = 0;
    std::vector<uint16_t> advances; // one per glyph; Flash Player reads them unsigned
    std::vector<Rect> bounds;      // one per glyph
    std::vector<KerningRecord> kerning;
    bool operator==(const FontLayout&) const = default;
};

// DefineFont (version 1: glyphs only), DefineFont2, DefineFont3. Version 3 glyph coordinates
// are in 1/20 twips (a 1024-unit em scaled by 20).
struct DefineFont {
    uint16_t id = 0;
    uint8_t version = 1;
    GlyphTable glyphs;
    std::vector<uint16_t> codeTable; // versions 2/3: one code per glyph
    std::optional<FontLayout> layout;
    bool shiftJis = false, smallText = false, ansi = false, wideOffsets = false,
         wideCodes = false, italic = false, bold = false;
    uint8_t languageCode = 0;
    std::string name; // raw bytes
    bool operator==(const DefineFont&) const = default;
};

// DefineFontInfo (version 1) / DefineFontInfo2 (version 2, with a language code).
struct DefineFontInfo {
    uint16_t fontId = 0;
    uint8_t version = 1;
    std::string name; // raw bytes
    bool smallText = false, shiftJis = false, ansi = false, italic = false, bold = false,
         wideCodes = false;
    uint8_t languageCode = 0;
    std::vector<uint16_t> codeTable;
    bool operator==(const DefineFontInfo&) const = default;
};

struct AlignZoneData {
    float alignmentCoordinate = 0, range = 0; // half floats in the file
    bool operator==(const AlignZoneData&) const = default;
};

struct AlignZoneRecord {
    std::vector<AlignZoneData> data;
    bool maskX = false, maskY = false;
    bool operator==(const AlignZoneRecord&) const = default;
};

struct DefineFontAlignZones {
    uint16_t fontId = 0;
    uint8_t csmTableHint = 0;
    std::vector<AlignZoneRecord> zones; // one per glyph (count comes from the font)
    bool operator==(const DefineFontAlignZones&) const = default;
};

struct DefineFontName {
    uint16_t fontId = 0;
    std::string name, copyright; // raw bytes
    bool operator==(const DefineFontName&) const = default;
};

struct GlyphEntry {
    uint32_t index = 0;
    int32_t advance = 0;
    bool operator==(const GlyphEntry&) const = default;
};

struct TextRecord {
    std::optional<uint16_t> fontId; // with textHeight
    uint16_t textHeight = 0;
    std::optional<RGBA> color;      // alpha only in DefineText2
    std::optional<int16_t> xOffset, yOffset;
    std::vector<GlyphEntry> glyphs;
    bool operator==(const TextRecord&) const = default;
};

struct DefineText {
    uint16_t id = 0;
    uint8_t version = 1; // 1 or 2
    Rect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
    bool operator==(const DefineText&) const = default;
};

enum class TextAlign : uint8_t { Left = 0, Right = 1, Center = 2, Justify = 3 };

struct DefineEditText {
    uint16_t id = 0;
    Rect bounds;
    bool hasText = false, wordWrap = false, multiline = false, password = false,
         readOnly = false, hasTextColor = false, hasMaxLength = false, hasFont = false,
         hasFontClass = false, autoSize = false, hasLayout = false, noSelect = false,
         border = false, wasStatic = false, html = false, useOutlines = false;
    uint16_t fontId = 0;       // hasFont
    std::string fontClass;     // hasFontClass
    uint16_t fontHeight = 0;   // hasFont or hasFontClass
    RGBA textColor;            // hasTextColor
    uint16_t maxLength = 0;    // hasMaxLength
    uint8_t align = 0;         // hasLayout: TextAlign value
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0; // hasLayout
    int16_t leading = 0;       // hasLayout
    std::string variableName;  // raw bytes
    std::string initialText;   // hasText, raw bytes
    bool operator==(const DefineEditText&) const = default;
};

// CSMTextSettings: advanced anti-aliasing hints for a text field.
struct CsmTextSettings {
    uint16_t textId = 0;
    uint8_t useFlashType = 0, gridFit = 0;
    float thickness = 0, sharpness = 0;
    bool operator==(const CsmTextSettings&) const = default;
};

} // namespace yx::format
