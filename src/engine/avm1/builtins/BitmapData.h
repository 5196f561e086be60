#pragma once
// flash.display.BitmapData: installation and access to an instance's pixels.

#include "engine/avm1/BitmapDraw.h"
#include "engine/avm1/Value.h"
#include "engine/player/BitmapPixels.h"

#include <memory>

namespace yx::avm1 {

class Vm;

void installBitmapData(Vm& vm);
// ColorTransform and ColorMatrixFilter where nothing else defined them.
void installBitmapSupport(Vm& vm);
// The pixels of a live BitmapData (null for anything else or a disposed one).
std::shared_ptr<player::BitmapPixels> bitmapPixelsOf(const Value& v);

} // namespace yx::avm1
