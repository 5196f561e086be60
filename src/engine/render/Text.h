#pragma once
// Fonts and static text. Embedded glyph outlines are compiled once each, when first drawn; a
// font without glyphs (device font) is drawn through QFont by its name and character codes.

#include <cstdint>
#include <optional>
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

namespace detail {
struct TextParagraph;
}

struct CompiledFont {
    format::GlyphTable source;        // the font's glyph records
    std::vector<uint16_t> codes;      // character code per glyph (font or font info)
    double emSize = 1024;             // glyph units per em: 1024, or 20480 for DefineFont3
    QString name;                     // for device fonts
    bool bold = false, italic = false;
    double ascent = 0, descent = 0, leading = 0; // em units, from the layout when present
    std::vector<double> advances;                // em units, when the font has a layout
    bool hasGlyphs() const { return !source.empty(); }
    size_t glyphCount() const { return source.size(); }
    // Glyph i's outline in em units (see emSize), built when first asked for; null past the
    // end. The pointer stays valid as long as the font.
    const QPainterPath* glyph(size_t i) const;

    // Outlines built so far, one slot per glyph (sized on first use).
    mutable std::vector<QPainterPath> outlines;
    mutable std::vector<bool> outlineBuilt;

    // Device-font outlines made on first use, by character.
    mutable std::unordered_map<char32_t, QPainterPath> deviceGlyphs;
    // Glyph index by character code, built on first use.
    mutable std::unordered_map<char32_t, uint32_t> glyphIndex;
    // Device-font advances (em units) by character, and ascent/descent once measured.
    mutable std::unordered_map<char32_t, double> deviceAdvances;
    mutable bool deviceMetricsKnown = false;
    mutable double deviceAscent = 0, deviceDescent = 0;
};

// A device font (no glyphs of its own) by name and style, e.g. for HTML text naming a font
// the movie does not embed. "_sans", "_serif" and "_typewriter" map to installed families.
CompiledFont deviceFontNamed(const QString& name, bool bold, bool italic);

// `info` (DefineFontInfo for DefineFont 1) supplies the name, style and code table when given.
CompiledFont compileFont(const format::DefineFont& font, const format::DefineFontInfo* info,
                         uint8_t swfVersion);

// DefineText 1/2: `toDevice` maps the text character's twips to device pixels (the text's own
// matrix is applied inside).
void drawText(QPainter& painter, const format::DefineText& text, const QTransform& toDevice,
              const ColorTransform& color, const RenderContext& context);

// What scripts can change about a text field's box (TextField.border, borderColor,
// background, backgroundColor); by default the field's border flag turns on a black border
// over a white background.
struct FieldLook {
    bool border = false, background = false;
    format::RGBA borderColor{0, 0, 0, 255}, backgroundColor{255, 255, 255, 255};
    bool scripted = false; // made by createTextField rather than the movie's DefineEditText
    static FieldLook of(const format::DefineEditText& field);
};

// The device transform of a field drawn in device fonts, which stay upright: `m` without
// its turn or slant when these are tiny, nothing when the text would not be drawn.
std::optional<QTransform> deviceTextTransform(const QTransform& m);

// A DefineEditText field showing `content`: plain text (line breaks as \r or \n), or the
// field's HTML when field.html is set (<p align>, <br>, <b>, <i>, <u>, <font face size color
// letterSpacing>, <textformat>, <li>, entities). Text is drawn with the field's font or the
// fonts the HTML names (embedded glyphs when the field uses outlines, found through
// context.fontsByName; otherwise device fonts), wrapped, aligned, with margins and leading,
// inside the field's 2-pixel gutter and clipped to its bounds.
void drawEditText(QPainter& painter, const format::DefineEditText& field, const QString& content,
                  const QTransform& toDevice, const ColorTransform& color,
                  const RenderContext& context);
void drawEditText(QPainter& painter, const format::DefineEditText& field, const QString& content,
                  const QTransform& toDevice, const ColorTransform& color,
                  const RenderContext& context, const FieldLook& look);
// The same with the content already in styled paragraphs (the player's text model).
void drawEditText(QPainter& painter, const format::DefineEditText& field,
                  const std::vector<detail::TextParagraph>& paragraphs,
                  const QTransform& toDevice, const ColorTransform& color,
                  const RenderContext& context, const FieldLook& look);

} // namespace yx::render
