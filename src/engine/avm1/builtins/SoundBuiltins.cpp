// The Sound class. A Sound object controls the sounds of the clip it was made for, which it
// finds again by target path on every call (a removed or renamed clip answers nothing; a new
// clip at that path starts with a fresh transform), or every sound when made without one.
// Playing goes through the host's audio; loadSound reads the file on a later frame.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/Id3.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace yx::avm1 {

namespace {

struct SoundData : NativeData {
    enum class Owner : uint8_t { Global, Path };
    Owner owner = Owner::Global;
    std::string path;     // the target the object was made for
    Object* base = nullptr; // timeline a relative path was given on (unused for absolute)
    int64_t soundId = -1; // attached or loaded sound
    bool loading = false;
    bool streaming = false;
    std::string pendingUrl;
    size_t bytesTotal = 0;
    bool hasBytes = false;
    uint64_t instance = 0;
    double lastPositionMs = 0;
    bool listed = false; // in Vm::playingSounds
    // A start() asked for while the sound was still loading.
    bool startPending = false;
    double pendingOffset = 0;
    int pendingLoops = 1;
    // duration / position assigned before any sound was loaded.
    bool durationAssigned = false, positionAssigned = false;
    Value durationValue, positionValue;
    Object* id3 = nullptr;
    void trace(Tracer& t) override {
        t.mark(base);
        t.mark(id3);
        t.mark(durationValue);
        t.mark(positionValue);
    }
};

SoundData* dataOf(NativeCall& c) {
    Object* o = c.thisObject();
    return o ? o->nativeAs<SoundData>() : nullptr;
}

// Numbers the way the player's integer conversion gives them: out of range and NaN become
// the lowest integer.
int32_t toIntIndefinite(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

int32_t intArg(NativeCall& c, size_t i) {
    if (c.args.size() <= i) return 0;
    return toIntIndefinite(c.vm.toNumber(c.args[i]));
}

// The clip a Sound object controls now. Returns false when its target is gone; `out` is
// nullptr for a Sound that controls every sound.
bool resolveOwner(Vm& vm, SoundData& d, DisplayObject*& out) {
    out = nullptr;
    if (d.owner == SoundData::Owner::Global) return true;
    Object* start = vm.frame() ? vm.frame()->target : nullptr;
    if (!start) start = vm.objectFor(vm.host().level(0));
    if (!start) return false;
    Object* o = vm.resolveTargetFrom(d.path, start, false);
    DisplayObject* disp = o ? vm.displayOf(o) : nullptr;
    if (!disp || disp->kind() != DisplayKind::MovieClip) return false;
    out = disp;
    return true;
}

ScriptSoundTransform& transformOf(Vm& vm, DisplayObject* owner) {
    return owner ? owner->soundTransform : vm.host().globalSoundTransform;
}

void stopListening(Vm& vm, Object* o, SoundData& d) {
    if (!d.listed) return;
    auto& list = vm.playingSounds;
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
    vm.removeRoot(o);
    d.listed = false;
}

void listen(Vm& vm, Object* o, SoundData& d) {
    if (d.listed) return;
    vm.playingSounds.push_back(o);
    vm.addRoot(o);
    d.listed = true;
}

// ---- constructor ----
Value soundCtor(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !c.construct) return Value();
    auto data = std::make_unique<SoundData>();
    const Value& target = c.args[0];
    if (!target.isNullish()) {
        Object* t = target.asObject();
        if (t && c.vm.displayOf(t)) {
            data->owner = SoundData::Owner::Path;
            data->path = c.vm.targetPath(t, false);
        } else {
            // Anything else names its target by its string form (which may run script).
            data->path = c.vm.toString(target);
            data->owner = SoundData::Owner::Path;
        }
    }
    o->native = std::move(data);
    return Value();
}

// ---- transform ----
Value getVolume(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d || !resolveOwner(c.vm, *d, owner)) return Value();
    return static_cast<double>(transformOf(c.vm, owner).volume);
}

Value setVolume(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d) return Value();
    int32_t v = intArg(c, 0);
    if (!resolveOwner(c.vm, *d, owner)) return Value();
    ScriptSoundTransform& t = transformOf(c.vm, owner);
    t.volume = v;
    c.vm.host().applySoundTransform(owner, t);
    return Value();
}

int32_t panOf(const ScriptSoundTransform& t) {
    if (t.ll != 100) return wrap32(100 - std::llabs(static_cast<int64_t>(t.ll)));
    return wrap32(std::llabs(static_cast<int64_t>(t.rr)) - 100);
}

Value getPan(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d || !resolveOwner(c.vm, *d, owner)) return Value();
    return static_cast<double>(panOf(transformOf(c.vm, owner)));
}

Value setPan(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d) return Value();
    const int64_t p = intArg(c, 0);
    if (!resolveOwner(c.vm, *d, owner)) return Value();
    ScriptSoundTransform& t = transformOf(c.vm, owner);
    if (p >= 0) {
        t.ll = wrap32(100 - p);
        t.rr = 100;
    } else {
        t.ll = 100;
        t.rr = wrap32(100 + p);
    }
    t.lr = t.rl = 0;
    c.vm.host().applySoundTransform(owner, t);
    return Value();
}

Value getTransform(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d || !resolveOwner(c.vm, *d, owner)) return Value();
    const ScriptSoundTransform& t = transformOf(c.vm, owner);
    Object* r = c.vm.newObject();
    r->defineOwn("ll", static_cast<double>(t.ll));
    r->defineOwn("lr", static_cast<double>(t.lr));
    r->defineOwn("rr", static_cast<double>(t.rr));
    r->defineOwn("rl", static_cast<double>(t.rl));
    return r;
}

Value setTransform(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    Object* src = c.args[0].asObject();
    if (!d || !src || !resolveOwner(c.vm, *d, owner)) return Value();
    ScriptSoundTransform& t = transformOf(c.vm, owner);
    // Only the object's own members count; missing ones keep their value.
    const struct {
        const char* name;
        int32_t ScriptSoundTransform::*field;
    } fields[] = {{"ll", &ScriptSoundTransform::ll},
                  {"lr", &ScriptSoundTransform::lr},
                  {"rr", &ScriptSoundTransform::rr},
                  {"rl", &ScriptSoundTransform::rl}};
    for (auto& f : fields)
        if (c.vm.hasOwnProperty(src, f.name)) t.*f.field = c.vm.toInt32(c.vm.get(src, f.name));
    c.vm.host().applySoundTransform(owner, t);
    return Value();
}

// ---- the sound itself ----
double durationOf(Vm& vm, SoundData& d) {
    if (d.loading) return 0;
    double ms = vm.host().soundDurationMs(static_cast<uint32_t>(d.soundId));
    return ms < 0 ? 0 : std::round(ms);
}

double positionOf(Vm& vm, SoundData& d) {
    if (d.instance) {
        double pos = 0;
        bool playing = false;
        if (vm.host().soundInstanceState(d.instance, pos, playing)) d.lastPositionMs = pos;
    }
    return std::round(d.lastPositionMs);
}

Value getDuration(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d || !resolveOwner(c.vm, *d, owner) || d->soundId < 0) return Value();
    return durationOf(c.vm, *d);
}

Value getPosition(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d || !resolveOwner(c.vm, *d, owner) || d->soundId < 0) return Value();
    return positionOf(c.vm, *d);
}

// duration and position read like the getters. Assigned before any sound came, both together,
// they turn into plain members of the object.
Value durationGet(NativeCall& c) { return getDuration(c); }
Value positionGet(NativeCall& c) { return getPosition(c); }

void assignBeforeLoad(NativeCall& c, bool duration) {
    SoundData* d = dataOf(c);
    Object* o = c.thisObject();
    if (!d || d->soundId >= 0 || d->loading) return;
    if (duration) {
        d->durationAssigned = true;
        d->durationValue = c.args[0];
    } else {
        d->positionAssigned = true;
        d->positionValue = c.args[0];
    }
    if (d->durationAssigned && d->positionAssigned) {
        defineValue(o, "duration", d->durationValue, 0);
        defineValue(o, "position", d->positionValue, 0);
    }
}
Value durationSet(NativeCall& c) {
    assignBeforeLoad(c, true);
    return Value();
}
Value positionSet(NativeCall& c) {
    assignBeforeLoad(c, false);
    return Value();
}

void startNow(Vm& vm, Object* o, SoundData& d, DisplayObject* owner, double offset, int loops) {
    uint64_t inst = vm.host().startSound(owner, static_cast<uint32_t>(d.soundId), offset, loops);
    if (!inst) return;
    d.instance = inst;
    d.lastPositionMs = 0;
    listen(vm, o, d);
}

Value start(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d || !resolveOwner(c.vm, *d, owner)) return Value();
    double offset = c.args.size() > 0 ? c.vm.toNumber(c.args[0]) : 0;
    if (!std::isfinite(offset) || offset < 0) offset = 0;
    int loops = c.args.size() > 1 ? c.vm.toInteger(c.args[1]) : 1;
    if (loops < 1) loops = 1;
    if (d->loading) {
        d->startPending = true;
        d->pendingOffset = offset;
        d->pendingLoops = loops;
        return Value();
    }
    if (d->soundId < 0) return Value();
    startNow(c.vm, c.thisObject(), *d, owner, offset, loops);
    return Value();
}

Value stop(NativeCall& c) {
    SoundData* d = dataOf(c);
    DisplayObject* owner;
    if (!d || !resolveOwner(c.vm, *d, owner)) return Value();
    Host& host = c.vm.host();
    if (!c.args.empty()) {
        int64_t id = host.exportedSoundId(c.vm.toString(c.args[0]));
        if (id >= 0) host.stopSound(static_cast<uint32_t>(id));
        return Value();
    }
    d->startPending = false;
    if (d->instance) {
        positionOf(c.vm, *d);
        host.stopSoundInstance(d->instance);
        d->instance = 0;
        stopListening(c.vm, c.thisObject(), *d);
    } else if (d->soundId < 0 && d->owner == SoundData::Owner::Global) {
        host.stopAllSounds();
    }
    return Value();
}

Value attachSound(NativeCall& c) {
    SoundData* d = dataOf(c);
    if (!d || c.args.empty()) return Value();
    int64_t id = c.vm.host().exportedSoundId(c.vm.toString(c.args[0]));
    if (id < 0) return Value();
    d->soundId = id;
    d->loading = false;
    d->streaming = false;
    d->startPending = false;
    d->instance = 0;
    d->lastPositionMs = 0;
    return Value();
}

Value loadSound(NativeCall& c) {
    SoundData* d = dataOf(c);
    Object* o = c.thisObject();
    if (!d || c.args.empty()) return Value();
    // A new load replaces whatever the object played or was loading.
    if (d->instance) c.vm.host().stopSoundInstance(d->instance);
    d->instance = 0;
    d->lastPositionMs = 0;
    d->soundId = -1;
    d->startPending = false;
    d->hasBytes = false;
    d->loading = true;
    d->streaming = c.vm.toBool(c.args[1]);
    d->pendingUrl = c.vm.toString(c.args[0]);
    listen(c.vm, o, *d);
    return Value();
}

Value getBytesLoaded(NativeCall& c) {
    SoundData* d = dataOf(c);
    if (!d || !d->hasBytes) return Value();
    return static_cast<double>(d->loading ? 0 : d->bytesTotal);
}

Value getBytesTotal(NativeCall& c) {
    SoundData* d = dataOf(c);
    if (!d || !d->hasBytes) return Value();
    return static_cast<double>(d->bytesTotal);
}

Value setNothing(NativeCall&) { return Value(); }

// A finished load: the sound's tags, then onLoad; a streaming sound starts by itself.
void finishLoad(Vm& vm, Object* o, SoundData& d) {
    std::vector<uint8_t> bytes;
    const std::string url = d.pendingUrl;
    d.loading = false;
    bool ok = vm.host().readMovieFile(url, bytes);
    uint32_t id = vm.nextLoadedSoundId;
    if (ok) ok = vm.host().registerMp3(id, bytes);
    if (!ok) {
        Value arg[1] = {Value(false)};
        vm.callHandler(o, "onLoad", std::span<const Value>(arg, 1));
        return;
    }
    ++vm.nextLoadedSoundId;
    d.bytesTotal = bytes.size();
    d.hasBytes = true;
    std::vector<Id3Field> tags;
    if (readId3(bytes, tags)) {
        // The tags object has no prototype: scripts see its fields only.
        Object* id3 = vm.newObject();
        id3->setProto(nullptr);
        for (auto& f : tags) {
            std::vector<Value> items(f.list.begin(), f.list.end());
            id3->defineOwn(f.name, f.list.empty() ? Value(f.value) : Value(vm.newArray(items)));
        }
        d.id3 = id3;
        defineValue(o, "id3", id3, Attr::DontEnum);
        // The tags arrive while the sound is still loading: it has no length yet.
        d.soundId = id;
        d.loading = true;
        Value arg[1] = {Value(true)};
        vm.callHandler(o, "onID3", std::span<const Value>(arg, 1));
        d.loading = false;
        if (d.soundId != id) return; // the handler loaded or attached another sound
    }
    d.soundId = id;
    Value arg[1] = {Value(true)};
    vm.callHandler(o, "onLoad", std::span<const Value>(arg, 1));
    if (d.soundId != id) return; // the handler loaded or attached another sound
    DisplayObject* owner;
    if (!resolveOwner(vm, d, owner)) return;
    if (d.streaming)
        startNow(vm, o, d, owner, 0, 1);
    else if (d.startPending)
        startNow(vm, o, d, owner, d.pendingOffset, d.pendingLoops);
    d.startPending = false;
}

void pollSoundObjectsOnce(Vm& vm);

} // namespace

void pollSoundObjects(Vm& vm) {
    // Loads that handlers ask for are served in the same pass (files are read at once), up
    // to a limit so a movie that loads from every onLoad cannot hold the frame.
    for (int round = 0; round < 64; ++round) {
        std::vector<Object*> before = vm.playingSounds;
        pollSoundObjectsOnce(vm);
        bool newLoads = false;
        for (Object* o : vm.playingSounds) {
            auto* d = o->nativeAs<SoundData>();
            if (d && d->loading && std::find(before.begin(), before.end(), o) == before.end())
                newLoads = true;
        }
        if (!newLoads) break;
    }
}

namespace {
void pollSoundObjectsOnce(Vm& vm) {
    // Handlers may start, stop or load sounds: work on a copy.
    std::vector<Object*> list = vm.playingSounds;
    for (Object* o : list) {
        auto* d = o->nativeAs<SoundData>();
        if (!d || !d->listed) continue;
        if (d->loading) {
            finishLoad(vm, o, *d);
            if (!d->instance && !d->loading) stopListening(vm, o, *d);
            continue;
        }
        if (!d->instance) {
            stopListening(vm, o, *d);
            continue;
        }
        double pos = 0;
        bool playing = false;
        if (vm.host().soundInstanceState(d->instance, pos, playing) && playing) {
            d->lastPositionMs = pos;
            continue;
        }
        // Finished: the position stays at the end.
        double total = vm.host().soundDurationMs(static_cast<uint32_t>(d->soundId));
        d->lastPositionMs = total >= 0 ? total : pos;
        d->instance = 0;
        stopListening(vm, o, *d);
        vm.callHandler(o, "onSoundComplete");
    }
}
} // namespace

void installSound(Vm& vm) {
    Function* ctor = vm.defineClass(vm.global, "Sound", soundCtor, nullptr, Attr::DontEnum);
    Object* p = vm.get(ctor, "prototype").asObject();
    const uint32_t h = Attr::Hidden;
    const uint32_t h6 = Attr::Hidden | Attr::OnlySwf6;
    const struct {
        const char* name;
        NativeFn fn;
        uint32_t attrs;
    } methods[] = {{"getPan", getPan, h},           {"getTransform", getTransform, h},
                   {"getVolume", getVolume, h},     {"setPan", setPan, h},
                   {"setTransform", setTransform, h}, {"setVolume", setVolume, h},
                   {"stop", stop, h},               {"attachSound", attachSound, h},
                   {"start", start, h},             {"getDuration", getDuration, h6},
                   {"setDuration", setNothing, h6}, {"getPosition", getPosition, h6},
                   {"setPosition", setNothing, h6}, {"loadSound", loadSound, h6},
                   {"getBytesLoaded", getBytesLoaded, h6},
                   {"getBytesTotal", getBytesTotal, h6}};
    for (auto& m : methods) vm.defineMethod(p, m.name, m.fn, 0, m.attrs);
    defineAccessor(vm, p, "duration", durationGet, durationSet, h6);
    defineAccessor(vm, p, "position", positionGet, positionSet, h6);
}

} // namespace yx::avm1
