/*
 * Holds glyph shapes in one of two forms: a shared byte buffer with offset bounds, where a glyph
 * is parsed each time it is asked for, or a list of parsed shapes. Adding a shape turns a
 * byte-backed table into the list form for good.
 */
#include "engine/format/GlyphTable.h"

#include <span>

#include "engine/format/BitReader.h"
#include "engine/format/Parsers.h"

namespace yx::format {

GlyphTable::GlyphTable(std::shared_ptr<const std::vector<uint8_t>> bytes,
                       std::vector<uint32_t> bounds)
    : bytes_(std::move(bytes)), bounds_(std::move(bounds)) {
    // Without bytes or bounds, the table falls back to the shape list, which starts empty.
    if (!bytes_ || bounds_.empty()) {
        bytes_.reset();
        bounds_.clear();
    }
}

Shape GlyphTable::at(size_t i) const {
    if (i >= size())
        return {};
    if (!bytes_)
        return shapes_[i];
    // Glyph i spans bounds i to i+1; an empty range or one past the buffer gives an empty shape.
    const uint32_t from = bounds_[i], to = bounds_[i + 1];
    if (to <= from || to > bytes_->size())
        return {};
    BitReader r(std::span<const uint8_t>(bytes_->data() + from, to - from));
    Shape s = detail::readShape(r, 0);
    // A parse failure gives an empty shape, not a partial one.
    return r.failed() ? Shape{} : s;
}

void GlyphTable::push_back(Shape s) {
    if (bytes_) {
        // Every glyph is parsed before the bytes are dropped, so earlier glyphs survive the
        // switch.
        std::vector<Shape> all;
        all.reserve(size() + 1);
        for (size_t i = 0; i < size(); ++i)
            all.push_back(at(i));
        shapes_ = std::move(all);
        bytes_.reset();
        bounds_.clear();
    }
    shapes_.push_back(std::move(s));
}

// Compares through at(), so a byte-backed table and a list table with equal shapes compare equal.
bool GlyphTable::operator==(const GlyphTable& other) const {
    if (size() != other.size())
        return false;
    for (size_t i = 0; i < size(); ++i)
        if (!(at(i) == other.at(i)))
            return false;
    return true;
}

} // namespace yx::format
