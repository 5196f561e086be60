#pragma once
// The player's sound output: sound library, decoding, mixer and stream clocks behind the
// player's AudioBackend interface. Thread-safe: the player calls it on its thread while an
// audio device (QtAudioSink) or an offline writer (FrameAudio) pulls render() elsewhere.
// A bad sound or block is logged once and skipped; nothing here throws.

#include "engine/audio/Mixer.h"
#include "engine/player/AudioBackend.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace yx::audio {

class AudioEngine final : public player::AudioBackend {
public:
    using LogFn = std::function<void(const std::string&)>;

    AudioEngine();
    ~AudioEngine() override;

    // Output side.
    void render(int16_t* stereoOut, size_t frames);
    void setChannelGains(uint16_t left, uint16_t right);
    void setWaveOutVolume(uint32_t value); // left = low 16 bits, right = high 16 bits
    // Frames mixed but not yet heard (the device's buffer): keeps streamFrame() honest.
    void setOutputLag(int64_t frames);
    // The most the device holds (its buffer size in frames): streams starting are held back
    // at least this much, as the device may fill its whole buffer ahead at any time.
    void setOutputBuffer(int64_t frames);
    // Where log lines go (default: standard error). Called with the engine's lock held.
    void setLog(LogFn log);

    // player::AudioBackend
    void reset() override;
    void setFrameRate(double framesPerSecond) override;
    void registerSound(SoundId id, const format::DefineSound& sound) override;
    bool registerMp3File(SoundId id, const std::vector<uint8_t>& file) override;
    SoundInstance startSound(SoundId id, const format::SoundInfo& info) override;
    SoundInstance startSoundFor(TimelineKey owner, SoundId id,
                                const format::SoundInfo& info) override;
    void setSoundTransform(TimelineKey owner, const player::SoundTransform& transform) override;
    void stopSound(SoundId id) override;
    void stopInstance(SoundInstance instance) override;
    void stopAll() override;
    std::optional<double> soundDurationMs(SoundId id) override;
    std::optional<SoundInstanceState> instanceState(SoundInstance instance) const override;
    void streamHead(TimelineKey timeline, const format::SoundStreamHead& head) override;
    void streamBlock(TimelineKey timeline, int frame,
                     const format::SoundStreamBlock& block) override;
    void streamStop(TimelineKey timeline) override;
    void streamRemove(TimelineKey timeline) override;
    std::optional<double> streamFrame(TimelineKey timeline) const override;
    void mediaStart(uint64_t stream, double streamMs) override;
    void mediaAudio(uint64_t stream, double ms, std::span<const uint8_t> tag) override;
    void mediaStop(uint64_t stream) override;
    void mediaRemove(uint64_t stream) override;

private:
    struct Sound {
        format::DefineSound record;       // kept until first played
        std::shared_ptr<const Clip> clip; // decoded on first use
        bool decoded = false;
    };
    const Clip* clipFor(SoundId id); // decodes on first use; null for an unknown id
    void log(const std::string& line);

    mutable std::mutex mutex_;
    Mixer mixer_;
    std::map<SoundId, Sound> sounds_;
    double fps_ = 12;
    int64_t lag_ = 0;
    int64_t buffer_ = 0;
    LogFn log_;
};

} // namespace yx::audio
