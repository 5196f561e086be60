#pragma once
// The glyph outlines of a font. Fonts read from a file keep their glyphs as the tag's bytes
// and read one when asked: CJK fonts carry tens of thousands of glyphs, of which a movie
// draws a handful, and reading them all up front costs seconds and hundreds of megabytes.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/format/ShapeRecords.h"

namespace yx::format {

class GlyphTable {
public:
    GlyphTable() = default;
    GlyphTable(std::initializer_list<Shape> shapes) : shapes_(shapes) {}
    GlyphTable(std::vector<Shape> shapes) : shapes_(std::move(shapes)) {}
    // Glyph i is bytes[bounds[i], bounds[i + 1]); `bounds` has one entry more than glyphs
    // and never decreases (the reader checks that).
    GlyphTable(std::shared_ptr<const std::vector<uint8_t>> bytes, std::vector<uint32_t> bounds);

    size_t size() const { return bytes_ ? bounds_.size() - 1 : shapes_.size(); }
    bool empty() const { return size() == 0; }
    // Glyph i's records, read from the stored bytes when the font came from a file. An
    // unreadable glyph has no records (nothing drawn), as does an index past the end.
    Shape at(size_t i) const;
    // Adds a glyph built in memory (a font read from a file becomes built in memory).
    void push_back(Shape s);

    bool operator==(const GlyphTable& other) const;

private:
    std::vector<Shape> shapes_;
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::vector<uint32_t> bounds_;
};

} // namespace yx::format
