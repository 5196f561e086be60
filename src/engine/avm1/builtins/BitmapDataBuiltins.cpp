// flash.display.BitmapData (SWF 8). Instances hold a shared pixel store; the operations
// themselves live in BitmapOps. Methods answer -1 when the bitmap was disposed or a required
// argument is missing, as the player did.
#include "engine/avm1/builtins/BitmapData.h"

#include "engine/avm1/BitmapOps.h"
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <cmath>

namespace yx::avm1 {

namespace {

using bitmap::IRect;
using player::BitmapPixels;

class BitmapDataNative final : public NativeData {
public:
    std::shared_ptr<BitmapPixels> pixels; // null once disposed
    std::shared_ptr<void> charge;         // the pixels' share of the movie's memory budget
};

Function* bitmapDataCtor(Vm& vm) {
    Object* display = packageObject(vm, "flash.display", Attr::DontEnum | Attr::OnlySwf8);
    Property* p = display->findOwn("BitmapData", true);
    Object* o = p ? p->value.asObject() : nullptr;
    return o && o->isFunction() ? static_cast<Function*>(o) : nullptr;
}

BitmapDataNative* nativeOf(const Value& v) {
    Object* o = v.asObject();
    return o ? o->nativeAs<BitmapDataNative>() : nullptr;
}

const Value kFail(-1);

// Largest bitmaps the player allows: 2880 a side before SWF 10, then 8191 a side and
// 16,777,215 pixels in all.
bool sizeAllowed(int version, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    if (version < 10) return w <= 2880 && h <= 2880;
    return w <= 8191 && h <= 8191 && static_cast<int64_t>(w) * h <= 16777215;
}

bool readRect(Vm& vm, const Value& v, IRect& r) {
    Object* o = v.asObject();
    if (!o) return false;
    const char* names[4] = {"x", "y", "width", "height"};
    int out[4];
    for (int i = 0; i < 4; ++i) {
        Value f;
        if (!vm.getProperty(o, names[i], f, v)) return false;
        out[i] = vm.toInteger(f);
    }
    r = {out[0], out[1], out[2], out[3]};
    return true;
}

// Anything else reads as (0, 0), a missing coordinate as 0.
bool readPoint(Vm& vm, const Value& v, int& x, int& y) {
    x = y = 0;
    Object* o = v.asObject();
    if (!o) return false;
    x = vm.toInteger(vm.getMember(v, "x"));
    y = vm.toInteger(vm.getMember(v, "y"));
    return true;
}

Value newRect(Vm& vm, double x, double y, double w, double h) {
    Value argv[4] = {x, y, w, h};
    return vm.construct(vm.rectangleCtor, Args(argv, 4));
}

// ---- construction and the basic properties ----

uint64_t pixelBytes(int w, int h) { return uint64_t(w) * uint64_t(h) * 4; }

// The pixels are charged to the movie's budget before they are made: null when refused
// (the movie is then stopped).
Value makeInstance(Vm& vm, Object* target, Function* ctor, std::shared_ptr<BitmapPixels> px,
                   std::shared_ptr<void> charge) {
    Object* o = target;
    if (!o) {
        Object* proto = ctor ? vm.get(ctor, "prototype").asObject() : nullptr;
        o = vm.make<Object>(proto);
        if (ctor) o->defineOwn("__constructor__", ctor, Attr::Hidden);
    }
    auto data = std::make_unique<BitmapDataNative>();
    data->pixels = std::move(px);
    data->charge = std::move(charge);
    o->native = std::move(data);
    return o;
}

Value bdConstruct(NativeCall& c) {
    Vm& vm = c.vm;
    if (c.args.size() < 2) return Value();
    int w = vm.toInteger(c.args[0]), h = vm.toInteger(c.args[1]);
    if (!sizeAllowed(vm.version(), w, h)) return Value();
    auto charge = vm.host().chargeBitmap(pixelBytes(w, h));
    if (!charge) return Value();
    bool transparent = c.args.size() < 3 || vm.toBool(c.args[2]);
    uint32_t fill = c.args.size() < 4 ? 0xFFFFFFFFu : vm.toUint32(c.args[3]);
    auto px = std::make_shared<BitmapPixels>(w, h, transparent, 0);
    bitmap::fillRect(*px, {0, 0, w, h}, fill);
    Object* target = c.construct ? c.thisObject() : nullptr;
    return makeInstance(vm, target, static_cast<Function*>(c.callee), std::move(px),
                        std::move(charge));
}

BitmapPixels* live(NativeCall& c) {
    BitmapDataNative* n = nativeOf(c.thisv);
    return n ? n->pixels.get() : nullptr;
}

BitmapPixels* liveArg(const Value& v) {
    BitmapDataNative* n = nativeOf(v);
    return n ? n->pixels.get() : nullptr;
}

Value bdWidth(NativeCall& c) {
    BitmapPixels* b = live(c);
    return b ? Value(b->width) : kFail;
}
Value bdHeight(NativeCall& c) {
    BitmapPixels* b = live(c);
    return b ? Value(b->height) : kFail;
}
Value bdTransparent(NativeCall& c) {
    BitmapPixels* b = live(c);
    return b ? Value(b->transparent) : kFail;
}
Value bdRectangle(NativeCall& c) {
    BitmapPixels* b = live(c);
    return b ? newRect(c.vm, 0, 0, b->width, b->height) : kFail;
}

Value bdDispose(NativeCall& c) {
    BitmapDataNative* n = nativeOf(c.thisv);
    if (!n || !n->pixels) return kFail;
    n->pixels.reset();
    n->charge.reset();
    return Value();
}

// Methods not built yet: they refuse on a disposed bitmap like the others and otherwise
// leave the pixels alone.
Value bdUnsupported(NativeCall& c) { return live(c) ? Value() : kFail; }

Value bdClone(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b) return kFail;
    auto charge = c.vm.host().chargeBitmap(pixelBytes(b->width, b->height));
    if (!charge) return Value();
    auto copy = std::make_shared<BitmapPixels>(*b);
    copy->version = 1;
    return makeInstance(c.vm, nullptr, bitmapDataCtor(c.vm), std::move(copy), std::move(charge));
}

// ---- pixels ----

Value bdGetPixel(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.size() < 2) return kFail;
    uint32_t p = bitmap::getPixel32(*b, c.vm.toInteger(c.args[0]), c.vm.toInteger(c.args[1]));
    return static_cast<double>(p & 0xFFFFFF);
}

Value bdGetPixel32(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.size() < 2) return kFail;
    int x = c.vm.toInteger(c.args[0]), y = c.vm.toInteger(c.args[1]);
    if (!b->contains(x, y)) return 0;
    uint32_t p = bitmap::getPixel32(*b, x, y);
    return static_cast<double>(static_cast<int32_t>(p));
}

Value bdSetPixel(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.size() < 3) return kFail;
    bitmap::setPixel(*b, c.vm.toInteger(c.args[0]), c.vm.toInteger(c.args[1]), c.vm.toUint32(c.args[2]));
    return 0;
}

Value bdSetPixel32(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.size() < 3) return kFail;
    bitmap::setPixel32(*b, c.vm.toInteger(c.args[0]), c.vm.toInteger(c.args[1]), c.vm.toUint32(c.args[2]));
    return 0;
}

Value bdFillRect(NativeCall& c) {
    BitmapPixels* b = live(c);
    IRect r;
    if (!b || c.args.size() < 2 || !readRect(c.vm, c.args[0], r)) return kFail;
    bitmap::fillRect(*b, r, c.vm.toUint32(c.args[1]));
    return 0;
}

Value bdFloodFill(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.size() < 3) return kFail;
    return bitmap::floodFill(*b, c.vm.toInteger(c.args[0]), c.vm.toInteger(c.args[1]),
                             c.vm.toUint32(c.args[2]))
               ? 1
               : 0;
}

Value bdGetColorBoundsRect(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.size() < 2) return kFail;
    bool find = c.args.size() < 3 || c.vm.toBool(c.args[2]);
    IRect r = bitmap::colorBoundsRect(*b, c.vm.toUint32(c.args[0]), c.vm.toUint32(c.args[1]), find);
    return newRect(c.vm, r.x, r.y, r.w, r.h);
}

Value bdScroll(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.size() < 2) return kFail;
    bitmap::scroll(*b, c.vm.toInteger(c.args[0]), c.vm.toInteger(c.args[1]));
    return 0;
}

// ---- copies between bitmaps ----

// Common start of (source, sourceRect, destPoint, ...) methods.
struct CopyArgs {
    BitmapPixels* dst = nullptr;
    BitmapPixels* src = nullptr;
    IRect rect;
    int dx = 0, dy = 0;
};

// 0 when usable, else the player's answer: -1 missing arguments (or this disposed), -2 the
// source is no BitmapData, -3 it was disposed, -4 the rectangle is not one.
int copyArgs(NativeCall& c, size_t required, CopyArgs& a) {
    a.dst = live(c);
    if (!a.dst || c.args.size() < required) return -1;
    BitmapDataNative* n = nativeOf(c.args[0]);
    if (!n) return -2;
    a.src = n->pixels.get();
    if (!a.src) return -3;
    if (!readRect(c.vm, c.args[1], a.rect)) return -4;
    readPoint(c.vm, c.args[2], a.dx, a.dy);
    return 0;
}

Value bdCopyPixels(NativeCall& c) {
    CopyArgs a;
    if (int e = copyArgs(c, 3, a)) return e;
    BitmapPixels* alpha = c.args.size() > 3 ? liveArg(c.args[3]) : nullptr;
    int ax = 0, ay = 0;
    if (alpha && c.args.size() > 4) readPoint(c.vm, c.args[4], ax, ay);
    bool mergeAlpha = c.args.size() > 5 && c.vm.toBool(c.args[5]);
    bitmap::copyPixels(*a.dst, *a.src, a.rect, a.dx, a.dy, alpha, ax, ay, mergeAlpha);
    return 0;
}

Value bdCopyChannel(NativeCall& c) {
    CopyArgs a;
    if (int e = copyArgs(c, 5, a)) return e;
    bitmap::copyChannel(*a.dst, *a.src, a.rect, a.dx, a.dy, c.vm.toInteger(c.args[3]),
                        c.vm.toInteger(c.args[4]));
    return kFail; // what the player answers on success too
}

Value bdMerge(NativeCall& c) {
    CopyArgs a;
    if (int e = copyArgs(c, 6, a)) return e;
    Vm& vm = c.vm;
    // A missing alpha multiplier takes all of the source's alpha.
    int alphaMult = c.args.size() > 6 ? vm.toInteger(c.args[6]) : 256;
    bitmap::merge(*a.dst, *a.src, a.rect, a.dx, a.dy, vm.toInteger(c.args[3]), vm.toInteger(c.args[4]),
                  vm.toInteger(c.args[5]), alphaMult);
    return kFail; // what the player answers on success too
}

Value bdThreshold(NativeCall& c) {
    CopyArgs a;
    if (int e = copyArgs(c, 5, a)) return e;
    Vm& vm = c.vm;
    std::string opName = vm.toString(c.args[3]);
    // An operation the player does not know works as "<".
    auto op = bitmap::thresholdOp(opName.data(), opName.size()).value_or(bitmap::ThresholdOp::Less);
    uint32_t t = vm.toUint32(c.args[4]);
    uint32_t color = c.args.size() > 5 ? vm.toUint32(c.args[5]) : 0;
    uint32_t mask = c.args.size() > 6 ? vm.toUint32(c.args[6]) : 0xFFFFFFFFu;
    bool copySource = c.args.size() > 7 && vm.toBool(c.args[7]);
    return bitmap::threshold(*a.dst, *a.src, a.rect, a.dx, a.dy, op, t, color, mask, copySource);
}

Value bdPixelDissolve(NativeCall& c) {
    CopyArgs a;
    // Any unusable source bitmap (missing, not one, disposed) answers -1 here.
    if (int e = copyArgs(c, 3, a)) return e == -2 || e == -3 ? -1 : e;
    Vm& vm = c.vm;
    int32_t seed = c.args.size() > 3 ? vm.toInt32(c.args[3]) : 0;
    // Without a pixel count nothing is dissolved.
    if (c.args.size() <= 4) return seed;
    int n = vm.toInteger(c.args[4]);
    uint32_t fill = c.args.size() > 5 ? vm.toUint32(c.args[5]) : 0;
    return bitmap::pixelDissolve(*a.dst, *a.src, a.rect, a.dx, a.dy, seed, n, fill);
}

Value bdNoise(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.empty()) return kFail;
    Vm& vm = c.vm;
    int low = c.args.size() > 1 ? vm.toInteger(c.args[1]) : 0;
    int high = c.args.size() > 2 ? vm.toInteger(c.args[2]) : 255;
    int channels = c.args.size() > 3 ? vm.toInteger(c.args[3]) : 7;
    bool gray = c.args.size() > 4 && vm.toBool(c.args[4]);
    bitmap::noise(*b, vm.toInt32(c.args[0]), low, high, channels, gray);
    return 0;
}

bitmap::ColorXform readColorTransform(Vm& vm, const Value& v) {
    auto n = [&](const char* name, double dflt) {
        Value f = vm.getMember(v, name);
        return f.isUndefined() ? dflt : vm.toNumber(f);
    };
    bitmap::ColorXform x;
    x.rm = n("redMultiplier", 1);
    x.gm = n("greenMultiplier", 1);
    x.bm = n("blueMultiplier", 1);
    x.am = n("alphaMultiplier", 1);
    x.ro = n("redOffset", 0);
    x.go = n("greenOffset", 0);
    x.bo = n("blueOffset", 0);
    x.ao = n("alphaOffset", 0);
    return x;
}

Value bdColorTransform(NativeCall& c) {
    BitmapPixels* b = live(c);
    IRect r;
    if (!b || c.args.size() < 2) return kFail;
    if (!readRect(c.vm, c.args[0], r)) return -2;
    Object* ct = c.args[1].asObject();
    Object* ctCtor = c.vm.getMember(c.vm.getMember(c.vm.getMember(c.vm.global, "flash"), "geom"),
                                    "ColorTransform").asObject();
    if (!ct || !ctCtor || !c.vm.isInstanceOf(ct, ctCtor)) return -3;
    bitmap::colorTransform(*b, r, readColorTransform(c.vm, c.args[1]));
    return kFail;
}

Value bdCompare(NativeCall& c) {
    BitmapPixels* a = live(c);
    if (!a || c.args.empty()) return kFail;
    BitmapPixels* b = liveArg(c.args[0]);
    if (!b) return -2;
    if (a->width != b->width) return -3;
    if (a->height != b->height) return -4;
    auto charge = c.vm.host().chargeBitmap(pixelBytes(a->width, a->height));
    if (!charge) return Value();
    auto out = std::make_shared<BitmapPixels>();
    if (!bitmap::compare(*a, *b, *out)) return 0;
    return makeInstance(c.vm, nullptr, bitmapDataCtor(c.vm), std::move(out), std::move(charge));
}

// A point argument that must have both coordinates.
bool readPointStrict(Vm& vm, const Value& v, int& x, int& y) {
    Object* o = v.asObject();
    if (!o || !vm.hasProperty(o, "x") || !vm.hasProperty(o, "y")) return false;
    return readPoint(vm, v, x, y);
}

// Answers: -2 bad first point, -3 bad second object (or a disposed bitmap), -4 bad second
// bitmap point.
Value bdHitTest(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.size() < 3) return kFail;
    Vm& vm = c.vm;
    int px, py;
    if (!readPointStrict(vm, c.args[0], px, py)) return -2;
    int t1 = vm.toInteger(c.args[1]);
    const Value& other = c.args[2];
    if (BitmapDataNative* on = nativeOf(other)) {
        if (!on->pixels) return -3;
        int ox = 0, oy = 0;
        if (c.args.size() > 3 && !readPointStrict(vm, c.args[3], ox, oy)) {
            // The player blames the first point unless that one is a real Point.
            Object* first = c.args[0].asObject();
            return first && vm.isInstanceOf(first, vm.pointCtor) ? -4 : -2;
        }
        int t2 = c.args.size() > 4 ? vm.toInteger(c.args[4]) : 1;
        return bitmap::hitBitmaps(*b, px, py, t1, *on->pixels, ox, oy, t2);
    }
    Object* o = other.asObject();
    if (!o) return -3;
    IRect r;
    if (readRect(vm, other, r)) return bitmap::hitRect(*b, px, py, t1, r);
    int x, y;
    if (readPointStrict(vm, other, x, y)) return bitmap::hitPoint(*b, px, py, t1, x, y);
    return -3;
}

Value bdApplyFilter(NativeCall& c) {
    CopyArgs a;
    if (int e = copyArgs(c, 4, a)) return e;
    Vm& vm = c.vm;
    Object* f = c.args[3].asObject();
    if (!f) return kFail;
    // Only a colour matrix filter: a convolution filter also has a matrix of numbers.
    Object* filters = packageObject(vm, "flash.filters", Attr::DontEnum | Attr::OnlySwf8);
    Object* cmf = vm.get(filters, "ColorMatrixFilter").asObject();
    Value matrix = cmf && vm.isInstanceOf(f, cmf) ? vm.getMember(f, "matrix") : Value();
    Object* m = matrix.asObject();
    if (m && lengthOf(vm, m) >= 20) {
        double mm[20];
        std::vector<Value> items = arrayItems(vm, m);
        for (int i = 0; i < 20; ++i) mm[i] = vm.toNumber(items[i]);
        bitmap::colorMatrix(*a.dst, *a.src, a.rect, a.dx, a.dy, mm);
        return 0;
    }
    // Other filters: the source is copied unfiltered.
    bitmap::copyPixels(*a.dst, *a.src, a.rect, a.dx, a.dy, nullptr, 0, 0, false);
    return 0;
}

Value bdGenerateFilterRect(NativeCall& c) {
    BitmapPixels* b = live(c);
    IRect r;
    if (!b || c.args.size() < 2 || !readRect(c.vm, c.args[0], r)) return kFail;
    return newRect(c.vm, r.x, r.y, r.w, r.h);
}

Value bdLoadBitmap(NativeCall& c) {
    Vm& vm = c.vm;
    if (c.args.empty()) return Value();
    std::shared_ptr<BitmapPixels> px = vm.host().exportedBitmap(vm.toString(c.args[0]));
    if (!px) return Value();
    auto charge = vm.host().chargeBitmap(pixelBytes(px->width, px->height));
    if (!charge) return Value();
    return makeInstance(vm, nullptr, bitmapDataCtor(vm), std::move(px), std::move(charge));
}

Value bdDraw(NativeCall& c) {
    BitmapPixels* b = live(c);
    if (!b || c.args.empty()) return kFail;
    Vm& vm = c.vm;
    BitmapDrawRequest req;
    Object* src = c.args[0].asObject();
    if (!src) return kFail;
    if (BitmapPixels* sb = liveArg(c.args[0])) {
        req.sourceBitmap = sb;
    } else if (DisplayObject* d = vm.displayOf(vm.liveClip(src))) {
        req.sourceClip = d;
    } else {
        return kFail;
    }
    if (Object* m = c.args[1].asObject()) {
        const char* names[6] = {"a", "b", "c", "d", "tx", "ty"};
        for (int i = 0; i < 6; ++i) req.matrix[i] = vm.toNumber(vm.get(m, names[i]));
    }
    if (c.args[2].isObject()) {
        bitmap::ColorXform x = readColorTransform(vm, c.args[2]);
        const double v[8] = {x.rm, x.gm, x.bm, x.am, x.ro, x.go, x.bo, x.ao};
        std::copy(v, v + 8, req.color);
    }
    IRect clip;
    if (c.args.size() > 4 && readRect(vm, c.args[4], clip)) {
        req.hasClip = true;
        req.clip[0] = clip.x;
        req.clip[1] = clip.y;
        req.clip[2] = clip.w;
        req.clip[3] = clip.h;
    }
    req.smoothing = c.args.size() > 5 && vm.toBool(c.args[5]);
    vm.host().drawIntoBitmap(*b, req);
    b->touch();
    return 0;
}

// MovieClip.attachBitmap(bitmap, depth, pixelSnapping, smoothing)
Value mcAttachBitmap(NativeCall& c) {
    Vm& vm = c.vm;
    Object* self = c.thisObject();
    DisplayObject* d = self ? vm.displayOf(vm.liveClip(self)) : nullptr;
    BitmapDataNative* n = nativeOf(c.args[0]);
    if (!d || !n || !n->pixels || c.args.size() < 2) return Value();
    std::string snapping = c.args.size() > 2 ? vm.toString(c.args[2]) : "auto";
    bool smoothing = c.args.size() > 3 && vm.toBool(c.args[3]);
    d->attachBitmap(n->pixels, vm.toInteger(c.args[1]), snapping != "never", smoothing);
    return Value();
}

} // namespace

std::shared_ptr<player::BitmapPixels> bitmapPixelsOf(const Value& v) {
    BitmapDataNative* n = nativeOf(v);
    return n ? n->pixels : nullptr;
}

void installBitmapData(Vm& vm) {
    Object* display = packageObject(vm, "flash.display", Attr::DontEnum | Attr::OnlySwf8);
    const uint32_t h = Attr::DontEnum;
    Object* proto = vm.newObject();
    Function* ctor = vm.defineClass(display, "BitmapData", nullptr, proto, h);
    ctor->native = nullptr;
    ctor->nativeConstruct = bdConstruct;
    vm.defineMethod(ctor, "loadBitmap", bdLoadBitmap, 0, h);
    const struct {
        const char* name;
        int value;
    } channels[] = {{"RED_CHANNEL", 1}, {"GREEN_CHANNEL", 2}, {"BLUE_CHANNEL", 4}, {"ALPHA_CHANNEL", 8}};
    for (auto& ch : channels) ctor->defineOwn(ch.name, ch.value, 0);
    // Listed by for..in, as the player's own properties were.
    defineAccessor(vm, proto, "width", bdWidth, nullptr, 0);
    defineAccessor(vm, proto, "height", bdHeight, nullptr, 0);
    defineAccessor(vm, proto, "rectangle", bdRectangle, nullptr, 0);
    defineAccessor(vm, proto, "transparent", bdTransparent, nullptr, 0);
    const struct {
        const char* name;
        NativeFn fn;
    } methods[] = {
        {"getPixel", bdGetPixel},
        {"getPixel32", bdGetPixel32},
        {"setPixel", bdSetPixel},
        {"setPixel32", bdSetPixel32},
        {"fillRect", bdFillRect},
        {"floodFill", bdFloodFill},
        {"getColorBoundsRect", bdGetColorBoundsRect},
        {"scroll", bdScroll},
        {"copyPixels", bdCopyPixels},
        {"copyChannel", bdCopyChannel},
        {"merge", bdMerge},
        {"threshold", bdThreshold},
        {"pixelDissolve", bdPixelDissolve},
        {"noise", bdNoise},
        {"colorTransform", bdColorTransform},
        {"compare", bdCompare},
        {"hitTest", bdHitTest},
        {"applyFilter", bdApplyFilter},
        {"generateFilterRect", bdGenerateFilterRect},
        {"draw", bdDraw},
        {"clone", bdClone},
        {"dispose", bdDispose},
        {"paletteMap", bdUnsupported},
        {"perlinNoise", bdUnsupported},
    };
    for (auto& m : methods) vm.defineMethod(proto, m.name, m.fn, 0, h);
    if (vm.movieClipProto)
        vm.defineMethod(vm.movieClipProto, "attachBitmap", mcAttachBitmap, 0, Attr::Hidden | Attr::OnlySwf8);
}

} // namespace yx::avm1
