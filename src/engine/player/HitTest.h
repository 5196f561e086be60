#pragma once
// Geometry the player needs without a drawing library: whether a point lies inside a shape's
// fills or on its strokes (buttons, hitTest with shapeFlag), and a bitmap's pixel size.

#include <utility>
#include <vector>

#include "engine/format/ShapeRecords.h"
#include "engine/player/Character.h"
#include "engine/player/Transform.h"

namespace yx::player {

// `p` in the shape's twips. A fill contains the point when the edges bordering that fill
// (on exactly one side) cross a ray from the point an odd number of times, or for shapes
// filled by the non-zero rule a non-zero number of times counting direction.
bool shapeContains(const format::DefineShape& shape, Point2 p);
// nonZero: the shape fills by the non-zero winding rule (DefineShape4) instead of even-odd.
bool recordsContain(const std::vector<format::ShapeRecord>& records,
                    const format::ShapeStyles& styles, Point2 p, bool nonZero = false);

// Width and height in pixels from the image header (JPEG, PNG, GIF or lossless), or {0, 0}.
std::pair<int, int> bitmapSize(const BitmapDef& bitmap);

} // namespace yx::player
