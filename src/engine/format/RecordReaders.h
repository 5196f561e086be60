#pragma once
// Readers of the basic records every tag family shares.

#include "engine/format/BitReader.h"
#include "engine/format/Geometry.h"

namespace yx::format {

Rect readRect(BitReader& r);
Matrix readMatrix(BitReader& r);
CxForm readCxForm(BitReader& r, bool withAlpha);
RGBA readRgb(BitReader& r);
RGBA readRgba(BitReader& r);
RGBA readArgb(BitReader& r);

} // namespace yx::format
