#pragma once
// What the player asks of the sound output. The player calls it as tags and actions run; the
// audio layer (yx::audio::AudioEngine) decodes, mixes and keeps time. A headless run or a
// movie without sound can use NullAudioBackend. No Qt here.
//
// Stream sound model (one stream per timeline that has a SoundStreamHead):
//  - streamHead() when the head tag is read (first time the timeline's frame 0 runs).
//  - streamBlock() each time the playhead ENTERS a frame that has a block while playing,
//    with that frame's 0-based number. A block whose frame is not the previous block's
//    frame + 1 (goto, loop back to frame 0, play after stop) restarts the stream there.
//  - streamStop() when the timeline stops (stop(), gotoAndStop, StopPlay, end of movie):
//    the stream's sound stops at once. The next streamBlock() starts it again.
//  - streamRemove() when a sprite instance with a stream leaves the stage.
//  - streamFrame() tells which frame the timeline should be at for its stream sound to flow,
//    measured by the sound device's clock, so the player can keep the picture with the
//    sound: when it is ahead of the timeline by more than a frame, run frames without
//    drawing (their tags and blocks still run) until it is not.

#include "engine/format/SoundRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace yx::player {

// Which timeline a stream belongs to: kRootTimeline, or any value unique to one sprite
// instance while it lives (its address, a serial number, ...).
using TimelineKey = std::uint64_t;
inline constexpr TimelineKey kRootTimeline = 0;

// Sounds are named by the character id of their DefineSound (below 0x10000). Sounds loaded
// by scripts (Sound.loadSound) take ids from 0x10000 up, chosen by the caller.
using SoundId = std::uint32_t;
// One playing instance of an event sound; 0 means "none started".
using SoundInstance = std::uint64_t;

// Sound.setVolume / setPan / setTransform, in the script's percent units. Output left =
// (leftToLeft * L + rightToLeft * R) / 100, right likewise, both scaled by volume / 100.
struct SoundTransform {
    double volume = 100;
    double leftToLeft = 100, leftToRight = 0, rightToLeft = 0, rightToRight = 100;
    bool operator==(const SoundTransform&) const = default;
};
// Owner key of `new Sound()` without a target: its transform applies to every sound.
inline constexpr TimelineKey kAllSounds = ~TimelineKey(0);

struct SoundInstanceState {
    double positionMs = 0; // time into the sound; starts again with each loop
    bool playing = false;  // false once finished or stopped
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Forget all sounds and streams (a new movie is loaded). Channel gains are kept.
    virtual void reset() = 0;
    // The movie's frame rate, for converting sound time to frames. Call when the header is in.
    virtual void setFrameRate(double framesPerSecond) = 0;

    // Event sounds. registerSound copies what it needs; decoding may happen later.
    virtual void registerSound(SoundId id, const format::DefineSound& sound) = 0;
    // A whole MP3 file (Sound.loadSound, non-streaming); false if nothing in it decodes.
    virtual bool registerMp3File(SoundId id, const std::vector<std::uint8_t>& file) = 0;
    // StartSound / StartSound2 (the player resolves the class name to an id) and button
    // sounds. Honours the info's sync-stop, no-multiple, in/out points, loops and envelope.
    // Sound.start(offset, loops) is the same call with inPoint = offset * 44100, loopCount.
    // Returns the started instance, or 0 (unknown id, sync-stop, no-multiple, undecodable).
    virtual SoundInstance startSound(SoundId id, const format::SoundInfo& info) = 0;
    // The same, for a sound that belongs to a timeline (started by its frames, its buttons
    // or a Sound object targeting it), so that timeline's transform applies. startSound()
    // gives the sound to the root.
    virtual SoundInstance startSoundFor(TimelineKey owner, SoundId id,
                                        const format::SoundInfo& info) {
        return startSound(id, info);
    }
    virtual void stopSound(SoundId id) = 0; // every playing instance of that sound
    virtual void stopInstance(SoundInstance instance) = 0;
    virtual void stopAll() = 0; // event sounds and streams (StopSounds)
    // Length of a registered sound in milliseconds (nullopt: unknown id or undecodable).
    virtual std::optional<double> soundDurationMs(SoundId id) = 0;
    // Where an instance is; a finished instance keeps reporting its last position for a while
    // (the most recent few hundred are remembered). nullopt: never started or forgotten.
    virtual std::optional<SoundInstanceState> instanceState(SoundInstance instance) const = 0;
    // The transform of a timeline's sounds (event and stream), or of all sounds (kAllSounds);
    // it applies at once to what is playing. A timeline's transform multiplies the global one.
    virtual void setSoundTransform(TimelineKey owner, const SoundTransform& transform) {}

    // Stream sounds, see the model above.
    virtual void streamHead(TimelineKey timeline, const format::SoundStreamHead& head) = 0;
    virtual void streamBlock(TimelineKey timeline, int frame,
                             const format::SoundStreamBlock& block) = 0;
    virtual void streamStop(TimelineKey timeline) = 0;
    virtual void streamRemove(TimelineKey timeline) = 0;
    // The frame (0-based, fractional) that timeline should be at now by its stream sound;
    // nullopt when no stream sound is playing there, so the frame clock rules.
    virtual std::optional<double> streamFrame(TimelineKey timeline) const = 0;

    // ---- media streams (NetStream sound) ----
    // A stream's sound comes as FLV audio tags (header byte, then the codec's data), each
    // with its time in ms on the stream's clock, given somewhat ahead of that time.
    // mediaStart: the stream plays from `streamMs` now (first play, resume, seek); what was
    // queued is dropped. mediaStop: silence (pause, close, end); mediaRemove: forget it.
    virtual void mediaStart(std::uint64_t stream, double streamMs) {}
    virtual void mediaAudio(std::uint64_t stream, double ms, std::span<const std::uint8_t> tag) {}
    virtual void mediaStop(std::uint64_t stream) {}
    virtual void mediaRemove(std::uint64_t stream) {}
};

// Silence: accepts everything, plays nothing, never drives the timeline.
class NullAudioBackend final : public AudioBackend {
public:
    void reset() override {}
    void setFrameRate(double) override {}
    void registerSound(SoundId, const format::DefineSound&) override {}
    bool registerMp3File(SoundId, const std::vector<std::uint8_t>&) override { return false; }
    SoundInstance startSound(SoundId, const format::SoundInfo&) override { return 0; }
    void stopSound(SoundId) override {}
    void stopInstance(SoundInstance) override {}
    void stopAll() override {}
    std::optional<double> soundDurationMs(SoundId) override { return std::nullopt; }
    std::optional<SoundInstanceState> instanceState(SoundInstance) const override {
        return std::nullopt;
    }
    void streamHead(TimelineKey, const format::SoundStreamHead&) override {}
    void streamBlock(TimelineKey, int, const format::SoundStreamBlock&) override {}
    void streamStop(TimelineKey) override {}
    void streamRemove(TimelineKey) override {}
    std::optional<double> streamFrame(TimelineKey) const override { return std::nullopt; }
};

} // namespace yx::player
