// The stream side of NetStream playback. One tick chain per stream runs on the script timer:
// each tick decodes the video tags whose time has come and hands the sound the audio tags
// due within the next second, so the output never waits for a tick.
#include "engine/avm1/builtins/MediaStream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <string>

#include "engine/avm1/Builtins.h"
#include "engine/avm1/Vm.h"
#include "engine/format/Flv.h"
#include "engine/video/Decoder.h"

namespace yx::avm1 {

namespace {

// How far ahead of the clock audio tags are handed over, and how much is handed at once.
constexpr double kAudioAheadMs = 1000;
constexpr double kAudioBatchMs = 250;

struct VideoTag {
    double ms = 0;
    int codec = 0;
    bool keyframe = false;
    bool config = false;         // an H.264 configuration record, which later frames need
    size_t offset = 0, size = 0; // of the codec's packet (after the tag's header byte)
};

uint64_t nextMediaKey() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

class MediaStream : public NativeData {
public:
    std::shared_ptr<video::SharedPicture> shared = std::make_shared<video::SharedPicture>();
    std::unique_ptr<video::Decoder> decoder;
    int codec = -1;
    std::vector<uint8_t> file;
    size_t fileBytes = 0; // as loaded
    std::vector<VideoTag> video;
    std::vector<format::FlvTag> audio;
    size_t next = 0, nextAudio = 0;
    double startMs = 0;   // host time of stream time 0 (moved on by pauses and seeks)
    double pausedAt = -1; // host time the clock was held at (-1: running)
    bool started = false;
    uint64_t key = nextMediaKey(); // names the stream's sound to the output
    int timerId = 0; // the pending tick (0: none), so a stream never runs two chains
    bool loggedMissing = false;
    bool loggedDecodeError = false;
    bool drained = false; // the decoder has given out its last pictures // a bad frame is said once; the last good picture stays
    int deblocking = 0;

    double clock(double now) const { return (pausedAt >= 0 ? pausedAt : now) - startMs; }
};

// The stream's state, made on first use. Callers check first that the object carries no
// other native state.
MediaStream& streamOf(Object* ns) {
    if (auto* v = ns->nativeAs<MediaStream>()) return *v;
    auto made = std::make_unique<MediaStream>();
    MediaStream& ref = *made;
    ns->native = std::move(made);
    return ref;
}

// Splits the file's tags into video packets and audio tags.
void demux(Vm& vm, MediaStream& s) {
    s.video.clear();
    s.audio.clear();
    const format::FlvTags read = format::readFlvTags(s.file);
    if (!read.error.empty()) vm.host().logMessage("NetStream: " + read.error);
    for (const format::FlvTag& t : read.tags) {
        if (t.type == 8 && t.size > 0) {
            s.audio.push_back(t);
        } else if (t.type == 9 && t.size >= 1) {
            const uint8_t first = s.file[t.offset];
            const int codec = first & 0x0F;
            const int frameType = first >> 4;
            // Frame type 5 carries player commands, no picture. The decoders take what follows
            // the header byte in FLV's own layout.
            if (frameType == 5 || t.size < 2) continue;
            VideoTag v{double(t.ms), codec, frameType == 1, false, t.offset + 1, t.size - 1};
            v.config = codec == int(video::Codec::H264) && s.file[v.offset] == 0;
            s.video.push_back(v);
        }
    }
}

double generationOf(Vm& vm, Object* ns) { return vm.toNumber(vm.get(ns, "__generation")); }

void schedule(Vm& vm, Object* ns, double generation, double delayMs);

// The audio tag playing at stream time `ms` (the first one when none has begun).
size_t audioAt(const MediaStream& s, double ms) {
    size_t i = 0;
    while (i + 1 < s.audio.size() && s.audio[i + 1].ms <= ms) ++i;
    return i;
}

// Hands the sound the audio tags due within the look-ahead.
void feedAudio(Vm& vm, MediaStream& s, double elapsed) {
    while (s.nextAudio < s.audio.size() && s.audio[s.nextAudio].ms <= elapsed + kAudioAheadMs) {
        const format::FlvTag& t = s.audio[s.nextAudio++];
        vm.host().mediaAudio(s.key, t.ms, std::span<const uint8_t>(s.file.data() + t.offset, t.size));
    }
}

// The sound plays on from the clock's present time, its first tags handed over at once (the
// output mixes on before the next tick).
void restartAudio(Vm& vm, MediaStream& s, double now) {
    if (s.audio.empty()) return;
    const double t = s.clock(now);
    vm.host().mediaStart(s.key, t);
    s.nextAudio = audioAt(s, t);
    // AAC sound needs its configuration record, which may lie before the starting tag.
    for (size_t i = s.nextAudio; i-- > 0;) {
        const format::FlvTag& c = s.audio[i];
        if (c.size >= 2 && (s.file[c.offset] >> 4) == 10 && s.file[c.offset + 1] == 0) {
            vm.host().mediaAudio(s.key, c.ms, std::span<const uint8_t>(s.file.data() + c.offset, c.size));
            break;
        }
    }
    feedAudio(vm, s, t);
}

Value mediaTick(NativeCall& c) {
    Vm& vm = c.vm;
    Object* ns = c.args[0].asObject();
    auto* s = ns ? ns->nativeAs<MediaStream>() : nullptr;
    if (!s) return Value();
    s->timerId = 0;
    if (generationOf(vm, ns) != vm.toNumber(c.args[1])) return Value();
    const double now = vm.host().timerMs();
    const double elapsed = s->clock(now);
    const bool paused = s->pausedAt >= 0;

    if (!paused) feedAudio(vm, *s, elapsed);
    bool shown = false;
    while (s->next < s->video.size() && s->video[s->next].ms <= elapsed) {
        const VideoTag& t = s->video[s->next++];
        if (!s->decoder || s->codec != t.codec) {
            s->decoder = video::makeDecoder(t.codec, video::Layout::Flv);
            s->codec = t.codec;
            if (s->decoder) {
                s->decoder->setDeblocking(s->deblocking);
                // A seek may start a new H.264 decoder past its configuration record.
                if (!t.config)
                    for (size_t i = s->next - 1; i-- > 0;)
                        if (s->video[i].config && s->video[i].codec == t.codec) {
                            (void)s->decoder->decode(std::span<const uint8_t>(s->file.data() + s->video[i].offset,
                                                                              s->video[i].size));
                            break;
                        }
            }
        }
        if (!s->decoder) {
            if (!s->loggedMissing) vm.host().logMessage("NetStream: no decoder for video codec " + std::to_string(t.codec));
            s->loggedMissing = true;
            continue;
        }
        const uint64_t before = s->decoder->serial();
        auto status = s->decoder->decode(std::span<const uint8_t>(s->file.data() + t.offset, t.size));
        if (!status && !s->loggedDecodeError) {
            s->loggedDecodeError = true;
            vm.host().logMessage("NetStream: " + status.error().message +
                                 " (the last good picture stays; further bad frames are not reported)");
        }
        if (s->decoder->serial() != before) shown = true;
    }
    // Pictures a decoder holds back for reordering come out once the last frame is in.
    if (s->decoder && s->next == s->video.size() && !s->drained) {
        s->drained = true;
        const uint64_t before = s->decoder->serial();
        (void)s->decoder->finish();
        if (s->decoder->serial() != before) shown = true;
    }
    if (shown) {
        s->shared->picture = s->decoder->picture();
        ++s->shared->serial;
    }
    if (paused) return Value(); // resuming schedules the next tick
    double due = -1;
    if (s->next < s->video.size()) due = s->video[s->next].ms - elapsed;
    if (s->nextAudio < s->audio.size()) {
        const double audioDue = s->audio[s->nextAudio].ms - elapsed - (kAudioAheadMs - kAudioBatchMs);
        due = due < 0 ? audioDue : std::min(due, audioDue);
    }
    if (s->next < s->video.size() || s->nextAudio < s->audio.size())
        schedule(vm, ns, vm.toNumber(c.args[1]), std::max(0.0, due));
    return Value();
}

void schedule(Vm& vm, Object* ns, double generation, double delayMs) {
    auto* s = ns->nativeAs<MediaStream>();
    if (!s) return;
    // Ids are reused once a timer has gone: only a pending tick of this stream is dropped.
    if (auto it = vm.timers.find(s->timerId);
        s->timerId && it != vm.timers.end() && !it->second.args.empty() && it->second.args[0].asObject() == ns)
        vm.timers.erase(it);
    Vm::Timer t;
    t.id = deferredTimerId(vm);
    s->timerId = t.id;
    t.interval = 0;
    t.due = vm.host().timerMs() + delayMs;
    t.repeat = false;
    t.fn = vm.newNative(mediaTick);
    t.args = {Value(ns), Value(generation)};
    vm.timers[t.id] = std::move(t);
}

} // namespace

std::shared_ptr<video::SharedPicture> mediaStreamPicture(Object* ns) {
    if (!ns || (ns->native && !ns->nativeAs<MediaStream>())) return nullptr;
    return streamOf(ns).shared;
}

void startMediaStream(Vm& vm, Object* ns, const std::vector<uint8_t>& flv, double generation,
                      size_t fileBytes) {
    if (ns->native && !ns->nativeAs<MediaStream>()) return;
    MediaStream& s = streamOf(ns);
    vm.host().mediaStop(s.key);
    s.file = flv;
    s.fileBytes = fileBytes;
    demux(vm, s);
    s.next = s.nextAudio = 0;
    s.drained = false;
    s.decoder.reset();
    s.codec = -1;
    s.loggedDecodeError = false;
    const double now = vm.host().timerMs();
    s.startMs = now;
    s.started = true;
    // pause() may come before the stream has started.
    s.pausedAt = vm.toBool(vm.get(ns, "__paused")) ? now : -1;
    if (s.pausedAt < 0) restartAudio(vm, s, now);
    if (!s.video.empty() || !s.audio.empty()) schedule(vm, ns, generation, 0);
}

void seekMediaStream(Vm& vm, Object* ns, double seconds) {
    auto* s = ns->nativeAs<MediaStream>();
    if (!s || !s->started || !std::isfinite(seconds)) return;
    const double ms = std::max(0.0, seconds * 1000);
    const double now = vm.host().timerMs();
    // The last keyframe at or before the time; frames from there on decode on the next tick.
    size_t key = 0;
    for (size_t i = 0; i < s->video.size() && s->video[i].ms <= ms; ++i)
        if (s->video[i].keyframe && !s->video[i].config) key = i;
    s->next = key;
    s->drained = false;
    s->startMs = (s->pausedAt >= 0 ? s->pausedAt : now) - ms;
    if (s->pausedAt < 0) restartAudio(vm, *s, now);
    else vm.host().mediaStop(s->key);
    schedule(vm, ns, generationOf(vm, ns), 0);
}

void pauseMediaStream(Vm& vm, Object* ns, bool paused) {
    auto* s = ns->nativeAs<MediaStream>();
    if (!s || !s->started || paused == (s->pausedAt >= 0)) return;
    const double now = vm.host().timerMs();
    if (paused) {
        s->pausedAt = now;
        vm.host().mediaStop(s->key);
        return;
    }
    s->startMs += now - s->pausedAt;
    s->pausedAt = -1;
    restartAudio(vm, *s, now);
    schedule(vm, ns, generationOf(vm, ns), 0);
}

void closeMediaStream(Vm& vm, Object* ns) {
    auto* s = ns->nativeAs<MediaStream>();
    if (!s) return;
    vm.host().mediaStop(s->key);
    s->started = false;
    s->decoder.reset(); // its memory goes now, not when the object is collected
    s->codec = -1;
}

void setMediaStreamDeblocking(Object* ns, int mode) {
    auto* s = ns ? ns->nativeAs<MediaStream>() : nullptr;
    if (!s) return;
    s->deblocking = mode;
    if (s->decoder) s->decoder->setDeblocking(mode);
}

double mediaStreamTime(Vm& vm, Object* ns) {
    auto* s = ns ? ns->nativeAs<MediaStream>() : nullptr;
    if (!s || !s->started) return 0;
    double t = std::max(0.0, s->clock(vm.host().timerMs()) / 1000);
    const double duration = vm.toNumber(vm.get(ns, "__duration"));
    if (std::isfinite(duration) && duration > 0) t = std::min(t, duration);
    return t;
}

double mediaStreamBytes(Object* ns) {
    auto* s = ns ? ns->nativeAs<MediaStream>() : nullptr;
    return s ? double(s->fileBytes) : 0;
}

} // namespace yx::avm1
