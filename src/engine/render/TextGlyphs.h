#pragma once
// Glyph lookup shared by static text and text fields: embedded outlines, or device-font
// outlines through QFont made on first use.

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "engine/render/Text.h"

namespace yx::render::detail {

// Device fonts are outlined at this pixel size (one em) and scaled to the text height.
inline constexpr int kDeviceEm = 1024;

QFont deviceQFont(const CompiledFont& font);

struct GlyphRef {
    const QPainterPath* path = nullptr;
    double unitsPerEm = 1024;
};

// The glyph a DefineText record names by index (device fonts: through the code table).
GlyphRef glyphByIndex(const CompiledFont& font, uint32_t index);

// The glyph for a character and its advance in ems; an embedded font without the character
// gives no glyph and no advance.
struct CharGlyph {
    GlyphRef glyph;
    double advanceEm = 0;
};
CharGlyph glyphForChar(const CompiledFont& font, char32_t ch);

// Ascent, descent and leading in ems.
struct EmMetrics {
    double ascent = 0.9, descent = 0.2, leading = 0;
};
EmMetrics metricsOf(const CompiledFont& font);

void fillGlyph(QPainter& painter, const GlyphRef& glyph, double height, QPointF origin,
               const QTransform& toDevice, const QBrush& brush);

} // namespace yx::render::detail
