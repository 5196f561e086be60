#pragma once
// The stream sound of one timeline: a queue of decoded sound fed one block per frame, and a
// clock that says which frame is being heard. The clock runs on through gaps (a late block
// plays from where the clock stands, its past part dropped), so the picture can be kept
// in step by dropping frames.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/SoundDecode.h"

namespace yx::audio {

class StreamChannel {
public:
    explicit StreamChannel(const format::SoundStreamHead& head);

    // The block of `frame`; restarts the stream when it does not follow the previous block.
    // Returns an error text when the block was damaged (it then plays as silence).
    std::string block(int frame, const format::SoundStreamBlock& block);
    void stop(); // silent until the next block
    bool playing() const { return playing_; }

    void mixInto(int32_t* acc, size_t frames);
    // Frame being heard, `lag` output frames behind what was mixed; nullopt when stopped or
    // when the sound has run out well before the clock (the stream ended).
    std::optional<double> heardFrame(double framesPerSecond, int64_t lag) const;

private:
    StreamDecoder decoder_;
    std::vector<int16_t> queue_; // stereo, from queueHead_ (frames) on
    size_t queueHead_ = 0;
    bool playing_ = false;
    bool sawFirstBlock_ = false;
    int firstBlockFrame_ = 0;
    int startFrame_ = 0;
    int lastFrame_ = 0;
    uint64_t played_ = 0;  // output frames since the start, gaps included
    uint64_t written_ = 0; // output frames decoded since the start (or skipped as past)
};

} // namespace yx::audio
