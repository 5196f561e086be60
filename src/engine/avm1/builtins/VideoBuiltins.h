#pragma once
// Video objects (the stream side is MediaStream.h).

#include <cstdint>
#include <vector>

namespace yx::avm1 {

class Vm;
class Object;

// Video.prototype: attachVideo, clear.
void installVideo(Vm& vm);

} // namespace yx::avm1
