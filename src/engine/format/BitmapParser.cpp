// Bitmaps and the zlib helpers their readers need.
#include <zlib.h>

#include "engine/format/BitmapRecords.h"
#include "engine/format/Parsers.h"
#include "engine/format/Tags.h"

namespace yx::format {

// Palette entries take 3 bytes in version 1 and 4 in version 2, followed by one index byte per
// pixel with each row padded to 4 bytes. Example: ColorMapped8, version 1, 256 entries, 5×2 pixels
// gives 768 + 8 * 2 = 784. An unknown format gives 0.
size_t DefineBitsLossless::expectedInflatedSize() const {
    size_t w = width, h = height;
    switch (LosslessFormat(format)) {
    case LosslessFormat::ColorMapped8:
        return size_t(colorTableSize) * (version == 2 ? 4 : 3) + ((w + 3) & ~size_t(3)) * h;
    // Example: width 3 gives 6 bytes, padded to 8 per row.
    case LosslessFormat::Rgb15: return ((w * 2 + 3) & ~size_t(3)) * h;
    case LosslessFormat::Rgb24: return w * h * 4;
    }
    return 0;
}

// Decompresses in 32 KiB pieces and checks the cap before appending each one, so out never grows
// past maxBytes. The reserve is a guess of four times the input, limited by the cap.
Result<std::vector<uint8_t>> inflateZlib(std::span<const uint8_t> data, size_t maxBytes) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Error{"zlib initialisation failed"};
    std::vector<uint8_t> out;
    out.reserve(std::min<size_t>(maxBytes, data.size() * 4 + 64));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    uint8_t buf[32 * 1024];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        size_t produced = sizeof buf - z.avail_out;
        if (out.size() + produced > maxBytes) {
            inflateEnd(&z);
            return Error{"inflated data exceeds " + std::to_string(maxBytes) + " bytes"};
        }
        out.insert(out.end(), buf, buf + produced);
        // Z_BUF_ERROR with output still counts as progress. Without output it means no further
        // progress is possible, and the loop ends.
        if (rc == Z_BUF_ERROR && produced > 0) rc = Z_OK;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        // A stream cut short still yields what it holds; callers check the size they need.
        if (rc == Z_BUF_ERROR && !out.empty()) return out;
        return Error{"corrupt zlib data"};
    }
    return out;
}

Result<std::vector<uint8_t>> inflateLossless(const DefineBitsLossless& bitmap) {
    // The expected size acts as the inflate cap and as the minimum, so success always returns
    // exactly need bytes.
    size_t need = bitmap.expectedInflatedSize();
    if (need == 0) return Error{"unsupported lossless bitmap format " + std::to_string(bitmap.format)};
    // A return of 0 was already rejected above, so the cap here is never zero.
    auto data = inflateZlib(bitmap.zlibData, need);
    if (!data) return data.error();
    if (data->size() < need)
        return Error{"lossless bitmap data too short: " + std::to_string(data->size()) + " of " +
                     std::to_string(need) + " bytes"};
    return data;
}

namespace detail {

// For each bitmap tag the fixed fields are read first, and whatever remains in r becomes the
// payload.
TagValue readBitmapTag(BitReader& r, uint16_t code) {
    switch (TagCode(code)) {
    case TagCode::DefineBits: {
        DefineBits d;
        d.id = r.u16();
        auto rest = r.rest();
        d.jpegData.assign(rest.begin(), rest.end());
        return d;
    }
    case TagCode::JpegTables: {
        JpegTables t;
        auto rest = r.rest();
        t.data.assign(rest.begin(), rest.end());
        return t;
    }
    case TagCode::DefineBitsLossless:
    case TagCode::DefineBitsLossless2: {
        DefineBitsLossless d;
        d.version = code == uint16_t(TagCode::DefineBitsLossless2) ? 2 : 1;
        d.id = r.u16();
        d.format = r.u8();
        d.width = r.u16();
        d.height = r.u16();
        // The file stores the count minus one, so the byte 255 means 256 entries, which is why the
        // field is 16 bits wide.
        if (d.format == uint8_t(LosslessFormat::ColorMapped8)) d.colorTableSize = uint16_t(r.u8() + 1);
        auto rest = r.rest();
        d.zlibData.assign(rest.begin(), rest.end());
        return d;
    }
    default: break;
    }
    // Any code not matched above is treated as a JPEG tag, and every code other than Jpeg2 and
    // Jpeg3 becomes version 4.
    DefineBitsJpeg d;
    d.version = code == uint16_t(TagCode::DefineBitsJpeg2) ? 2
                : code == uint16_t(TagCode::DefineBitsJpeg3) ? 3
                                                             : 4;
    d.id = r.u16();
    if (d.version == 2) {
        auto rest = r.rest();
        d.imageData.assign(rest.begin(), rest.end());
        return d;
    }
    // The value gives the length of the image data, with alpha data after it. If it exceeds what
    // remains, copyBytes() fails the reader and both vectors come out empty.
    uint32_t alphaOffset = r.u32();
    if (d.version == 4) d.deblock = r.ufixed8();
    d.imageData = r.copyBytes(alphaOffset);
    auto rest = r.rest();
    d.alphaData.assign(rest.begin(), rest.end());
    return d;
}

} // namespace detail
} // namespace yx::format
