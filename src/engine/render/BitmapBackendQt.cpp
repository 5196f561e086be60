/*
 * Backs the player's bitmap operations with QPainter and draws script-attached bitmaps on the
 * stage. imageView wraps tightly packed premultiplied ARGB pixels without copying. decode and draw
 * move pixels between that form and QImage. decode fills a BitmapPixels from a decoded character.
 * draw composites an object or a bitmap into the target's own pixels through a transparent layer.
 */
#include "engine/render/BitmapBackendQt.h"

#include <cmath>
#include <variant>

#include "engine/player/Character.h"
#include "engine/player/Player.h"
#include "engine/player/ScriptBitmap.h"
#include "engine/render/Bitmap.h"

namespace yx::render {

QImage imageView(const player::BitmapPixels& px) {
    // A zero-sized or empty buffer gives a null image, which callers test with isNull.
    if (px.width <= 0 || px.height <= 0 || px.argb.empty()) return {};
    return QImage(reinterpret_cast<const uchar*>(px.argb.data()), px.width, px.height,
                  px.width * 4, QImage::Format_ARGB32_Premultiplied);
}

bool QtBitmapBackend::decode(const player::Character& c, player::BitmapPixels& out) {
    auto* def = c.as<player::BitmapDef>();
    if (!def) return false;
    format::Result<QImage> r = decodeBitmap(*def);
    if (!r) return false;
    // Copied row by row because a QImage scanline may be padded beyond width*4 bytes, while the
    // target rows are packed.
    QImage image = r.value().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out = player::BitmapPixels(image.width(), image.height(), image.hasAlphaChannel(), 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::copy(row, row + image.width(), &out.at(0, y));
    }
    return true;
}

void QtBitmapBackend::draw(const player::BitmapDrawSpec& spec, player::BitmapPixels& target) {
    // The canvas paints straight into the target's pixel storage, so nothing has to be copied
    // back.
    QImage canvas(reinterpret_cast<uchar*>(target.argb.data()), target.width, target.height,
                  target.width * 4, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return;
    const double* m = spec.matrix;
    // Six values in QTransform's order: m11, m12, m21, m22, dx, dy.
    const QTransform toTarget(m[0], m[1], m[2], m[3], m[4], m[5]);
    player::ColorTransform cx;
    // The spec holds the four multipliers first (R, G, B, A), then the four offsets.
    cx.rMul = spec.color[0];
    cx.gMul = spec.color[1];
    cx.bMul = spec.color[2];
    cx.aMul = spec.color[3];
    cx.rAdd = spec.color[4];
    cx.gAdd = spec.color[5];
    cx.bAdd = spec.color[6];
    cx.aAdd = spec.color[7];
    // Drawn on a layer first so the clip rectangle and an opaque target are handled once.
    QImage layer(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    if (spec.object) {
        renderObjectInto(player_, *spec.object, layer, toTarget, cx);
    } else if (spec.bitmap) {
        // The copy keeps the tint below from writing into the source bitmap's pixels.
        QImage src = imageView(*spec.bitmap).copy();
        ColorTransform color;
        color.multR = float(cx.rMul);
        color.multG = float(cx.gMul);
        color.multB = float(cx.bMul);
        color.multA = float(cx.aMul);
        color.addR = float(cx.rAdd);
        color.addG = float(cx.gAdd);
        color.addB = float(cx.bAdd);
        color.addA = float(cx.aAdd);
        if (!color.isIdentity()) color.applyTo(src);
        QPainter p(&layer);
        p.setRenderHint(QPainter::SmoothPixmapTransform, spec.smoothing);
        p.setTransform(toTarget);
        p.drawImage(QPointF(0, 0), src);
    }
    QPainter p(&canvas);
    if (spec.hasClip) p.setClipRect(QRect(spec.clip[0], spec.clip[1], spec.clip[2], spec.clip[3]));
    p.drawImage(0, 0, layer);
    // The painter must release the canvas before its pixels are changed directly.
    p.end();
    // A target without transparency gets alpha forced to 255 on every pixel; the premultiplied
    // colour bits stay as blended.
    if (!target.transparent)
        for (uint32_t& v : target.argb) v |= 0xFF000000u;
}

void drawScriptBitmap(QPainter& painter, const player::ScriptBitmap& bitmap, const QTransform& toDevice,
                      const ColorTransform& color, bool antialias) {
    QImage image = imageView(bitmap.pixels());
    if (image.isNull()) return;
    // One bitmap pixel is 20 twips. For example, a toDevice scale of 0.05 makes t's scale exactly
    // 1.
    QTransform t = QTransform::fromScale(20, 20) * toDevice;
    // Snapping applies only when t is an exact 1:1 translation; then an offset of 10.4 is drawn at
    // 10.
    if (bitmap.pixelSnapping() && t.m12() == 0 && t.m21() == 0 && std::abs(t.m11() - 1) < 1e-9 &&
        std::abs(t.m22() - 1) < 1e-9)
        t = QTransform::fromTranslate(std::round(t.dx()), std::round(t.dy()));
    // Shares the view's pixels unless a tint forces a private copy.
    QImage tinted = image;
    if (!color.isIdentity()) {
        tinted = image.copy();
        color.applyTo(tinted);
    }
    // Save and restore keep the transform and smoothing hint from leaking to the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, bitmap.smoothing() && antialias);
    painter.setTransform(t);
    painter.drawImage(QPointF(0, 0), tinted);
    painter.restore();
}

} // namespace yx::render
