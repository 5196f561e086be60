// Timeline and movie actions: goto/play/stop, targets, display properties,
// clone/remove, drag, URLs, trace, time and random numbers.
#include "engine/avm1/Clip.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/Interpreter.h"

#include <cmath>

namespace yx::avm1 {

namespace {

DisplayObject* targetDisplay(Exec& x) { return x.vm.displayOf(x.f.target); }

void opGotoFrame(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint16_t frame = p.u16();
    if (!p.ok()) return;
    if (DisplayObject* t = targetDisplay(x)) t->gotoFrame(frame + 1, false);
}

void opGotoLabel(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    std::string label = p.str();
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
    int num;
    if (frame.isString()) {
        num = t->frameForLabel(frame.asString());
        if (num <= 0) num = x.vm.toInteger(frame);
    } else {
        num = x.vm.toInteger(frame);
    }
    if (t->framesLoaded() >= num) return;
    skipActions(x, skip);
}

void setTarget(Exec& x, std::string_view path) {
    if (path.empty()) {
        x.f.target = x.f.baseTarget;
        return;
    }
    // An unknown target falls back to the movie's root (before SWF 7) or to no
    // timeline at all.
    x.f.target = x.f.baseTarget;
    Object* t = x.vm.resolveTarget(path);
    if (t && x.vm.displayOf(t))
        x.f.target = t;
    else
        x.f.target = x.f.version >= 7 ? nullptr : x.vm.rootOf(x.f.baseTarget);
}

void opSetTarget(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    setTarget(x, p.str());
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

void opGetProperty(Exec& x, const uint8_t*, size_t) {
    Value index = x.pop();
    Value target = x.pop();
    const double d = x.vm.toNumber(index); // NaN names no property
    int i = std::isnan(d) ? -1 : clampToInt(d);
    Object* o = clipFromValue(x, target);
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
    Object* o = clipFromValue(x, target);
    if (i < 0 || i >= kPropCount) return;
    // The value is converted for the property, target or not: text for _name and
    // _quality, nothing for the read-only texts, a number for the rest.
    const auto p = static_cast<PropIndex>(i);
    if (p == PropIndex::Name || p == PropIndex::Quality) {
        v = Value(x.vm.toString(v));
    } else if (p != PropIndex::Target && p != PropIndex::DropTarget && p != PropIndex::Url) {
        v = Value(x.vm.toNumber(v));
    }
    if (!o) return;
    x.vm.setMember(o, displayPropertyName(i), v);
}

void opCloneSprite(Exec& x, const uint8_t*, size_t) {
    Value depth = x.pop();
    Value target = x.pop();
    Value source = x.pop();
    int dp = x.vm.toInteger(depth);
    std::string name = x.vm.toString(target);
    Object* src = clipFromValue(x, source);
    if (DisplayObject* d = x.vm.displayOf(src)) d->duplicate(name, dp);
}

void opRemoveSprite(Exec& x, const uint8_t*, size_t) {
    Object* o = clipFromValue(x, x.pop());
    if (DisplayObject* d = x.vm.displayOf(o)) d->removeSelf();
}

void opStartDrag(Exec& x, const uint8_t*, size_t) {
    Value target = x.pop();
    bool lock = x.vm.toBool(x.pop());
    bool constrain = x.vm.toBool(x.pop());
    DisplayObject::Rect r;
    if (constrain) {
        r.yMax = x.popNumber();
        r.xMax = x.popNumber();
        r.yMin = x.popNumber();
        r.xMin = x.popNumber();
    }
    Object* o = clipFromValue(x, target);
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
    std::string url = p.str();
    std::string target = p.str();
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

void opGotoFrame2(Exec& x, const uint8_t* d, size_t n) {
    Payload p(d, n);
    uint8_t flags = p.u8();
    int bias = (flags & 2) ? p.u16() : 0;
    const bool play = flags & 1;
    Value frame = framePrimitive(x, x.pop());
    Object* target = x.f.target;
    if (frame.isString()) {
        std::string s = frame.asString();
        if (size_t c = s.rfind(':'); c != std::string::npos) {
            target = x.vm.resolveTarget(std::string_view(s).substr(0, c));
            s = s.substr(c + 1);
        }
        DisplayObject* t = x.vm.displayOf(target);
        if (!t) return;
        double num = stringToNumber(s, x.f.version);
        if (!std::isnan(num) && !s.empty()) {
            t->gotoFrame(clampToInt(num + bias), play);
        } else {
            t->gotoLabel(s, play);
        }
        return;
    }
    DisplayObject* t = x.vm.displayOf(target);
    if (!t) return;
    double num = x.vm.toNumber(frame);
    if (std::isnan(num)) return;
    t->gotoFrame(clampToInt(num + bias), play);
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
