#pragma once
// What the drawing primitives need from the caller besides the item itself: where to find
// bitmaps and fonts by character id, and a few stage-wide settings.

#include <cstdint>
#include <functional>

#include <QImage>
#include <QString>

namespace yx::render {

struct CompiledFont;

// Returns the decoded bitmap for a character id, or nullptr when there is none.
using BitmapLookup = std::function<const QImage*(uint16_t id)>;
// Returns the compiled font for a character id, or nullptr when there is none.
using FontLookup = std::function<const CompiledFont*(uint16_t id)>;
// Returns the movie's embedded font with this name and style, or nullptr (HTML text names
// fonts; Flash matches the name and the bold/italic flags).
using FontByNameLookup =
    std::function<const CompiledFont*(const QString& name, bool bold, bool italic)>;

struct RenderContext {
    BitmapLookup bitmaps; // may be empty: bitmap fills then draw as nothing
    FontLookup fonts;     // may be empty: text then draws as nothing
    FontByNameLookup fontsByName; // may be empty: HTML styles then use the field's font
    // Quality high: anti-aliasing and smoothed bitmaps where the movie asks for them.
    bool antialias = true;
    // Drawing a clip layer (the mask of a clip depth): Flash takes only the area of fills and
    // glyphs, ignoring strokes, colours and transparency, so everything is drawn opaque.
    bool clipLayer = false;
};

} // namespace yx::render
