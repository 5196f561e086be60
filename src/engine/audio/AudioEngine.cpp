/*
 * Implements the player's audio backend as one mutex-guarded wrapper around a Mixer. Every public
 * method takes mutex_ before it touches the mixer, the sound table or the timing fields, so
 * render() on an output thread never interleaves with player calls. DefineSound records are stored
 * raw and decoded through clipFor on first start or duration query, while MP3 files are decoded as
 * they are registered. Stream and media calls forward to channels the mixer keeps per timeline or
 * per stream, and decode errors go to log().
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/SoundDecode.h"

#include <algorithm>
#include <cstdio>

namespace yx::audio {

AudioEngine::AudioEngine()
    : log_([](const std::string& line) { std::fprintf(stderr, "audio: %s\n", line.c_str()); }) {}

AudioEngine::~AudioEngine() = default;

void AudioEngine::log(const std::string& line) {
    // An empty function set through setLog drops lines. Callers hold mutex_, which is not
    // recursive, so the callback must not call back into the engine.
    if (log_) log_(line);
}

void AudioEngine::render(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    // The lock is held for the whole mix, so player calls wait until this block is mixed.
    mixer_.render(out, frames);
}

void AudioEngine::setChannelGains(uint16_t left, uint16_t right) {
    std::lock_guard lock(mutex_);
    mixer_.setChannelGains(left, right);
}

void AudioEngine::setWaveOutVolume(uint32_t value) {
    std::lock_guard lock(mutex_);
    mixer_.setWaveOutVolume(value);
}

void AudioEngine::setOutputLag(int64_t frames) {
    std::lock_guard lock(mutex_);
    lag_ = frames;
}

void AudioEngine::setOutputBuffer(int64_t frames) {
    std::lock_guard lock(mutex_);
    buffer_ = frames;
}

void AudioEngine::setLog(LogFn log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

void AudioEngine::reset() {
    std::lock_guard lock(mutex_);
    mixer_.clear();
    // After this, an id must be registered again before it can start.
    sounds_.clear();
}

void AudioEngine::setFrameRate(double fps) {
    std::lock_guard lock(mutex_);
    // A non-positive rate keeps the previous one (12 at first), but the mixer is still told the
    // current rate.
    if (fps > 0) fps_ = fps;
    mixer_.setStreamFrameRate(fps_);
}

void AudioEngine::registerSound(SoundId id, const format::DefineSound& sound) {
    std::lock_guard lock(mutex_);
    // Re-registering an id replaces its entry and drops any decoded clip; decoding waits for
    // clipFor.
    sounds_[id] = Sound{sound, nullptr, false};
}

bool AudioEngine::registerMp3File(SoundId id, const std::vector<uint8_t>& file) {
    std::lock_guard lock(mutex_);
    DecodedSound d = decodeMp3File(file);
    if (!d.error.empty()) log("MP3 file for sound " + std::to_string(id) + ": " + d.error);
    const bool any = d.clip->frames() > 0;
    // Stored with decoded already true, so clipFor never runs the DefineSound decoder on an MP3
    // file's empty record.
    sounds_[id] = Sound{{}, std::move(d.clip), true};
    return any;
}

// Callers hold mutex_. A failed decode still sets decoded, so a bad sound is logged only once, and
// the raw data is released after the first decode.
const Clip* AudioEngine::clipFor(SoundId id) {
    auto it = sounds_.find(id);
    if (it == sounds_.end()) return nullptr;
    Sound& s = it->second;
    if (!s.decoded) {
        DecodedSound d = decodeDefineSound(s.record);
        if (!d.error.empty()) log("sound " + std::to_string(id) + ": " + d.error);
        s.clip = std::move(d.clip);
        s.decoded = true;
        s.record.data = {};
    }
    return s.clip.get();
}

SoundInstance AudioEngine::startSound(SoundId id, const format::SoundInfo& info) {
    // Attributed to the root timeline, so the root's sound transform applies.
    return startSoundFor(player::kRootTimeline, id, info);
}

void AudioEngine::setSoundTransform(TimelineKey owner, const player::SoundTransform& transform) {
    std::lock_guard lock(mutex_);
    mixer_.setTransform(owner, transform);
}

SoundInstance AudioEngine::startSoundFor(TimelineKey owner, SoundId id,
                                         const format::SoundInfo& info) {
    std::lock_guard lock(mutex_);
    // A stop-sync start stops every instance of the id and returns 0 (no instance), even for an
    // unregistered id.
    if (info.syncStop) {
        mixer_.stopSound(id);
        return 0;
    }
    if (!clipFor(id)) return 0;
    // With syncNoMultiple, an id that is already playing does not start again.
    if (info.syncNoMultiple && mixer_.isPlaying(id)) return 0;
    // The entry exists because clipFor just found it. The mixer gets the shared clip, so the clip
    // outlives a later reset or re-registration.
    return mixer_.play(id, sounds_[id].clip, info, owner);
}

void AudioEngine::stopSound(SoundId id) {
    std::lock_guard lock(mutex_);
    mixer_.stopSound(id);
}

void AudioEngine::stopInstance(SoundInstance instance) {
    std::lock_guard lock(mutex_);
    mixer_.stopInstance(instance);
}

void AudioEngine::stopAll() {
    std::lock_guard lock(mutex_);
    mixer_.stopEvents();
    mixer_.stopStreams();
}

std::optional<double> AudioEngine::soundDurationMs(SoundId id) {
    std::lock_guard lock(mutex_);
    const Clip* clip = clipFor(id);
    if (!clip) return std::nullopt;
    // Frames at the output rate: for example, 22050 frames at 44100 Hz give 500 ms.
    return double(clip->frames()) * 1000.0 / kOutputRate;
}

std::optional<SoundInstanceState> AudioEngine::instanceState(SoundInstance instance) const {
    std::lock_guard lock(mutex_);
    return mixer_.instanceState(instance);
}

void AudioEngine::streamHead(TimelineKey timeline, const format::SoundStreamHead& head) {
    std::lock_guard lock(mutex_);
    // The stream is given the current frame rate because its blocks are timed in movie frames.
    mixer_.setStream(timeline, head).setFrameRate(fps_);
}

void AudioEngine::streamBlock(TimelineKey timeline, int frame,
                              const format::SoundStreamBlock& block) {
    std::lock_guard lock(mutex_);
    StreamChannel* s = mixer_.stream(timeline);
    if (!s) return; // a block without a head: nothing says how to decode it
    // Blocks are held back by the larger of lag and buffer: with a lag of 2048 and a buffer of
    // 4096, that is 4096 frames.
    const std::string error = s->block(frame, block, std::max(lag_, buffer_));
    if (!error.empty())
        log("stream block of frame " + std::to_string(frame) + " dropped: " + error);
}

void AudioEngine::streamStop(TimelineKey timeline) {
    std::lock_guard lock(mutex_);
    if (StreamChannel* s = mixer_.stream(timeline)) s->stop();
}

void AudioEngine::streamRemove(TimelineKey timeline) {
    std::lock_guard lock(mutex_);
    mixer_.removeStream(timeline);
}

std::optional<double> AudioEngine::streamFrame(TimelineKey timeline) const {
    std::lock_guard lock(mutex_);
    const StreamChannel* s = mixer_.stream(timeline);
    // The lag is passed so that the reported frame matches what is audible rather than what is
    // mixed.
    return s ? s->targetFrame(fps_, lag_) : std::nullopt;
}

void AudioEngine::mediaStart(uint64_t stream, double streamMs) {
    std::lock_guard lock(mutex_);
    mixer_.media(stream).start(streamMs);
}

void AudioEngine::mediaAudio(uint64_t stream, double ms, std::span<const uint8_t> tag) {
    std::lock_guard lock(mutex_);
    const std::string error = mixer_.media(stream).packet(ms, tag);
    // The time is truncated to whole milliseconds in the log text.
    if (!error.empty()) log("media stream audio at " + std::to_string(int64_t(ms)) + " ms: " + error);
}

void AudioEngine::mediaStop(uint64_t stream) {
    std::lock_guard lock(mutex_);
    mixer_.media(stream).stop();
}

void AudioEngine::mediaRemove(uint64_t stream) {
    std::lock_guard lock(mutex_);
    mixer_.removeMedia(stream);
}

} // namespace yx::audio
