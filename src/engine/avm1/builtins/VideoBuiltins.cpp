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
    d->attachVideo(mediaStreamPicture(ns));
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

} // namespace yx::avm1
