#pragma once
// Mixes event sounds and stream sounds at the output rate into signed 16-bit stereo, then
// applies the two channel gains of the wave-out volume. No locking: AudioEngine guards it.

#include "engine/audio/MediaChannel.h"
#include "engine/audio/Pcm.h"
#include "engine/audio/StreamChannel.h"
#include "engine/format/SoundRecords.h"
#include "engine/player/AudioBackend.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace yx::audio {

using player::SoundId;
using player::SoundInstance;
using player::SoundInstanceState;
using player::SoundTransform;
using player::TimelineKey;

class Mixer {
public:
    static constexpr size_t kMaxVoices = 64; // the oldest event sound gives way beyond this

    // 0..65535 per channel; 65535 is full level.
    void setChannelGains(uint16_t left, uint16_t right);
    // The 32-bit wave-out volume value: left = low 16 bits, right = high 16 bits.
    void setWaveOutVolume(uint32_t value);
    uint16_t leftGain() const { return left_; }
    uint16_t rightGain() const { return right_; }

    // Starts an instance (in/out points, loops and envelope from info; sync flags are the
    // caller's business). Returns its number.
    SoundInstance play(SoundId sound, std::shared_ptr<const Clip> clip,
                       const format::SoundInfo& info, TimelineKey owner = player::kRootTimeline);
    // A timeline's (or kAllSounds') transform; the identity removes it.
    void setTransform(TimelineKey owner, const SoundTransform& transform);
    bool isPlaying(SoundId sound) const;
    void stopSound(SoundId sound);
    void stopInstance(SoundInstance instance);
    void stopEvents();
    std::optional<SoundInstanceState> instanceState(SoundInstance instance) const;

    StreamChannel* stream(TimelineKey timeline);
    const StreamChannel* stream(TimelineKey timeline) const;
    StreamChannel& setStream(TimelineKey timeline, const format::SoundStreamHead& head);
    void removeStream(TimelineKey timeline);
    void stopStreams();
    void setStreamFrameRate(double framesPerSecond);
    // Media streams (NetStream sound), made on first use.
    MediaChannel& media(uint64_t stream);
    void removeMedia(uint64_t stream);
    void stopMedia();

    void clear(); // every voice and stream; gains stay

    void render(int16_t* stereoOut, size_t frames);

private:
    // Output = m * (L, R), in 1/65536 units.
    struct Matrix {
        int64_t ll = 65536, rl = 0, lr = 0, rr = 65536;
        bool identity() const { return ll == 65536 && rr == 65536 && rl == 0 && lr == 0; }
    };
    Matrix matrixFor(TimelineKey owner) const;

    struct Voice {
        SoundInstance instance = 0;
        TimelineKey owner = player::kRootTimeline;
        SoundId sound = 0;
        std::shared_ptr<const Clip> clip;
        size_t begin = 0, end = 0; // clip frames played on each pass
        size_t pos = 0;
        uint32_t passesLeft = 0; // after the current one
        uint64_t elapsed = 0;    // output frames since the start, for the envelope
        std::vector<format::EnvelopePoint> envelope;
    };
    void mixVoice(Voice& v, int32_t* acc, size_t frames, const Matrix& m);
    template <class Channel> void mixChannel(Channel& c, size_t frames, const Matrix& m);
    void retire(const Voice& v);

    std::vector<Voice> voices_;
    std::map<TimelineKey, std::unique_ptr<StreamChannel>> streams_;
    std::map<uint64_t, std::unique_ptr<MediaChannel>> media_;
    std::map<TimelineKey, SoundTransform> transforms_;
    std::vector<int32_t> scratch_; // one stream's samples before its transform
    std::deque<std::pair<SoundInstance, SoundInstanceState>> finished_;
    SoundInstance nextInstance_ = 1;
    uint16_t left_ = 65535, right_ = 65535;
    std::vector<int32_t> acc_;
};

} // namespace yx::audio
