#pragma once
// A clip's drawing (the drawing methods' fills and lines) compiled for drawShape, kept with
// the drawing while it stays the same.

#include "engine/player/DisplayObject.h"
#include "engine/player/Drawing.h"
#include "engine/render/Shape.h"

namespace yx::render {

// The drawing of a movie clip, or null when the object has drawn nothing.
const CompiledShape* drawingShape(const player::DisplayObject& obj);
// Draws the clip's drawing (if any) as drawShape does, its bitmap fills included.
void drawDrawing(QPainter& painter, const player::DisplayObject& obj, const QTransform& toDevice,
                 const ColorTransform& color, const RenderContext& context);
// Each fill and each line in the order drawn, a layer of its own.
CompiledShape compileDrawing(const player::Drawing& drawing);

} // namespace yx::render
