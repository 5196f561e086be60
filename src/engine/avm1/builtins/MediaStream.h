#pragma once
// What a NetStream plays from an FLV file: its video tags decoded at their times into one
// picture the attached Video objects show, its audio tags handed to the sound output ahead
// of their times, on one clock that pauses and seeks.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/video/Picture.h"

namespace yx::avm1 {

class Vm;
class Object;

// Starts playing an FLV file, timed from now; a later play() (a new generation) stops it.
// `fileBytes` is the size of the file as loaded (an MP4 file is played as FLV tags made from it).
void startMediaStream(Vm& vm, Object* ns, const std::vector<uint8_t>& flv, double generation,
                      size_t fileBytes);
// Moves the stream to `seconds`: video decoding restarts at the last keyframe before it, and
// the sound from that time.
void seekMediaStream(Vm& vm, Object* ns, double seconds);
// Holds or resumes the clock; the sound stops while held.
void pauseMediaStream(Vm& vm, Object* ns, bool paused);
// close(): the sound stops; nothing more is decoded.
void closeMediaStream(Vm& vm, Object* ns);

// The playhead in seconds (0 before anything plays), and the file's size once read.
double mediaStreamTime(Vm& vm, Object* ns);
double mediaStreamBytes(Object* ns);

// The deblocking mode the stream's video decodes with (that of the Video showing it).
void setMediaStreamDeblocking(Object* ns, int mode);

// The picture attached Video objects show; null when the object carries other native state.
std::shared_ptr<video::SharedPicture> mediaStreamPicture(Object* ns);

} // namespace yx::avm1
