#pragma once
// Display-object built-ins beyond the MovieClip methods: the Flash 8 properties movie clips
// and buttons share (blendMode, cacheAsBitmap, filters, enabled, useHandCursor), and the
// Color class.

namespace yx::avm1 {

class Vm;

void installClipProperties(Vm& vm);
void installColor(Vm& vm);
// The drawing methods and setMask on MovieClip.prototype.
void installDrawing(Vm& vm);
// flash.geom.Transform and MovieClip.transform (after the geometry classes).
void installTransform(Vm& vm);

} // namespace yx::avm1
