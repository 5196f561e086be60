// Video objects: attachVideo(netStream) shows the picture the stream decodes (MediaStream.cpp).
#include "engine/avm1/builtins/VideoBuiltins.h"

#include "engine/avm1/builtins/MediaStream.h"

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

Value attachVideo(NativeCall& c) {
    Object* self = c.thisObject();
    DisplayObject* d = self ? c.vm.displayOf(self) : nullptr;
    if (!d) return Value();
    Object* ns = c.args.empty() ? nullptr : c.args[0].asObject();
    auto picture = mediaStreamPicture(ns);
    // The stream decodes with the deblocking of the Video showing it.
    if (picture) setMediaStreamDeblocking(ns, d->videoDeblocking());
    defineValue(self, "__stream", picture ? Value(ns) : Value::null(), Attr::Hidden);
    d->attachVideo(std::move(picture));
    return Value();
}

Value getSmoothing(NativeCall& c) {
    Object* self = c.thisObject();
    DisplayObject* d = self ? c.vm.displayOf(self) : nullptr;
    return d ? Value(d->videoSmoothing()) : Value();
}

Value setSmoothing(NativeCall& c) {
    Object* self = c.thisObject();
    if (DisplayObject* d = self ? c.vm.displayOf(self) : nullptr)
        d->setVideoSmoothing(!c.args.empty() && c.vm.toBool(c.args[0]));
    return Value();
}

Value getDeblocking(NativeCall& c) {
    Object* self = c.thisObject();
    DisplayObject* d = self ? c.vm.displayOf(self) : nullptr;
    return d ? Value(double(d->videoDeblocking())) : Value();
}

Value setDeblocking(NativeCall& c) {
    Object* self = c.thisObject();
    DisplayObject* d = self ? c.vm.displayOf(self) : nullptr;
    if (!d) return Value();
    const double n = c.args.empty() ? 0 : c.vm.toNumber(c.args[0]);
    const int mode = std::isfinite(n) ? int(std::clamp(n, 0.0, 255.0)) : 0;
    d->setVideoDeblocking(mode);
    if (Object* ns = c.vm.get(self, "__stream").asObject()) setMediaStreamDeblocking(ns, mode);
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
    defineAccessor(vm, proto, "smoothing", getSmoothing, setSmoothing, Attr::Hidden);
    defineAccessor(vm, proto, "deblocking", getDeblocking, setDeblocking, Attr::Hidden);
}

} // namespace yx::avm1
