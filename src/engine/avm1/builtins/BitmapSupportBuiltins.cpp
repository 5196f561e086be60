// flash.geom.ColorTransform, which BitmapData methods take as an argument. Installed only
// where no fuller version exists yet.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/builtins/BitmapData.h"

#include <cmath>

namespace yx::avm1 {

namespace {

const char* const kCtFields[8] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                  "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// The eight numbers live on the instance natively; the prototype's accessors read and
// write them, so they are own properties of the prototype, not of each instance.
struct ColorTransformData : NativeData {
    double v[8] = {1, 1, 1, 1, 0, 0, 0, 0};
};

Value ctConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return Value();
    auto data = std::make_unique<ColorTransformData>();
    for (int i = 0; i < 8 && static_cast<size_t>(i) < c.args.size(); ++i) data->v[i] = c.vm.toNumber(c.args[i]);
    o->native = std::move(data);
    return Value();
}

ColorTransformData* ctData(NativeCall& c) {
    Object* o = c.thisObject();
    return o ? o->nativeAs<ColorTransformData>() : nullptr;
}

Value ctGetField(NativeCall& c) {
    ColorTransformData* d = ctData(c);
    return d ? Value(d->v[static_cast<Function*>(c.callee)->magic]) : Value();
}

Value ctSetField(NativeCall& c) {
    if (ColorTransformData* d = ctData(c)) d->v[static_cast<Function*>(c.callee)->magic] = c.vm.toNumber(c.args[0]);
    return Value();
}

Value ctToString(NativeCall& c) {
    std::string s = "(";
    for (int i = 0; i < 8; ++i) {
        if (i) s += ", ";
        s += std::string(kCtFields[i]) + "=" + c.vm.toString(c.vm.getMember(c.thisv, kCtFields[i]));
    }
    return s + ")";
}

Value ctGetRgb(NativeCall& c) {
    Vm& vm = c.vm;
    auto off = [&](const char* n) { return static_cast<uint32_t>(vm.toInt32(vm.getMember(c.thisv, n))) & 0xFF; };
    return static_cast<double>(off("redOffset") << 16 | off("greenOffset") << 8 | off("blueOffset"));
}

Value ctSetRgb(NativeCall& c) {
    Vm& vm = c.vm;
    uint32_t v = vm.toUint32(c.args[0]);
    const double parts[3] = {double(v >> 16 & 0xFF), double(v >> 8 & 0xFF), double(v & 0xFF)};
    for (int i = 0; i < 3; ++i) {
        vm.setMember(c.thisv, kCtFields[i], 0.0);
        vm.setMember(c.thisv, kCtFields[4 + i], parts[i]);
    }
    return Value();
}

Value ctConcat(NativeCall& c) {
    Vm& vm = c.vm;
    if (!c.args[0].isObject()) return Value();
    double a[8], b[8];
    for (int i = 0; i < 8; ++i) {
        a[i] = vm.toNumber(vm.getMember(c.thisv, kCtFields[i]));
        b[i] = vm.toNumber(vm.getMember(c.args[0], kCtFields[i]));
    }
    for (int i = 0; i < 4; ++i) {
        vm.setMember(c.thisv, kCtFields[4 + i], b[4 + i] * a[i] + a[4 + i]);
        vm.setMember(c.thisv, kCtFields[i], a[i] * b[i]);
    }
    return Value();
}

} // namespace

void installBitmapSupport(Vm& vm) {
    const uint32_t h = Attr::DontEnum;
    Object* geom = packageObject(vm, "flash.geom", Attr::DontEnum | Attr::OnlySwf8);
    if (!geom->findOwn("ColorTransform", true)) {
        Object* proto = vm.newObject();
        vm.defineClass(geom, "ColorTransform", ctConstruct, proto, h);
        vm.defineMethod(proto, "toString", ctToString, 0, h);
        vm.defineMethod(proto, "concat", ctConcat, 0, h);
        for (int i = 0; i < 8; ++i) {
            Property& p = proto->defineOwn(kCtFields[i], Value(), h);
            p.getter = vm.newNative(ctGetField, i);
            p.setter = vm.newNative(ctSetField, i);
        }
        defineAccessor(vm, proto, "rgb", ctGetRgb, ctSetRgb);
    }
}

} // namespace yx::avm1
