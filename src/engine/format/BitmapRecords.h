#pragma once
// Bitmap definitions. Image bytes are kept as stored; helpers inflate the zlib parts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/format/Result.h"

namespace yx::format {

// DefineBits: JPEG data without tables (they come from the movie's JPEGTables).
struct DefineBits {
    uint16_t id = 0;
    std::vector<uint8_t> jpegData;
    bool operator==(const DefineBits&) const = default;
};

struct JpegTables {
    std::vector<uint8_t> data;
    bool operator==(const JpegTables&) const = default;
};

// DefineBitsJPEG2/3/4. imageData may be JPEG, PNG or GIF (told apart by its first bytes).
struct DefineBitsJpeg {
    uint16_t id = 0;
    uint8_t version = 2;            // 2, 3 or 4
    std::vector<uint8_t> imageData;
    std::vector<uint8_t> alphaData; // versions 3/4: zlib-compressed 8-bit alpha, may be empty
    double deblock = 0;             // version 4: 8.8
    bool operator==(const DefineBitsJpeg&) const = default;
};

enum class LosslessFormat : uint8_t { ColorMapped8 = 3, Rgb15 = 4, Rgb24 = 5 };

// DefineBitsLossless (version 1: RGB) and DefineBitsLossless2 (version 2: ARGB, premultiplied).
struct DefineBitsLossless {
    uint16_t id = 0;
    uint8_t version = 1;
    uint8_t format = 5;             // LosslessFormat value (kept raw to report odd ones)
    uint16_t width = 0, height = 0;
    uint16_t colorTableSize = 0;    // entries in the palette (ColorMapped8 only); file stores n-1
    std::vector<uint8_t> zlibData;  // colour table + pixel data, compressed
    bool operator==(const DefineBitsLossless&) const = default;

    // Bytes the inflated data must hold: palette plus rows padded to 32 bits.
    size_t expectedInflatedSize() const;
};

// Inflates a zlib stream, refusing to produce more than `maxBytes`.
Result<std::vector<uint8_t>> inflateZlib(std::span<const uint8_t> data, size_t maxBytes);

// Inflates a lossless bitmap's data and checks it holds expectedInflatedSize() bytes.
Result<std::vector<uint8_t>> inflateLossless(const DefineBitsLossless& bitmap);

} // namespace yx::format
