// MovieClip.prototype methods that forward to the host's display object, and the
// Button/TextField prototypes.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/ClassRegistry.h"
#include "engine/avm1/Clip.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/Goto.h"
#include "engine/avm1/builtins/ClipBuiltins.h"

#include <cmath>

namespace yx::avm1 {

namespace {

DisplayObject* self(NativeCall& c) { return c.vm.displayOf(c.thisObject()); }

void gotoFrame(NativeCall& c, bool play) {
    DisplayObject* d = self(c);
    if (!d || c.args.empty()) return;
    // Text may name another timeline first: "/:5", "other:label".
    const Value& f = c.args[0];
    if (f.isString()) {
        const std::string& s = f.asString();
        if (size_t colon = s.rfind(':'); colon != std::string::npos) {
            Object* t = c.vm.resolveTargetFrom(std::string_view(s).substr(0, colon), c.thisObject());
            if (DisplayObject* other = c.vm.displayOf(t))
                gotoFrameText(c.vm, *other, std::string_view(s).substr(colon + 1), 0, play);
            return;
        }
    }
    gotoFrameValue(c.vm, *d, f, 0, play);
}

Value gotoAndPlay(NativeCall& c) {
    gotoFrame(c, true);
    return Value();
}
Value gotoAndStop(NativeCall& c) {
    gotoFrame(c, false);
    return Value();
}
Value play(NativeCall& c) {
    if (DisplayObject* d = self(c)) d->play();
    return Value();
}
Value stop(NativeCall& c) {
    if (DisplayObject* d = self(c)) d->stop();
    return Value();
}
Value nextFrame(NativeCall& c) {
    if (DisplayObject* d = self(c)) d->gotoFrame(d->currentFrame() + 1, false);
    return Value();
}
Value prevFrame(NativeCall& c) {
    if (DisplayObject* d = self(c))
        if (d->currentFrame() > 1) d->gotoFrame(d->currentFrame() - 1, false);
    return Value();
}
Value getDepth(NativeCall& c) {
    DisplayObject* d = self(c);
    return d ? Value(static_cast<double>(d->depth())) : Value();
}

// Copies the properties of an init object onto a new clip.
void applyInit(NativeCall& c, Object* clip, const Value& init) {
    Object* o = init.asObject();
    if (!o || !clip) return;
    for (auto& name : c.vm.enumerate(o)) c.vm.put(clip, name, c.vm.get(o, name));
}

Value duplicateMovieClip(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.size() < 2) return Value();
    // The name is converted before the depth.
    std::string name = c.vm.toString(c.args[0]);
    DisplayObject* n = d->duplicate(name, c.vm.toInt32(c.args[1]));
    if (!n) return Value();
    Object* o = c.vm.objectFor(n);
    applyInit(c, o, c.args[2]);
    return o;
}

Value removeMovieClip(NativeCall& c) {
    if (DisplayObject* d = self(c)) d->removeSelf();
    return Value();
}

Value attachMovie(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.size() < 3) return Value();
    const std::string symbol = c.vm.toString(c.args[0]);
    const std::string name = c.vm.toString(c.args[1]);
    DisplayObject* n = d->attachSymbol(symbol, name, c.vm.toInt32(c.args[2]));
    if (!n) return Value();
    Object* o = c.vm.objectFor(n);
    // A registered class: its prototype first, then the init object, then its constructor.
    Function* cls = n->kind() == DisplayKind::MovieClip ? registeredClass(c.vm, symbol, o) : nullptr;
    adoptClass(c.vm, o, cls);
    applyInit(c, o, c.args[3]);
    constructAsClass(c.vm, o, cls);
    return o;
}

Value createEmptyMovieClip(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.size() < 2) return Value();
    const std::string name = c.vm.toString(c.args[0]);
    DisplayObject* n = d->createEmptyChild(name, c.vm.toInt32(c.args[1]));
    return n ? Value(c.vm.objectFor(n)) : Value();
}

Value swapDepths(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.empty()) return Value();
    if (DisplayObject* other = c.vm.displayOf(c.args[0].asObject())) {
        d->swapDepths(other->depth());
    } else {
        d->swapDepths(c.vm.toInteger(c.args[0]));
    }
    return Value();
}

Value getNextHighestDepth(NativeCall& c) {
    DisplayObject* d = self(c);
    return d ? Value(static_cast<double>(d->nextHighestDepth())) : Value();
}

Value getInstanceAtDepth(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.empty()) return Value();
    DisplayObject* k = d->childAtDepth(c.vm.toInteger(c.args[0]));
    return k ? Value(c.vm.objectFor(k)) : Value();
}

Value getBounds(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d) return Value();
    // The space is a clip, or a path from this clip given as text (any other value by
    // its text: a child may well be called "undefined").
    DisplayObject* space = d;
    if (!c.args.empty()) {
        space = c.vm.displayOf(c.args[0].asObject());
        if (!space) {
            std::string path = c.vm.toString(c.args[0]);
            if (path.empty()) return Value();
            space = c.vm.displayOf(c.vm.resolveTargetFrom(path, c.thisObject(), false));
        }
        if (!space) return Value();
    }
    auto r = d->bounds(space);
    Object* o = c.vm.newObject();
    c.vm.put(o, "xMin", r.xMin);
    c.vm.put(o, "xMax", r.xMax);
    c.vm.put(o, "yMin", r.yMin);
    c.vm.put(o, "yMax", r.yMax);
    return o;
}

Value convertPoint(NativeCall& c, bool toGlobal) {
    DisplayObject* d = self(c);
    Object* p = c.args[0].asObject();
    if (!d || !p) return Value();
    // Only a point with numbers of its own is converted; anything else is left alone.
    if (!c.vm.hasOwnProperty(p, "x") || !c.vm.hasOwnProperty(p, "y")) return Value();
    Value vx = c.vm.get(p, "x"), vy = c.vm.get(p, "y");
    if (!vx.isNumber() || !vy.isNumber()) return Value();
    double x = vx.asNumber(), y = vy.asNumber();
    if (toGlobal)
        d->localToGlobal(x, y);
    else
        d->globalToLocal(x, y);
    // Results come in whole twips, as the player computes them.
    c.vm.put(p, "x", std::round(x * 20) / 20);
    c.vm.put(p, "y", std::round(y * 20) / 20);
    return Value();
}
Value localToGlobal(NativeCall& c) { return convertPoint(c, true); }
Value globalToLocal(NativeCall& c) { return convertPoint(c, false); }

Value hitTest(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d) return false;
    if (c.args.size() >= 2) {
        return d->hitTestPoint(c.vm.toNumber(c.args[0]), c.vm.toNumber(c.args[1]),
                               c.vm.toBool(c.args[2]));
    }
    DisplayObject* other = c.vm.displayOf(c.args[0].asObject());
    if (!other) return false;
    auto a = d->bounds(nullptr), b = other->bounds(nullptr);
    return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}

Value startDrag(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d) return Value();
    bool lock = c.vm.toBool(c.args[0]);
    if (c.args.size() >= 5) {
        DisplayObject::Rect r{c.vm.toNumber(c.args[1]), c.vm.toNumber(c.args[2]),
                              c.vm.toNumber(c.args[3]), c.vm.toNumber(c.args[4])};
        d->startDrag(lock, &r);
    } else {
        d->startDrag(lock, nullptr);
    }
    return Value();
}

Value stopDrag(NativeCall& c) {
    c.vm.host().stopDrag();
    return Value();
}

Value bytesLoaded(NativeCall& c) { return self(c) ? Value(0.0) : Value(); }

} // namespace

void installMovieClip(Vm& vm) {
    vm.movieClipProto = vm.make<Object>(vm.objectProto);
    vm.defineClass(vm.global, "MovieClip", [](NativeCall&) { return Value(); }, vm.movieClipProto,
                   Attr::DontEnum);
    Object* p = vm.movieClipProto;
    const uint32_t h = Attr::DontEnum;
    vm.defineMethod(p, "gotoAndPlay", gotoAndPlay, 0, h);
    vm.defineMethod(p, "gotoAndStop", gotoAndStop, 0, h);
    vm.defineMethod(p, "play", play, 0, h);
    vm.defineMethod(p, "stop", stop, 0, h);
    vm.defineMethod(p, "nextFrame", nextFrame, 0, h);
    vm.defineMethod(p, "prevFrame", prevFrame, 0, h);
    vm.defineMethod(p, "getDepth", getDepth, 0, h);
    vm.defineMethod(p, "duplicateMovieClip", duplicateMovieClip, 0, h);
    vm.defineMethod(p, "removeMovieClip", removeMovieClip, 0, h);
    vm.defineMethod(p, "attachMovie", attachMovie, 0, h);
    vm.defineMethod(p, "createEmptyMovieClip", createEmptyMovieClip, 0, h);
    vm.defineMethod(p, "swapDepths", swapDepths, 0, h);
    vm.defineMethod(p, "getNextHighestDepth", getNextHighestDepth, 0, h);
    vm.defineMethod(p, "getInstanceAtDepth", getInstanceAtDepth, 0, h);
    vm.defineMethod(p, "getBounds", getBounds, 0, h);
    vm.defineMethod(p, "getRect", getBounds, 0, h);
    vm.defineMethod(p, "localToGlobal", localToGlobal, 0, h);
    vm.defineMethod(p, "globalToLocal", globalToLocal, 0, h);
    vm.defineMethod(p, "hitTest", hitTest, 0, h);
    vm.defineMethod(p, "startDrag", startDrag, 0, h);
    vm.defineMethod(p, "stopDrag", stopDrag, 0, h);
    vm.defineMethod(p, "getBytesLoaded", bytesLoaded, 0, h);
    vm.defineMethod(p, "getBytesTotal", bytesLoaded, 0, h);
    // Sound from a microphone or stream: this player has no capture device to attach.
    vm.defineMethod(p, "attachAudio", [](NativeCall&) { return Value(); }, 0, h);

    vm.buttonProto = vm.make<Object>(vm.objectProto);
    vm.defineClass(vm.global, "Button", [](NativeCall&) { return Value(); }, vm.buttonProto,
                   Attr::DontEnum);
    vm.textFieldProto = vm.make<Object>(vm.objectProto);
    vm.defineClass(vm.global, "TextField", [](NativeCall&) { return Value(); }, vm.textFieldProto,
                   Attr::DontEnum);
    installClipProperties(vm);
    installColor(vm);
    installDrawing(vm);
}

} // namespace yx::avm1
