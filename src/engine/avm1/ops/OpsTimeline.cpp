// Timeline and movie actions: goto/play/stop, targets, display properties,
// clone/remove, drag, URLs, trace, time and random numbers.
#include "engine/avm1/Clip.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/Goto.h"
#include "engine/avm1/Interpreter.h"

#include <cmath>

namespace yx::avm1 {

namespace {

// Timeline actions after a tellTarget that found nothing act on the root; a script whose
// own timeline was removed reaches no timeline that way.
DisplayObject* targetDisplay(Exec& x) {
    if (!x.f.target) {
        Object* base = x.vm.liveClip(x.f.baseTarget);
        if (base && x.vm.isDeadClip(base)) return nullptr;
        return x.vm.displayOf(x.vm.rootOf(base));
    }
    return x.vm.displayOf(x.f.target);
}

void opGotoFrame(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint16_t frame = p.u16();
    if (!p.ok()) return;
    if (DisplayObject* t = targetDisplay(x)) t->gotoFrame(frame + 1, false);
}

void opGotoLabel(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    std::string label = movieText(p.str(), x.f.version);
    if (DisplayObject* t = targetDisplay(x)) t->gotoLabel(label, false);
}

void opNextFrame(Exec& x, const uint8_t*, size_t) {
    if (DisplayObject* t = targetDisplay(x)) t->gotoFrame(t->currentFrame() + 1, false);
}

void opPrevFrame(Exec& x, const uint8_t*, size_t) {
    if (DisplayObject* t = targetDisplay(x))
        if (t->currentFrame() > 1) t->gotoFrame(t->currentFrame() - 1, false);
}

void opPlay(Exec& x, const uint8_t*, size_t) {
    if (DisplayObject* t = targetDisplay(x)) t->play();
}

void opStop(Exec& x, const uint8_t*, size_t) {
    if (DisplayObject* t = targetDisplay(x)) t->stop();
}

void opToggleQuality(Exec& x, const uint8_t*, size_t) { x.vm.host().toggleQuality(); }
void opStopSounds(Exec& x, const uint8_t*, size_t) { x.vm.host().stopAllSounds(); }

// Skips `skip` actions when the frame is not loaded yet.
void skipActions(Exec& x, int skip) {
    const auto& b = x.bytes();
    size_t pc = x.next;
    for (int i = 0; i < skip && pc < b.size(); ++i) {
        uint8_t op = b[pc];
        if (op & 0x80) {
            if (pc + 3 > b.size()) break;
            pc += 3 + (b[pc + 1] | (b[pc + 2] << 8));
        } else {
            pc += 1;
        }
    }
    x.next = pc;
}

void opWaitForFrame(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint16_t frame = p.u16();
    uint8_t skip = p.u8();
    if (!p.ok()) return;
    DisplayObject* t = targetDisplay(x);
    if (t && t->framesLoaded() >= frame + 1) return;
    if (t && frame + 1 > t->totalFrames() && t->framesLoaded() >= t->totalFrames()) return;
    skipActions(x, skip);
}

// A frame given as an object is read through its toString (label or number).
Value framePrimitive(Exec& x, const Value& v) {
    Object* o = v.asObject();
    if (!o || x.vm.displayOf(o)) return v;
    Value fn = x.vm.get(o, "toString");
    Object* f = fn.asObject();
    if (!f || f->kind() != ObjectKind::Function) return Value(x.vm.toString(v));
    Value r = x.vm.call(fn, v, Args());
    return r.isObject() ? Value(x.vm.toString(r)) : r;
}

void opWaitForFrame2(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint8_t skip = p.u8();
    Value frame = framePrimitive(x, x.pop());
    DisplayObject* t = targetDisplay(x);
    if (!t) return;
    // Whole numbers count as frames (wrapped to 32 bits); anything else by its text, a
    // number or a label, and a label that is missing names no frame (so it is loaded).
    int64_t num = 0;
    const bool whole = frame.isNumber() && std::isfinite(frame.asNumber()) &&
                       frame.asNumber() == std::trunc(frame.asNumber());
    if (whole) {
        num = doubleToInt32(frame.asNumber());
    } else {
        std::string s = x.vm.toString(frame);
        double n = stringToNumber(s, x.f.version);
        if (!s.empty() && std::isfinite(n) && n == std::trunc(n))
            num = doubleToInt32(n);
        else
            num = t->frameForLabel(s);
    }
    const int32_t zeroBased = static_cast<int32_t>(static_cast<uint32_t>(num - 1));
    if (zeroBased < t->framesLoaded()) return;
    // Once the whole movie is in, frames past its end count as loaded too, up to the
    // player's frame limit.
    if (t->framesLoaded() >= t->totalFrames() && zeroBased <= 16000) return;
    skipActions(x, skip);
}

void setTarget(Exec& x, std::string_view path) {
    if (path.empty()) {
        x.f.target = x.f.baseTarget;
        return;
    }
    // An unknown target falls back to the movie's root before SWF 7; later it leaves no
    // timeline (properties read undefined, timeline actions go to the root).
    // Paths start at the script's own timeline and see no variables of the scope chain.
    x.f.target = x.f.baseTarget;
    // A removed timeline has no parent or root left to start a path from.
    Object* base = x.vm.liveClip(x.f.baseTarget);
    if (base && x.vm.isDeadClip(base)) {
        x.f.target = nullptr;
        return;
    }
    Object* t = x.vm.resolveTargetFrom(path, base);
    if (t && x.vm.displayOf(t))
        x.f.target = t;
    else
        x.f.target = nullptr;
}

void opSetTarget(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    setTarget(x, movieText(p.str(), x.f.version));
}

// The target is always found by its path, even when given a clip reference (two
// clips of the same name: the first one wins).
void opSetTarget2(Exec& x, const uint8_t*, size_t) {
    Value v = x.pop();
    setTarget(x, x.vm.toString(v));
}

Object* clipFromValue(Exec& x, const Value& v) {
    if (Object* o = v.asObject(); o && x.vm.displayOf(o)) return o;
    return x.vm.resolveTarget(x.vm.toString(v));
}

// Get/SetProperty find a clip by its path from the current target alone (no variables of
// the scope chain); a target removed meanwhile, or none found by tellTarget, leaves the
// root to start from.
Object* propertyClip(Exec& x, const Value& v) {
    if (Object* o = v.asObject(); o && x.vm.displayOf(o)) return o;
    std::string path = x.vm.toString(v);
    Object* start = x.f.target;
    if ((!start && !path.empty()) || (start && !x.vm.displayOf(start)))
        start = x.vm.rootOf(nullptr);
    return x.vm.resolveTargetFrom(path, start);
}

void opGetProperty(Exec& x, const uint8_t*, size_t) {
    Value index = x.pop();
    Value target = x.pop();
    const double d = x.vm.toNumber(index); // NaN names no property
    int i = std::isnan(d) ? -1 : clampToInt(d);
    Object* o = propertyClip(x, target);
    if (!o || i < 0 || i >= kPropCount) {
        x.push(Value());
        return;
    }
    x.push(x.vm.getMember(o, displayPropertyName(i)));
}

void opSetProperty(Exec& x, const uint8_t*, size_t) {
    Value v = x.pop();
    Value index = x.pop();
    Value target = x.pop();
    const double d = x.vm.toNumber(index); // NaN names no property
    int i = std::isnan(d) ? -1 : clampToInt(d);
    Object* o = propertyClip(x, target);
    if (i < 0 || i >= kPropCount) return;
    // The value is converted for the property, target or not: text for _name and
    // _quality, nothing for the read-only texts, a number for the rest; undefined and null
    // stay as they are, as number properties ignore them.
    const auto p = static_cast<PropIndex>(i);
    if (p == PropIndex::Name || p == PropIndex::Quality) {
        v = Value(x.vm.toString(v));
    } else if (p != PropIndex::Target && p != PropIndex::DropTarget && p != PropIndex::Url &&
               !v.isNullish()) {
        v = Value(x.vm.toNumber(v));
    }
    if (!o) return;
    x.vm.setMember(o, displayPropertyName(i), v);
}

void opCloneSprite(Exec& x, const uint8_t*, size_t) {
    Value depth = x.pop();
    Value target = x.pop();
    Value source = x.pop();
    // Converted in the player's order (it shows through valueOf/toString): depth, new name,
    // source. The action's depth counts from the bottom of the script range already.
    int dp = static_cast<int>(static_cast<int64_t>(x.vm.toInt32(depth)) - 16384);
    std::string name = x.vm.toString(target);
    Object* src = clipFromValue(x, source);
    if (DisplayObject* d = x.vm.displayOf(src)) d->duplicate(name, dp);
}

void opRemoveSprite(Exec& x, const uint8_t*, size_t) {
    Object* o = clipFromValue(x, x.pop());
    if (DisplayObject* d = x.vm.displayOf(o)) d->removeSelf();
}

void opStartDrag(Exec& x, const uint8_t*, size_t) {
    // The target is resolved first; the flags are numbers, as in the SWF 4 action they
    // come from (an object gives its valueOf).
    Object* o = clipFromValue(x, x.pop());
    auto flag = [&](const Value& v) {
        const double n = x.vm.toNumber(v);
        return n != 0 && !std::isnan(n);
    };
    bool lock = flag(x.pop());
    bool constrain = flag(x.pop());
    DisplayObject::Rect r;
    if (constrain) {
        r.yMax = x.popNumber();
        r.xMax = x.popNumber();
        r.yMin = x.popNumber();
        r.xMin = x.popNumber();
    }
    if (DisplayObject* d = x.vm.displayOf(o)) d->startDrag(lock, constrain ? &r : nullptr);
}

void opEndDrag(Exec& x, const uint8_t*, size_t) { x.vm.host().stopDrag(); }

void getUrl(Exec& x, const std::string& url, const std::string& target, int method,
            bool loadTarget, bool loadVariables) {
    if (url.size() >= 10 && equalsFolded(std::string_view(url).substr(0, 10), "fscommand:")) {
        x.vm.host().fsCommand(url.substr(10), target);
        return;
    }
    x.vm.host().getUrl(url, target, method, loadTarget, loadVariables);
}

void opGetUrl(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    std::string url = movieText(p.str(), x.f.version);
    std::string target = movieText(p.str(), x.f.version);
    getUrl(x, url, target, 0, false, false);
}

void opGetUrl2(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint8_t flags = p.u8();
    Value target = x.pop();
    Value url = x.pop();
    std::string t = x.vm.toString(target);
    std::string u = x.vm.toString(url);
    // Movies store the method in the low bits, the load-target flag in bit 6 and the
    // load-variables flag in bit 7.
    getUrl(x, u, t, flags & 3, flags & 0x40, flags & 0x80);
}

// The frame is taken by its text: "path:frame", "path.frame" (so "4.5" names frame 5 of
// a clip "4"), a number or a label; the scene bias applies to labels too.
void opGotoFrame2(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint8_t flags = p.u8();
    int bias = (flags & 2) ? p.u16() : 0;
    const bool play = flags & 1;
    Value frame = framePrimitive(x, x.pop());
    Object* target = x.f.target ? x.f.target : x.vm.rootOf(x.vm.liveClip(x.f.baseTarget));
    if (frame.isNumber() && std::isfinite(frame.asNumber()) &&
        frame.asNumber() == std::trunc(frame.asNumber())) {
        if (DisplayObject* t = x.vm.displayOf(target))
            gotoFrameNumber(*t, doubleToInt32(frame.asNumber()), bias, play);
        return;
    }
    std::string s = x.vm.toString(frame);
    size_t split = s.rfind(':');
    if (split == std::string::npos) split = s.rfind('.');
    if (split != std::string::npos) {
        target = x.vm.resolveTarget(std::string_view(s).substr(0, split));
        s = s.substr(split + 1);
    }
    DisplayObject* t = x.vm.displayOf(target);
    if (!t) return;
    gotoFrameText(x.vm, *t, s, bias, play);
}

void opTrace(Exec& x, const uint8_t*, size_t) {
    Value v = x.pop();
    std::string s = v.isUndefined() ? std::string("undefined") : x.vm.toString(v);
    for (char& ch : s)
        if (ch == '\r') ch = '\n';
    x.vm.trace(s);
}

void opGetTime(Exec& x, const uint8_t*, size_t) { x.push(std::floor(x.vm.host().timerMs())); }

void opRandomNumber(Exec& x, const uint8_t*, size_t) {
    int max = x.vm.toInteger(x.pop());
    x.push(max > 0 ? static_cast<double>(x.vm.host().random(static_cast<uint32_t>(max))) : 0.0);
}

void opFsCommand2(Exec& x, const uint8_t*, size_t) {
    size_t count = static_cast<size_t>(std::max(0, x.vm.toInteger(x.pop())));
    for (size_t i = 0; i < count && x.vm.stack().size() > x.f.stackBase; ++i) x.pop();
    x.push(Value());
}

} // namespace

void registerTimelineOps(OpTable& t) {
    t.set(0x81, opGotoFrame);
    t.set(0x8C, opGotoLabel);
    t.set(0x04, opNextFrame);
    t.set(0x05, opPrevFrame);
    t.set(0x06, opPlay);
    t.set(0x07, opStop);
    t.set(0x08, opToggleQuality);
    t.set(0x09, opStopSounds);
    t.set(0x8A, opWaitForFrame);
    t.set(0x8D, opWaitForFrame2);
    t.set(0x8B, opSetTarget);
    t.set(0x20, opSetTarget2);
    t.set(0x22, opGetProperty);
    t.set(0x23, opSetProperty);
    t.set(0x24, opCloneSprite);
    t.set(0x25, opRemoveSprite);
    t.set(0x27, opStartDrag);
    t.set(0x28, opEndDrag);
    t.set(0x83, opGetUrl);
    t.set(0x9A, opGetUrl2);
    t.set(0x9F, opGotoFrame2);
    t.set(0x26, opTrace);
    t.set(0x34, opGetTime);
    t.set(0x30, opRandomNumber);
    t.set(0x2D, opFsCommand2);
}

} // namespace yx::avm1
