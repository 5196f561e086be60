#pragma once
// Objects Flash draws through a bitmap of their own: cacheAsBitmap and scrollRect. The bitmap
// is aligned to whole device pixels: the content's device bounds start at a fraction of a
// pixel, and the bitmap is laid at the nearest whole pixel, which moves the content with it.
// The colour transform is then applied to the finished pixels, not to each fill.

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include "engine/player/Transform.h"

namespace yx::player {
class DisplayObject;
}

namespace yx::render {

// True when `obj` is drawn through a cached bitmap (it asks for one or has a scroll rect).
bool drawsThroughBitmap(const player::DisplayObject& obj);

struct CachedPlacement {
    bool fits = false;  // false: too large for a bitmap; Flash then draws the content directly
    QRect area;         // device pixels the bitmap covers
    QPointF shift;      // device offset that moves the content onto the bitmap's pixels
    QPolygonF clip;     // device outline the content is cut to after the shift; empty: none
};

// Where the bitmap of content with `bounds` (in the object's own space) goes when that space
// maps to the device through `toDevice`. `clipToBounds`: the bounds are a scroll rect that
// also cuts the content. `snap`: the content moves with the bitmap onto whole pixels (a clip
// with only a scroll rect stays where it is).
CachedPlacement placeCachedBitmap(const QTransform& toDevice, const QRectF& bounds,
                                  bool clipToBounds, bool snap);

// Cuts away what lies outside `outline` (device pixels) from `layer`, whose top-left pixel
// sits at `origin`.
void cutToOutline(QImage& layer, QPoint origin, const QPolygonF& outline, bool antialias);

// Applies `cx` to the finished premultiplied pixels of a cached bitmap.
void applyCachedColorTransform(QImage& layer, const player::ColorTransform& cx);

// Blend mode alpha keeps the parent where its object draws nothing, and where it draws fully
// transparent pixels (Flash skips those): every pixel of `alphaLayer` gains the opacity its
// object does not cover (`coverage`: the object drawn opaque).
void keepUncovered(QImage& alphaLayer, const QImage& coverage);

} // namespace yx::render
