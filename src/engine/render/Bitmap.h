#pragma once
// Bitmap characters decoded to QImage::Format_ARGB32_Premultiplied.

#include <QImage>
#include <QTransform>

#include "engine/format/BitmapRecords.h"
#include "engine/format/Result.h"
#include "engine/player/Character.h"
#include "engine/render/ColorTransform.h"

namespace yx::render {

// DefineBits: the JPEG data completed by the movie's JPEGTables (may be null).
format::Result<QImage> decodeBits(const format::DefineBits& bits, const format::JpegTables* tables);
// DefineBitsJPEG2/3/4: JPEG (tolerating the stray EOI/SOI header), PNG or GIF, and for
// versions 3/4 the separate zlib alpha channel.
format::Result<QImage> decodeBitsJpeg(const format::DefineBitsJpeg& bits);
// DefineBitsLossless 1/2: 8-bit palette, 15-bit and 24/32-bit pixels.
format::Result<QImage> decodeBitsLossless(const format::DefineBitsLossless& bits);
// Whichever of the above the character holds.
format::Result<QImage> decodeBitmap(const player::BitmapDef& def);

// Draws a bitmap character placed on the stage: one bitmap pixel is 20 twips, `toDevice`
// maps twips to device pixels.
void drawBitmap(QPainter& painter, const QImage& image, const QTransform& toDevice,
                const ColorTransform& color, bool smooth);

} // namespace yx::render
