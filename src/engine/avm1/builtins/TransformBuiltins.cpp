// flash.geom.Transform and MovieClip.transform: a live view of a clip's matrix and colour
// transform. Reading gives fresh Matrix/ColorTransform objects; assigning one applies it.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/builtins/ClipBuiltins.h"

#include <array>
#include <cmath>

namespace yx::avm1 {

namespace {

// A Transform keeps the clip it shows.
class TransformObject : public Object {
public:
    explicit TransformObject(Object* proto) : Object(proto) {}
    // The script object of the clip shown; it is resolved through liveClip on each use rather than
    // being held as a display object.
    Object* clip = nullptr;
    // Marking clip keeps the clip's script object alive for as long as the Transform is reachable.
    void trace(Tracer& t) override {
        Object::trace(t);
        t.mark(clip);
    }
};

// The order matches both the ColorTransform constructor arguments in makeColorTransform and the
// slots array in setColorTransform.
constexpr std::array<const char*, 8> kCtFields = {
    "redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
    "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// Every Transform accessor starts here; when this is not a Transform or its clip has no display
// object, they return undefined.
DisplayObject* clipOf(NativeCall& c) {
    auto* t = dynamic_cast<TransformObject*>(c.thisObject());
    return t ? c.vm.displayOf(c.vm.liveClip(t->clip)) : nullptr;
}

// Looks up _global.flash.geom.<name> at call time; undefined when flash or geom is missing.
Value geomClass(Vm& vm, const char* name) {
    Object* flash = vm.get(vm.global, "flash").asObject();
    Object* geom = flash ? vm.get(flash, "geom").asObject() : nullptr;
    return geom ? vm.get(geom, name) : Value();
}

Value makeMatrix(Vm& vm, const DisplayObject::MatrixXform& m) {
    Value argv[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    // Unlike makeColorTransform, this uses the VM's stored matrixCtor rather than a lookup in
    // flash.geom.
    return vm.construct(vm.matrixCtor, Args(argv, 6));
}

Value makeColorTransform(Vm& vm, const DisplayObject::ColorXform& x) {
    Value argv[8] = {x.rMul, x.gMul, x.bMul, x.aMul, x.rAdd, x.gAdd, x.bAdd, x.aAdd};
    return vm.construct(geomClass(vm, "ColorTransform"), Args(argv, 8));
}

// A fresh Matrix is made on each read, so changing it does not move the clip until it is assigned
// back.
Value getMatrix(NativeCall& c) {
    DisplayObject* d = clipOf(c);
    return d ? makeMatrix(c.vm, d->matrix()) : Value();
}

Value setMatrix(NativeCall& c) {
    DisplayObject* d = clipOf(c);
    Object* m = c.args[0].asObject();
    if (!d || !m) return Value();
    DisplayObject::MatrixXform x;
    double* slots[6] = {&x.a, &x.b, &x.c, &x.d, &x.tx, &x.ty};
    const char* names[6] = {"a", "b", "c", "d", "tx", "ty"};
    // The six fields are read by name from any object, not only a Matrix, so a missing field
    // arrives as NaN.
    for (int i = 0; i < 6; ++i) *slots[i] = c.vm.toNumber(c.vm.get(m, names[i]));
    d->setMatrix(x);
    return Value();
}

// Read-only: installTransform gives this accessor no setter.
Value getConcatenatedMatrix(NativeCall& c) {
    DisplayObject* d = clipOf(c);
    return d ? makeMatrix(c.vm, d->concatenatedMatrix()) : Value();
}

Value getColorTransform(NativeCall& c) {
    DisplayObject* d = clipOf(c);
    return d ? makeColorTransform(c.vm, d->colorTransform()) : Value();
}

Value setColorTransform(NativeCall& c) {
    DisplayObject* d = clipOf(c);
    Object* o = c.args[0].asObject();
    if (!d || !o) return Value();
    DisplayObject::ColorXform x;
    double* slots[8] = {&x.rMul, &x.gMul, &x.bMul, &x.aMul, &x.rAdd, &x.gAdd, &x.bAdd, &x.aAdd};
    for (size_t i = 0; i < kCtFields.size(); ++i) {
        double v = c.vm.toNumber(c.vm.get(o, kCtFields[i]));
        // A non-finite value, a missing field included, keeps what a default ColorXform holds:
        // {redMultiplier: 0.5} sets only the red multiplier.
        if (std::isfinite(v)) *slots[i] = v;
    }
    d->setColorTransform(x);
    return Value();
}

Value getConcatenatedColorTransform(NativeCall& c) {
    DisplayObject* d = clipOf(c);
    return d ? makeColorTransform(c.vm, d->concatenatedColorTransform()) : Value();
}

// The stage box in whole pixels; an empty clip has none.
Value getPixelBounds(NativeCall& c) {
    DisplayObject* d = clipOf(c);
    if (!d) return Value();
    DisplayObject::Rect r = d->bounds(nullptr);
    Value argv[4] = {0.0, 0.0, 0.0, 0.0};
    // Outside these bounds the result is an all-zero rectangle; worked case: x 10.4 to 20.2 and y
    // 5.5 to 7.1 give x 10, y 5, width 11 and height 3.
    if (r.xMax >= r.xMin && r.xMin < 6710886) {
        argv[0] = std::floor(r.xMin);
        argv[1] = std::floor(r.yMin);
        argv[2] = std::ceil(r.xMax) - std::floor(r.xMin);
        argv[3] = std::ceil(r.yMax) - std::floor(r.yMin);
    }
    return c.vm.construct(c.vm.rectangleCtor, Args(argv, 4));
}

Value construct(NativeCall& c) {
    // new Transform(clip) makes the view itself; a Transform needs a clip to show.
    Object* clip = c.args[0].asObject();
    if (!c.vm.displayOf(clip)) return Value();
    // The prototype is read from the callee's "prototype" at construction time; construct makes
    // its own object rather than filling in thisObject as the other classes' constructors do.
    auto* t = c.vm.make<TransformObject>(c.callee ? c.vm.get(c.callee, "prototype").asObject()
                                                  : nullptr);
    t->clip = clip;
    return t;
}

Value clipTransform(NativeCall& c) {
    Object* self = c.thisObject();
    // Each read of clip.transform builds a new Transform through _global.flash.geom.Transform.
    if (!c.vm.displayOf(self)) return Value();
    Value ctor = geomClass(c.vm, "Transform");
    Value arg = self;
    return c.vm.construct(ctor, Args(&arg, 1));
}

// Assigning a Transform copies its matrix and colour transform onto the clip.
Value setClipTransform(NativeCall& c) {
    DisplayObject* d = c.vm.displayOf(c.thisObject());
    // Only a real Transform is accepted; state is copied from that Transform's clip as it is now,
    // so assigning another clip's transform copies that clip's current matrix and colour.
    auto* t = dynamic_cast<TransformObject*>(c.args[0].asObject());
    DisplayObject* from = t ? c.vm.displayOf(c.vm.liveClip(t->clip)) : nullptr;
    if (!d || !from) return Value();
    d->setMatrix(from->matrix());
    d->setColorTransform(from->colorTransform());
    return Value();
}

} // namespace

void installTransform(Vm& vm) {
    const uint32_t h = Attr::DontEnum;
    // flash.geom is hidden from for..in and carries the OnlySwf8 attribute.
    Object* geom = packageObject(vm, "flash.geom", Attr::DontEnum | Attr::OnlySwf8);
    Object* proto = vm.newObject();
    Function* ctor = vm.defineClass(geom, "Transform", construct, proto, h);
    // The same function serves as the class function and as nativeConstruct.
    ctor->nativeConstruct = construct;
    defineAccessor(vm, proto, "matrix", getMatrix, setMatrix, h);
    // A null setter makes this accessor and the other concatenated ones and pixelBounds read-only.
    defineAccessor(vm, proto, "concatenatedMatrix", getConcatenatedMatrix, nullptr, h);
    defineAccessor(vm, proto, "colorTransform", getColorTransform, setColorTransform, h);
    defineAccessor(vm, proto, "concatenatedColorTransform", getConcatenatedColorTransform, nullptr,
                   h);
    defineAccessor(vm, proto, "pixelBounds", getPixelBounds, nullptr, h);
    // The transform accessor is installed on the MovieClip prototype, so every clip gets it.
    defineAccessor(vm, vm.movieClipProto, "transform", clipTransform, setClipTransform, h);
}

} // namespace yx::avm1
