#pragma once
// Stand-in for the wave-out volume of Windows: device 0 is the program's own sound output
// (as on Windows since Vista, where the call sets the program's own volume).

#include <cstdint>

namespace yx::audio {
class AudioEngine;
}

// Left channel in the low 16 bits, right channel in the high 16 bits, 0xFFFF full level.
void waveOutSetVolume(yx::audio::AudioEngine& device, uint32_t volume);
