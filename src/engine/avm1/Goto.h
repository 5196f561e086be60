#pragma once
// Frame arguments of the goto actions and MovieClip goto methods: a number is taken as a
// wrapped 32-bit frame number, anything else by its text, which names a frame number or a
// label. Frames before the first are ignored altogether (the clip keeps playing or not).

#include "engine/avm1/Host.h"

namespace yx::avm1 {

class Vm;

// Goes to `frame` (1-based, already wrapped) plus `bias`; false when it falls before frame 1.
bool gotoFrameNumber(DisplayObject& d, int64_t frame, int bias, bool play);
// A frame given by value: numbers as numbers, text as a number or else a label.
bool gotoFrameValue(Vm& vm, DisplayObject& d, const Value& frame, int bias, bool play);
// A frame given as text (no path part).
bool gotoFrameText(Vm& vm, DisplayObject& d, std::string_view text, int bias, bool play);

} // namespace yx::avm1
