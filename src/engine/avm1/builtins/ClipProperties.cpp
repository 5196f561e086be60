// Properties movie clips and buttons share from Flash 8 on. They live on the prototypes as
// getter/setter pairs, as the player defines them, so a clip without them set still reads
// its real state.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/builtins/ClipBuiltins.h"

#include <array>
#include <cmath>
#include <optional>

namespace yx::avm1 {

namespace {

constexpr std::array<const char*, 15> kBlendNames = {
    "normal",     "normal", "layer",  "multiply", "screen", "lighten", "darken",   "difference",
    "add",        "subtract", "invert", "alpha",  "erase",  "overlay", "hardlight"};

DisplayObject* self(NativeCall& c) { return c.vm.displayOf(c.thisObject()); }

Value getBlendMode(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d) return Value();
    int m = d->blendMode();
    return kBlendNames[m >= 1 && m <= 14 ? m : 1];
}

// Names count in exact case; numbers by their low byte; nothing else changes the mode.
Value setBlendMode(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.empty()) return Value();
    const Value& v = c.args[0];
    if (v.isNullish()) {
        d->setBlendMode(1);
    } else if (v.isString()) {
        for (int i = 1; i <= 14; ++i)
            if (v.asString() == kBlendNames[i]) {
                d->setBlendMode(i);
                break;
            }
    } else if (v.isNumber() && std::isfinite(v.asNumber())) {
        int m = static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(v.asNumber())) & 0xFF);
        if (m >= 1 && m <= 14) d->setBlendMode(m);
    }
    return Value();
}

Value getCacheAsBitmap(NativeCall& c) {
    DisplayObject* d = self(c);
    return d ? Value(d->cacheAsBitmap()) : Value();
}

Value setCacheAsBitmap(NativeCall& c) {
    if (DisplayObject* d = self(c)) d->setCacheAsBitmap(c.vm.toBool(c.args[0]));
    return Value();
}

// Reading gives fresh copies each time; writing keeps copies of the given filters.
Value getFilters(NativeCall& c) {
    DisplayObject* d = self(c);
    return d ? filterListToArray(c.vm, d->filters()) : Value();
}
Value setFilters(NativeCall& c) {
    if (DisplayObject* d = self(c)) d->setFilters(filterListFromValue(c.vm, c.args[0]));
    return Value();
}

Value getDepth(NativeCall& c) {
    DisplayObject* d = self(c);
    return d ? Value(static_cast<double>(d->depth())) : Value();
}

// ---- cache: scrollRect and opaqueBackground (movie clips only) ----
// Reading gives a new Rectangle each time, or undefined when the clip has none.
Value getScrollRect(NativeCall& c) {
    DisplayObject* d = self(c);
    double r[4];
    if (!d || !d->scrollRect(r)) return Value();
    Value argv[4] = {r[0], r[1], r[2], r[3]};
    return c.vm.construct(c.vm.rectangleCtor, Args(argv, 4));
}

// Any object with x, y, width and height sets it; anything else removes it.
Value setScrollRect(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.empty()) return Value();
    Object* o = c.args[0].asObject();
    if (!o) {
        d->setScrollRect(nullptr);
        return Value();
    }
    double r[4];
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) r[i] = c.vm.toNumber(c.vm.get(o, names[i]));
    d->setScrollRect(r);
    return Value();
}

Value getOpaqueBackground(NativeCall& c) {
    DisplayObject* d = self(c);
    std::optional<uint32_t> rgb = d ? d->opaqueBackground() : std::nullopt;
    return rgb ? Value(static_cast<double>(*rgb)) : Value();
}

// undefined and null remove the background; anything else is a colour number.
Value setOpaqueBackground(NativeCall& c) {
    DisplayObject* d = self(c);
    if (!d || c.args.empty()) return Value();
    if (c.args[0].isNullish())
        d->setOpaqueBackground(std::nullopt);
    else
        d->setOpaqueBackground(c.vm.toUint32(c.args[0]) & 0xFFFFFF);
    return Value();
}

void addShared(Vm& vm, Object* p) {
    const uint32_t h = Attr::DontEnum;
    defineAccessor(vm, p, "blendMode", getBlendMode, setBlendMode, h);
    defineAccessor(vm, p, "cacheAsBitmap", getCacheAsBitmap, setCacheAsBitmap, h);
    defineAccessor(vm, p, "filters", getFilters, setFilters, h);
    p->defineOwn("enabled", true, h);
    p->defineOwn("useHandCursor", true, h);
}

} // namespace

void installClipProperties(Vm& vm) {
    addShared(vm, vm.movieClipProto);
    addShared(vm, vm.buttonProto);
    defineAccessor(vm, vm.movieClipProto, "scrollRect", getScrollRect, setScrollRect, Attr::DontEnum);
    defineAccessor(vm, vm.movieClipProto, "opaqueBackground", getOpaqueBackground,
                   setOpaqueBackground, Attr::DontEnum);
    vm.defineMethod(vm.buttonProto, "getDepth", getDepth, 0, Attr::DontEnum);
    installTransform(vm);
}

} // namespace yx::avm1
