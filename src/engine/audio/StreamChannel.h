#pragma once
// The stream sound of one timeline: a queue of decoded sound fed one block per frame, and a
// clock that says which frame the timeline should be at. Blocks arrive only as the timeline
// enters their frames, while the device mixes ahead of what is heard; so at each (re)start
// the sound is held back by the device's lag plus what the format may run behind, and the
// queue never runs dry at the nominal rate. The clock runs on through gaps (a late block
// plays from where the clock stands, its past part dropped), so the picture can be kept
// in step by dropping frames.

#include "engine/audio/SoundDecode.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace yx::audio {

class StreamChannel {
public:
    explicit StreamChannel(const format::SoundStreamHead& head);

    // The block of `frame`; restarts the stream when it does not follow the previous block.
    // Returns an error text when the block was damaged (it then plays as silence).
    // `hold`: output frames the device may hold ahead of what is heard; a (re)start
    // keeps the sound back this much.
    std::string block(int frame, const format::SoundStreamBlock& block, int64_t hold);
    void stop(); // silent until the next block
    void setFrameRate(double framesPerSecond);
    bool playing() const { return playing_; }

    void mixInto(int32_t* acc, size_t frames);
    // The frame the timeline should be at now; nullopt when stopped or when the sound has
    // run out well before the clock (the stream ended).
    std::optional<double> targetFrame(double framesPerSecond, int64_t lag) const;

private:
    StreamDecoder decoder_;
    std::vector<int16_t> queue_; // stereo, from queueHead_ (frames) on
    size_t queueHead_ = 0;
    bool playing_ = false;
    bool sawFirstBlock_ = false;
    int firstBlockFrame_ = 0;
    int startFrame_ = 0;
    int lastFrame_ = 0;
    // Output frames since the start: mixed (gaps included), and queued (the hold-back
    // silence first, then decoded sound; a late block's past part counts as queued).
    uint64_t played_ = 0;
    uint64_t written_ = 0;
    uint64_t hold_ = 0;       // output frames held back at the start
    uint64_t frameShare_ = 0; // output frames per movie frame, rounded up (0: rate unknown)
};

} // namespace yx::audio
