#include "engine/audio/StreamChannel.h"

#include <algorithm>
#include <cmath>

namespace yx::audio {
namespace {
// Bound on sound queued ahead of the clock (a timeline running far ahead of its sound).
constexpr size_t kMaxQueuedFrames = size_t(kOutputRate) * 30;
// A stream whose sound ran out this long ago no longer drives the picture.
constexpr uint64_t kEndedAfterFrames = uint64_t(kOutputRate);
} // namespace

StreamChannel::StreamChannel(const format::SoundStreamHead& head) : decoder_(head) {}

void StreamChannel::setFrameRate(double fps) {
    frameShare_ = fps > 0 ? uint64_t(std::ceil(kOutputRate / fps)) : 0;
}

std::string StreamChannel::block(int frame, const format::SoundStreamBlock& b, int64_t deviceHold) {
    if (!sawFirstBlock_) {
        sawFirstBlock_ = true;
        firstBlockFrame_ = frame;
    }
    if (!playing_ || frame != lastFrame_ + 1) {
        decoder_.restart(frame <= firstBlockFrame_);
        queue_.clear();
        queueHead_ = 0;
        played_ = written_ = 0;
        startFrame_ = frame;
        playing_ = true;
        hold_ = decoder_.catchUpFrames() + uint64_t(std::max<int64_t>(deviceHold, 0));
        queue_.assign(size_t(hold_) * 2, 0);
        written_ = hold_;
    }
    lastFrame_ = frame;

    std::vector<int16_t> pcm;
    std::string error = decoder_.decode(b, pcm);
    size_t frames = pcm.size() / 2;
    size_t from = 0;
    if (written_ < played_) { // this part's time has passed already
        from = size_t(std::min<uint64_t>(played_ - written_, frames));
        written_ += from;
    }
    if (queueHead_ > 0 && queueHead_ * 2 >= queue_.size() / 2) {
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(queueHead_ * 2));
        queueHead_ = 0;
    }
    queue_.insert(queue_.end(), pcm.begin() + std::ptrdiff_t(from * 2), pcm.end());
    written_ += frames - from;
    // Sound beyond the hold-back and this frame's share is surplus (ADPCM pad bits that
    // decode as samples, a device slower than the frame clock): drop the oldest so the
    // sound does not drift behind the picture. The device's lag is allowed as slack, as
    // its pulls come in bursts.
    const size_t queued = queue_.size() / 2 - queueHead_;
    const uint64_t deviceSlack = hold_ - decoder_.catchUpFrames();
    const uint64_t limit = hold_ + frameShare_ + frameShare_ / 4 + deviceSlack;
    if (frameShare_ > 0 && queued > std::min<uint64_t>(limit, kMaxQueuedFrames)) {
        const size_t drop = queued - size_t(hold_ + frameShare_);
        queueHead_ += drop;
        written_ -= drop;
    }
    return error;
}

void StreamChannel::stop() {
    playing_ = false;
    queue_.clear();
    queueHead_ = 0;
}

void StreamChannel::mixInto(int32_t* acc, size_t frames) {
    if (!playing_) return;
    queueHead_ += mixQueued(queue_, queueHead_, acc, frames);
    played_ += frames;
}

std::optional<double> StreamChannel::targetFrame(double fps, int64_t lag) const {
    if (!playing_ || fps <= 0) return std::nullopt;
    if (played_ > written_ + kEndedAfterFrames) return std::nullopt;
    // What the device has played since the start is the time since the start.
    const int64_t elapsed = std::max<int64_t>(0, int64_t(played_) - std::max<int64_t>(lag, 0));
    return startFrame_ + double(elapsed) * fps / kOutputRate;
}

} // namespace yx::audio
