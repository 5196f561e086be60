#pragma once
// Video objects and the pictures a NetStream decodes for them.

#include <cstdint>
#include <vector>

namespace yx::avm1 {

class Vm;
class Object;

// Video.prototype: attachVideo, clear.
void installVideo(Vm& vm);

// Starts showing the video tags of an FLV file on the stream's attached Video objects, timed
// from now; a later play() (a new generation) stops it.
void startVideoStream(Vm& vm, Object* ns, const std::vector<uint8_t>& flv, double generation);

} // namespace yx::avm1
