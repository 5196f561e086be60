/*
 * Turns a movie's bitmap records into premultiplied ARGB QImages and draws them. decodeBitmap
 * dispatches on the record kind. JPEG data, optionally preceded by shared tables, is normalized
 * and read through Qt. DefineBitsJpeg data may also be PNG or GIF and may carry a separate zlib
 * alpha plane. Lossless records are inflated and unpacked by hand for palette, 15-bit and 32-bit
 * layouts, under the same size limits that readImage checks from the header. drawBitmap tints a
 * copy with the colour transform and paints it scaled from pixels to twips.
 */
#include "engine/render/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace yx::render {

namespace {

// Flash Player's own ceiling on bitmap size; also bounds what a small file can make us inflate.
constexpr int64_t kMaxPixels = 16777216;
// Either side alone beyond this length is also refused.
constexpr int kMaxSide = 16384;

format::Error error(std::string message) { return format::Error{std::move(message)}; }

// Rewrites JPEG data into one well-formed stream: drops the stray EOI+SOI pairs that Flash
// tolerates (at the start, and between the tables and the image) and repeated SOI markers.
std::vector<uint8_t> normalizeJpeg(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    // The two spare bytes leave room for the EOI that may be appended at the end.
    out.reserve(in.size() + 2);
    const size_t n = in.size();
    size_t pos = 0;
    while (pos < n) {
        const uint8_t b = in[pos];
        // A lone 0xFF as the very last byte is copied through as data.
        if (b != 0xFF || pos + 1 >= n) {
            out.push_back(b); // entropy-coded data
            ++pos;
            continue;
        }
        const uint8_t m = in[pos + 1];
        if (m == 0xFF) { // fill byte before a marker
            ++pos;
            continue;
        }
        // Stuffed zero bytes, restart markers and TEM carry no length field, so they stay in place
        // among the scan data.
        if (m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
            out.push_back(0xFF);
            out.push_back(m);
            pos += 2;
            continue;
        }
        // Only an SOI arriving before anything has been written is kept; every later SOI is
        // removed.
        if (m == 0xD8) {
            if (out.empty()) {
                out.push_back(0xFF);
                out.push_back(0xD8);
            }
            pos += 2;
            continue;
        }
        // An EOI is kept only at the very end of the input. This removes the EOI+SOI pairs between
        // the tables and the image.
        if (m == 0xD9) {
            pos += 2;
            if (pos >= n) {
                out.push_back(0xFF);
                out.push_back(0xD9);
            }
            continue;
        }
        // A marker segment with a length: copied whole, so its payload is never mistaken for
        // markers.
        if (pos + 3 >= n)
            break;
        // The length counts its own two bytes but not the marker, hence pos + 2 + len. A length
        // running past the input is cut at the input's end.
        const size_t len = size_t(in[pos + 2]) << 8 | in[pos + 3];
        const size_t end = std::min(n, pos + 2 + len);
        // Data that opens with a segment instead of an SOI gets one inserted first.
        if (out.empty()) {
            out.push_back(0xFF);
            out.push_back(0xD8);
        }
        out.insert(out.end(), in.begin() + pos, in.begin() + end);
        pos = end;
    }
    // A result not ending in EOI, including an empty one, gets an EOI appended.
    if (out.size() < 2 || out[out.size() - 2] != 0xFF || out.back() != 0xD9) {
        out.push_back(0xFF);
        out.push_back(0xD9);
    }
    return out;
}

format::Result<QImage> readImage(const uint8_t* data, size_t size, const char* format,
                                 const char* what) {
    // fromRawData wraps the caller's bytes without copying them, so they must outlive the reader,
    // which they do within this call.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                               qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // EXIF orientation is ignored, so pixels stay as stored.
    reader.setAutoTransform(false);
    // The size is checked from the header before any pixels are decoded. When the reader cannot
    // tell the size, decoding proceeds without this check.
    const QSize size2 = reader.size();
    if (size2.isValid() &&
        (size2.width() > kMaxSide || size2.height() > kMaxSide ||
         int64_t(size2.width()) * size2.height() > kMaxPixels))
        return error(std::string(what) + " image is too large");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return error(std::string(what) + " image could not be decoded: " +
                     reader.errorString().toStdString());
    // Without alpha there is no premultiplication rounding to match, so Qt converts the image
    // directly.
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        return image;
    }
    // Flash premultiplies decoded images by truncating (c * a / 255), where Qt rounds: the
    // edges of a translucent PNG come out one step darker.
    image.convertTo(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t c = px[x], a = c >> 24;
            // Example: colour 201 at alpha 128 gives 201 * 128 / 255 = 100.9, truncated to 100,
            // where rounding would give 101.
            auto m = [a](uint32_t v) { return v * a / 255; };
            px[x] = a << 24 | m(c >> 16 & 0xFF) << 16 | m(c >> 8 & 0xFF) << 8 | m(c & 0xFF);
        }
    }
    // The bytes are already premultiplied, so only the format label changes.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

bool startsWith(const std::vector<uint8_t>& d, std::initializer_list<uint8_t> prefix) {
    return d.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), d.begin());
}

format::Result<QImage> decodeJpeg(const std::vector<uint8_t>& data) {
    const auto clean = normalizeJpeg(data);
    return readImage(clean.data(), clean.size(), "JPEG", "JPEG");
}

// Applies a separately stored 8-bit alpha plane, premultiplying the colours.
void applyAlpha(QImage& image, const std::vector<uint8_t>& zlibAlpha) {
    // One alpha byte per pixel.
    const size_t count = size_t(image.width()) * size_t(image.height());
    auto alpha = format::inflateZlib(zlibAlpha, count);
    // A plane that does not inflate or is short leaves the image opaque.
    if (!alpha.ok() || alpha->size() < count)
        return;
    // Alpha is written into the straight ARGB32 form; Qt then premultiplies the colours when
    // converting back.
    image.convertTo(QImage::Format_ARGB32);
    const uint8_t* a = alpha->data();
    for (int y = 0; y < image.height(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            px[x] = (px[x] & 0x00FFFFFF) | uint32_t(*a++) << 24;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
}

uint32_t premultipliedPixel(int a, int r, int g, int b) {
    // Stored premultiplied; colours above alpha would overflow when composited.
    r = std::min(r, a);
    g = std::min(g, a);
    b = std::min(b, a);
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

} // namespace

format::Result<QImage> decodeBits(const format::DefineBits& bits,
                                  const format::JpegTables* tables) {
    std::vector<uint8_t> joined;
    // Shared tables come first; normalizeJpeg then removes the EOI/SOI pair between them and the
    // image data.
    if (tables)
        joined = tables->data;
    joined.insert(joined.end(), bits.jpegData.begin(), bits.jpegData.end());
    return decodeJpeg(joined);
}

format::Result<QImage> decodeBitsJpeg(const format::DefineBitsJpeg& bits) {
    const auto& d = bits.imageData;
    // The PNG signature and a GIF header select those decoders, and anything else is read as JPEG.
    // Only JPEG data takes the separate alpha plane, and only from version 3 on.
    if (startsWith(d, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return readImage(d.data(), d.size(), "PNG", "PNG");
    if (startsWith(d, {'G', 'I', 'F', '8'}))
        return readImage(d.data(), d.size(), "GIF", "GIF");
    auto image = decodeJpeg(d);
    if (image.ok() && bits.version >= 3 && !bits.alphaData.empty())
        applyAlpha(*image, bits.alphaData);
    return image;
}

format::Result<QImage> decodeBitsLossless(const format::DefineBitsLossless& bits) {
    const int w = bits.width, h = bits.height;
    // Zero-sized records are rejected before the size limits are checked.
    if (w == 0 || h == 0)
        return error("lossless bitmap has no pixels");
    if (w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels)
        return error("lossless bitmap is too large");
    const auto fmt = format::LosslessFormat(bits.format);
    if (fmt != format::LosslessFormat::ColorMapped8 && fmt != format::LosslessFormat::Rgb15 &&
        fmt != format::LosslessFormat::Rgb24)
        return error("lossless bitmap has unknown format " + std::to_string(bits.format));
    auto inflated = format::inflateLossless(bits);
    if (!inflated.ok())
        return inflated.error();
    const uint8_t* data = inflated->data();
    // Version 2 records carry alpha: 4-byte palette entries, and a real alpha byte in 32-bit
    // pixels.
    const bool withAlpha = bits.version >= 2;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return error("out of memory for lossless bitmap");

    if (fmt == format::LosslessFormat::ColorMapped8) {
        // Palette entries are RGB or RGBA, and indices beyond the table's size map to transparent
        // black.
        const int entry = withAlpha ? 4 : 3;
        std::vector<uint32_t> palette(256, 0);
        for (int i = 0; i < std::min<int>(bits.colorTableSize, 256); ++i) {
            const uint8_t* c = data + i * entry;
            palette[i] = withAlpha ? premultipliedPixel(c[3], c[0], c[1], c[2])
                                   : premultipliedPixel(255, c[0], c[1], c[2]);
        }
        const uint8_t* pixels = data + size_t(bits.colorTableSize) * entry;
        // Each row of indices is padded to a multiple of 4 bytes, so width 5 has a stride of 8.
        const size_t stride = (size_t(w) + 3) & ~size_t(3);
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const uint8_t* row = pixels + stride * y;
            for (int x = 0; x < w; ++x)
                out[x] = palette[row[x]];
        }
    } else if (fmt == format::LosslessFormat::Rgb15) {
        // Rows of 2-byte pixels are padded to 4 bytes as well, so width 3 has a stride of 8.
        const size_t stride = (size_t(w) * 2 + 3) & ~size_t(3);
        // Widens 5 bits to 8 by repeating the top bits, so 31 becomes 255 and 16 becomes 132.
        auto expand = [](int v) { return v << 3 | v >> 2; };
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const uint8_t* row = data + stride * y;
            for (int x = 0; x < w; ++x) {
                // Each pixel is a big-endian 16-bit value whose top bit is ignored, followed by 5
                // bits each of red, green and blue.
                const int p = row[2 * x] << 8 | row[2 * x + 1];
                out[x] = premultipliedPixel(255, expand(p >> 10 & 31), expand(p >> 5 & 31),
                                            expand(p & 31));
            }
        }
    } else {
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
            // 32-bit rows need no padding. Each pixel is alpha (an ignored byte without alpha),
            // then red, green and blue.
            const uint8_t* row = data + size_t(w) * 4 * y;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + 4 * x;
                out[x] = premultipliedPixel(withAlpha ? p[0] : 255, p[1], p[2], p[3]);
            }
        }
    }
    return image;
}

void drawBitmap(QPainter& painter, const QImage& image, const QTransform& toDevice,
                const ColorTransform& color, bool smooth) {
    if (image.isNull())
        return;
    QImage tinted = image;
    if (!color.isIdentity()) {
        // copy() gives a separate buffer, so applyTo tints only this local image and the caller's
        // image stays unchanged.
        tinted = image.copy();
        color.applyTo(tinted);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // Image pixels map to twips by a factor of 20 before the device transform, so one bitmap pixel
    // covers 20 twips.
    painter.setTransform(QTransform::fromScale(20, 20) * toDevice);
    painter.drawImage(QPointF(0, 0), tinted);
    painter.restore();
}

format::Result<QImage> decodeBitmap(const player::BitmapDef& def) {
    return std::visit(
        [&](const auto& b) -> format::Result<QImage> {
            using T = std::decay_t<decltype(b)>;
            // The variant holds one of three record types; the final branch handles the lossless
            // one.
            if constexpr (std::is_same_v<T, format::DefineBits>)
                return decodeBits(b, def.tables.get());
            else if constexpr (std::is_same_v<T, format::DefineBitsJpeg>)
                return decodeBitsJpeg(b);
            else
                return decodeBitsLossless(b);
        },
        def.data);
}

} // namespace yx::render
