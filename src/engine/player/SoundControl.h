#pragma once
// The timeline's side of sound: event sounds started by frames and buttons, and the stream
// sound blocks a timeline carries, passed on to the audio backend.

#include "engine/format/SoundRecords.h"

namespace yx::player {

class MovieClip;
class Runtime;

void startSound(MovieClip& clip, const format::StartSound& start);
// Starts a sound by character id with the given info (buttons, scripts).
void startSoundById(Runtime& rt, uint16_t soundId, const format::SoundInfo& info);
// The playhead entered a frame with a block while playing.
void streamSoundBlock(MovieClip& clip, const format::SoundStreamBlock& block);
void streamSoundStop(MovieClip& clip);
void streamSoundRemove(MovieClip& clip);

} // namespace yx::player
