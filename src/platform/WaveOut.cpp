#include "platform/WaveOut.h"

#include "engine/audio/AudioEngine.h"

void waveOutSetVolume(yx::audio::AudioEngine& device, uint32_t volume) {
    device.setWaveOutVolume(volume);
}
