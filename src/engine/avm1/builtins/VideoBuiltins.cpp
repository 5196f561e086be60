// Video.attachVideo(netStream) and the stream side: the FLV's video tags are decoded in
// order at their timestamps on the script timer, into one picture every attached Video shows.
#include "engine/avm1/builtins/VideoBuiltins.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>

#include "engine/avm1/Builtins.h"
#include "engine/avm1/Vm.h"
#include "engine/video/Decoder.h"

namespace yx::avm1 {

namespace {

struct FlvVideoTag {
    double ms = 0;
    int codec = 0;
    size_t offset = 0, size = 0; // of the codec's packet inside the file
};

class StreamVideo : public NativeData {
public:
    std::shared_ptr<video::SharedPicture> shared = std::make_shared<video::SharedPicture>();
    std::unique_ptr<video::Decoder> decoder;
    int codec = -1;
    std::vector<uint8_t> file;
    std::vector<FlvVideoTag> tags;
    size_t next = 0;
    double startMs = 0;
    int timerId = 0; // the pending tick (0: none), so a stream never runs two chains
    bool loggedMissing = false;
};

// The stream's video state, made on first use. Callers check first that the object carries
// no other native state.
StreamVideo& videoOf(Object* ns) {
    if (auto* v = ns->nativeAs<StreamVideo>()) return *v;
    auto made = std::make_unique<StreamVideo>();
    StreamVideo& ref = *made;
    ns->native = std::move(made);
    return ref;
}

// The video tags of an FLV body, in file order.
std::vector<FlvVideoTag> readVideoTags(const std::vector<uint8_t>& f) {
    std::vector<FlvVideoTag> out;
    if (f.size() < 9 || f[0] != 'F' || f[1] != 'L' || f[2] != 'V') return out;
    size_t p = (size_t(f[5]) << 24) | (size_t(f[6]) << 16) | (size_t(f[7]) << 8) | f[8];
    while (p <= f.size() && f.size() - p >= 4 + 11) {
        p += 4; // previous tag size
        const uint8_t type = f[p] & 0x1F;
        const size_t size = (size_t(f[p + 1]) << 16) | (size_t(f[p + 2]) << 8) | f[p + 3];
        const double ms = double((uint32_t(f[p + 7]) << 24) | (uint32_t(f[p + 4]) << 16) |
                                 (uint32_t(f[p + 5]) << 8) | f[p + 6]);
        p += 11;
        if (size > f.size() - p) break;
        if (type == 9 && size >= 1) {
            const int codec = f[p] & 0x0F;
            const int frameType = f[p] >> 4;
            // Skip the one-byte header; VP6 adds a size-adjustment byte, VP6 with alpha an offset.
            size_t skip = 1;
            if (codec == 4) skip = 2;
            if (codec == 5) skip = 4;
            if (frameType != 5 && size > skip) out.push_back({ms, codec, p + skip, size - skip});
        }
        p += size;
    }
    return out;
}

double generationOf(Vm& vm, Object* ns) { return vm.toNumber(vm.get(ns, "__generation")); }

void schedule(Vm& vm, Object* ns, double generation, double delayMs);

Value videoTick(NativeCall& c) {
    Vm& vm = c.vm;
    Object* ns = c.args[0].asObject();
    auto* sv = ns ? ns->nativeAs<StreamVideo>() : nullptr;
    if (!sv) return Value();
    sv->timerId = 0;
    if (generationOf(vm, ns) != vm.toNumber(c.args[1])) return Value();
    const double now = vm.host().timerMs();
    if (vm.toBool(vm.get(ns, "__paused"))) {
        // Paused time does not count.
        sv->startMs += 100;
        schedule(vm, ns, vm.toNumber(c.args[1]), 100);
        return Value();
    }
    const double elapsed = now - sv->startMs;
    bool shown = false;
    while (sv->next < sv->tags.size() && sv->tags[sv->next].ms <= elapsed) {
        const FlvVideoTag& t = sv->tags[sv->next++];
        if (!sv->decoder || sv->codec != t.codec) {
            sv->decoder = video::makeDecoder(t.codec);
            sv->codec = t.codec;
        }
        if (!sv->decoder) {
            if (!sv->loggedMissing) vm.host().logMessage("NetStream: no decoder for video codec " + std::to_string(t.codec));
            sv->loggedMissing = true;
            continue;
        }
        auto status = sv->decoder->decode(std::span<const uint8_t>(sv->file.data() + t.offset, t.size));
        if (!status) vm.host().logMessage("NetStream: " + status.error().message);
        else shown = true;
    }
    if (shown) {
        sv->shared->picture = sv->decoder->picture();
        ++sv->shared->serial;
    }
    if (sv->next < sv->tags.size())
        schedule(vm, ns, vm.toNumber(c.args[1]), std::max(0.0, sv->tags[sv->next].ms - elapsed));
    return Value();
}

void schedule(Vm& vm, Object* ns, double generation, double delayMs) {
    auto* sv = ns->nativeAs<StreamVideo>();
    if (!sv) return;
    // Ids are reused once a timer has gone: only a pending tick of this stream is dropped.
    if (auto it = vm.timers.find(sv->timerId);
        sv->timerId && it != vm.timers.end() && !it->second.args.empty() && it->second.args[0].asObject() == ns)
        vm.timers.erase(it);
    Vm::Timer t;
    t.id = deferredTimerId(vm);
    sv->timerId = t.id;
    t.interval = 0;
    t.due = vm.host().timerMs() + delayMs;
    t.repeat = false;
    t.fn = vm.newNative(videoTick);
    t.args = {Value(ns), Value(generation)};
    vm.timers[t.id] = std::move(t);
}

Value attachVideo(NativeCall& c) {
    Object* self = c.thisObject();
    DisplayObject* d = self ? c.vm.displayOf(self) : nullptr;
    if (!d) return Value();
    Object* ns = c.args.empty() ? nullptr : c.args[0].asObject();
    if (!ns || (ns->native && !ns->nativeAs<StreamVideo>())) {
        d->attachVideo(nullptr);
        return Value();
    }
    d->attachVideo(videoOf(ns).shared);
    return Value();
}

Value clearVideo(NativeCall& c) {
    Object* self = c.thisObject();
    if (DisplayObject* d = self ? c.vm.displayOf(self) : nullptr) d->clearVideo();
    return Value();
}

} // namespace

void installVideo(Vm& vm) {
    Object* cls = vm.get(vm.global, "Video").asObject();
    Object* proto = cls ? vm.get(cls, "prototype").asObject() : nullptr;
    if (!proto) return;
    vm.defineMethod(proto, "attachVideo", attachVideo, 1, Attr::Hidden);
    vm.defineMethod(proto, "clear", clearVideo, 0, Attr::Hidden);
}

void startVideoStream(Vm& vm, Object* ns, const std::vector<uint8_t>& flv, double generation) {
    if (ns->native && !ns->nativeAs<StreamVideo>()) return;
    StreamVideo& sv = videoOf(ns);
    sv.file = flv;
    sv.tags = readVideoTags(sv.file);
    sv.next = 0;
    sv.decoder.reset();
    sv.codec = -1;
    sv.startMs = vm.host().timerMs();
    if (!sv.tags.empty()) schedule(vm, ns, generation, sv.tags.front().ms);
}

void seekVideoStream(Vm& vm, Object* ns, double seconds) {
    auto* sv = ns->nativeAs<StreamVideo>();
    if (!sv || sv->tags.empty() || !std::isfinite(seconds)) return;
    const double ms = std::max(0.0, seconds * 1000);
    // The last keyframe at or before the time; frames from there on decode on the next tick.
    size_t key = 0;
    for (size_t i = 0; i < sv->tags.size() && sv->tags[i].ms <= ms; ++i) {
        const FlvVideoTag& t = sv->tags[i];
        if (video::isKeyframe(t.codec, std::span<const uint8_t>(sv->file.data() + t.offset, t.size))) key = i;
    }
    sv->next = key;
    sv->startMs = vm.host().timerMs() - ms;
    schedule(vm, ns, generationOf(vm, ns), 0);
}

} // namespace yx::avm1
