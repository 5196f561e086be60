// The Color class: a tint or colour transform for the clip given as its target. The target
// is looked up again on every call, so a Color outlives its clip harmlessly (its methods
// then do nothing and answer undefined).
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/builtins/ClipBuiltins.h"

#include <cmath>

namespace yx::avm1 {

namespace {

DisplayObject* target(NativeCall& c) {
    Object* self = c.thisObject();
    if (!self) return nullptr;
    Value t = c.vm.get(self, "target");
    if (Object* o = t.asObject()) {
        if (DisplayObject* d = c.vm.displayOf(c.vm.liveClip(o))) return d;
    }
    if (t.isNullish()) return nullptr;
    std::string path = c.vm.toString(t);
    return path.empty() ? nullptr : c.vm.displayOf(c.vm.resolveTarget(path));
}

// The player keeps multipliers as 8.8 fixed point and offsets as 16-bit integers; values
// outside wrap around as they do there.
int16_t toInt16(double v) { return static_cast<int16_t>(static_cast<uint16_t>(doubleToInt32(v))); }
double percentToMul(double percent) { return toInt16(percent * 256 / 100) / 256.0; }
double mulToPercent(double mul) { return std::trunc(mul * 256) * 100 / 256; }

Value ctor(NativeCall& c) {
    if (Object* self = c.thisObject()) self->defineOwn("target", c.args[0], Attr::DontEnum);
    return Value();
}

Value setRGB(NativeCall& c) {
    DisplayObject* d = target(c);
    if (!d || c.args.empty()) return Value();
    int32_t rgb = c.vm.toInt32(c.args[0]);
    DisplayObject::ColorXform x = d->colorTransform();
    x.rMul = x.gMul = x.bMul = 0;
    x.rAdd = (rgb >> 16) & 0xFF;
    x.gAdd = (rgb >> 8) & 0xFF;
    x.bAdd = rgb & 0xFF;
    d->setColorTransform(x);
    return Value();
}

Value getRGB(NativeCall& c) {
    DisplayObject* d = target(c);
    if (!d) return Value();
    DisplayObject::ColorXform x = d->colorTransform();
    int32_t r = toInt16(x.rAdd), g = toInt16(x.gAdd), b = toInt16(x.bAdd);
    return static_cast<double>((r << 16) | (g << 8) | b);
}

Value setTransform(NativeCall& c) {
    DisplayObject* d = target(c);
    Object* o = c.args[0].asObject();
    if (!d || !o) return Value();
    DisplayObject::ColorXform x = d->colorTransform();
    // Only the fields the object has change.
    auto field = [&](const char* name, double& slot, bool mul) {
        if (!c.vm.hasOwnProperty(o, name)) return; // inherited fields do not count
        double v = c.vm.toNumber(c.vm.get(o, name));
        if (!std::isfinite(v)) v = 0;
        slot = mul ? percentToMul(v) : toInt16(v);
    };
    field("ra", x.rMul, true);
    field("ga", x.gMul, true);
    field("ba", x.bMul, true);
    field("aa", x.aMul, true);
    field("rb", x.rAdd, false);
    field("gb", x.gAdd, false);
    field("bb", x.bAdd, false);
    field("ab", x.aAdd, false);
    d->setColorTransform(x);
    return Value();
}

Value getTransform(NativeCall& c) {
    DisplayObject* d = target(c);
    if (!d) return Value();
    DisplayObject::ColorXform x = d->colorTransform();
    Object* o = c.vm.newObject();
    c.vm.put(o, "ra", mulToPercent(x.rMul));
    c.vm.put(o, "rb", double(toInt16(x.rAdd)));
    c.vm.put(o, "ga", mulToPercent(x.gMul));
    c.vm.put(o, "gb", double(toInt16(x.gAdd)));
    c.vm.put(o, "ba", mulToPercent(x.bMul));
    c.vm.put(o, "bb", double(toInt16(x.bAdd)));
    c.vm.put(o, "aa", mulToPercent(x.aMul));
    c.vm.put(o, "ab", double(toInt16(x.aAdd)));
    return o;
}

} // namespace

void installColor(Vm& vm) {
    Object* proto = vm.newObject();
    vm.defineClass(vm.global, "Color", ctor, proto, Attr::DontEnum);
    const uint32_t h = Attr::Hidden;
    vm.defineMethod(proto, "setRGB", setRGB, 0, h);
    vm.defineMethod(proto, "getRGB", getRGB, 0, h);
    vm.defineMethod(proto, "setTransform", setTransform, 0, h);
    vm.defineMethod(proto, "getTransform", getTransform, 0, h);
}

} // namespace yx::avm1
