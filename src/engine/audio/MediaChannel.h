#pragma once
// The sound of a media stream a script plays (NetStream): FLV audio tags, each with its time
// on the stream's clock, decoded into a queue the mixer drains. A tag is placed by its time
// when the stream (re)starts and after a gap; otherwise packets follow each other, so the
// rounding of the tags' millisecond stamps never makes clicks. The player feeds tags ahead
// of the clock; what arrives after its time has been played loses its past part.

#include "engine/audio/Decoders.h"
#include "engine/audio/LibraryAudio.h"
#include "engine/audio/Resampler.h"
#include "engine/format/Flv.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace yx::audio {

class MediaChannel {
public:
    // Plays from `streamMs` on the stream's clock: the first output frame mixed is that time.
    // What was queued is dropped.
    void start(double streamMs);
    void stop(); // silent until the next start
    bool playing() const { return playing_; }

    // One audio tag's data, its header byte first. Returns an error text when the tag could
    // not be played (damaged, or a codec without a decoder here, said once per stream); the
    // stream goes on with the next tag.
    std::string packet(double ms, std::span<const uint8_t> tag);

    void mixInto(int32_t* acc, size_t frames);
    // Output frames mixed since the start, and queued since the start (silence included).
    uint64_t playedFrames() const { return played_; }
    uint64_t writtenFrames() const { return written_; }

private:
    std::string decode(const format::FlvAudioHeader& h, std::span<const uint8_t> data,
                       std::vector<int16_t>& out);
    std::string decodeLibrary(const format::FlvAudioHeader& h, std::span<const uint8_t> data,
                              std::vector<int16_t>& out);
    void append(const std::vector<int16_t>& stereo, uint64_t at);

    double originMs_ = 0;
    bool playing_ = false;
    bool placed_ = false; // the first tag after the start has been placed by its time
    std::optional<format::FlvAudioHeader> format_;
    std::unique_ptr<Mp3Decoder> mp3_;
    std::unique_ptr<LibraryAudioDecoder> codec_; // Nellymoser, Speex, AAC
    std::optional<Resampler> resampler_;
    std::vector<int16_t> queue_; // stereo, from queueHead_ (frames) on
    size_t queueHead_ = 0;
    uint64_t played_ = 0;
    uint64_t written_ = 0;
    bool toldUnsupported_ = false;
};

} // namespace yx::audio
