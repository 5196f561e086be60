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

// Moves the stream's video to `seconds`: decoding restarts at the last keyframe before it.
void seekVideoStream(Vm& vm, Object* ns, double seconds);

} // namespace yx::avm1
