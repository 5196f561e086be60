#pragma once
// Fonts and static text. Embedded glyph outlines are compiled once per font; a font without
// glyphs (device font) is drawn through QFont by its name and character codes.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include "engine/format/TextRecords.h"
#include "engine/render/ColorTransform.h"
#include "engine/render/RenderContext.h"

namespace yx::render {

struct CompiledFont {
    std::vector<QPainterPath> glyphs; // one per glyph, in em units (see emSize)
    std::vector<uint16_t> codes;      // character code per glyph (font or font info)
    double emSize = 1024;             // glyph units per em: 1024, or 20480 for DefineFont3
    QString name;                     // for device fonts
    bool bold = false, italic = false;
    double ascent = 0, descent = 0, leading = 0; // em units, from the layout when present
    std::vector<double> advances;                // em units, when the font has a layout
    bool hasGlyphs() const { return !glyphs.empty(); }

    // Device-font outlines made on first use, by character.
    mutable std::unordered_map<char32_t, QPainterPath> deviceGlyphs;
};

// `info` (DefineFontInfo for DefineFont 1) supplies the name, style and code table when given.
CompiledFont compileFont(const format::DefineFont& font, const format::DefineFontInfo* info,
                         uint8_t swfVersion);

// DefineText 1/2: `toDevice` maps the text character's twips to device pixels (the text's own
// matrix is applied inside).
void drawText(QPainter& painter, const format::DefineText& text, const QTransform& toDevice,
              const ColorTransform& color, const RenderContext& context);

// A DefineEditText field showing `content` (plain text; line breaks as \r or \n), drawn with
// the field's font (embedded glyphs when the field uses outlines, otherwise a device font),
// colour, alignment, margins, border and background.
void drawEditText(QPainter& painter, const format::DefineEditText& field, const QString& content,
                  const QTransform& toDevice, const ColorTransform& color,
                  const RenderContext& context);

} // namespace yx::render
