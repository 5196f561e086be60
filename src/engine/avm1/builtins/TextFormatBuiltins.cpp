// TextFormat: a bag of optional character and paragraph attributes. Its properties are
// getter/setter pairs on the prototype that convert what is written the way Flash Player
// did (integers rounded, margins never negative, colours as unsigned numbers).

#include <climits>
#include <cmath>

#include "engine/avm1/builtins/TextBuiltins.h"

namespace yx::avm1 {

using format::TextAlign;

namespace {

// Native data hung on each script TextFormat object: the shared format::TextFormat plus a display
// mode that lives beside it and starts as "block".
struct TextFormatObject : TextFormatData {
    std::string display = "block";
};

// The getter, the setter and getTextExtent all return undefined without touching anything when
// this lookup yields null, e.g. when a TextFormat accessor is applied to an ordinary object.
TextFormatObject* dataOf(Object* o) { return o ? o->nativeAs<TextFormatObject>() : nullptr; }

// Each value is the magic number given to a property's getter and setter natives in
// installTextFormat, and its index into kNames, so the two lists must stay in the same order;
// PropCount sizes the name table and the install loop.
enum Prop : int {
    Font, Size, Color, Url, Target, Bold, Italic, Underline, Align, LeftMargin, RightMargin,
    Indent, Leading, BlockIndent, TabStops, Bullet, Kerning, LetterSpacing, Display, PropCount
};
// In the order for..in lists them.
const char* const kNames[PropCount] = {
    "font",     "size",       "color",       "url",    "target",  "bold",        "italic",
    "underline", "align",     "leftMargin",  "rightMargin", "indent", "leading", "blockIndent",
    "tabStops", "bullet",     "kerning",     "letterSpacing", "display"};

// A pixel or point count as the player stores it: rounded half to even from SWF 8 and cut
// toward zero before; what does not fit a 32-bit integer becomes its lowest value.
double toStoredInt(Vm& vm, double v) {
    // nearbyint rounds to nearest even under the default rounding mode: 3.5 becomes 4 and 2.5
    // becomes 2 from SWF 8, while trunc gives 3 and 2 before, and -2.7 becomes -2.
    double r = vm.version() >= 8 ? std::nearbyint(v) : std::trunc(v);
    // NaN, infinities and e.g. 3e9 all land here and are stored as -2147483648.
    if (!std::isfinite(r) || r < INT_MIN || r > INT_MAX) return INT_MIN;
    return r;
}

// Left and any value outside the four named ones both read back as "left".
const char* alignName(TextAlign a) {
    switch (a) {
    case TextAlign::Right: return "right";
    case TextAlign::Center: return "center";
    case TextAlign::Justify: return "justify";
    default: return "left";
    }
}

// The text is compared with equalsFolded; on no match out is left untouched and false is returned,
// so callers keep the alignment they had.
bool parseAlign(std::string_view s, TextAlign& out) {
    if (equalsFolded(s, "left")) out = TextAlign::Left;
    else if (equalsFolded(s, "right")) out = TextAlign::Right;
    else if (equalsFolded(s, "center")) out = TextAlign::Center;
    else if (equalsFolded(s, "justify")) out = TextAlign::Justify;
    else return false;
    return true;
}

// Unset attributes read as null rather than undefined.
template <class T> Value opt(const std::optional<T>& v) {
    return v ? Value(*v) : Value::null();
}

// One native serves every property; the callee's magic, fixed at install, picks the attribute.
Value getProp(NativeCall& c) {
    TextFormatObject* d = dataOf(c.thisObject());
    if (!d) return Value();
    const format::TextFormat& f = d->format;
    switch (static_cast<Function*>(c.callee)->magic) {
    case Font: return opt(f.font);
    case Size: return opt(f.size);
    // The colour is handed to script as a plain number, e.g. 0xFF0000 reads as 16711680.
    case Color: return f.color ? Value(double(*f.color)) : Value::null();
    case Url: return opt(f.url);
    case Target: return opt(f.target);
    case Bold: return opt(f.bold);
    case Italic: return opt(f.italic);
    case Underline: return opt(f.underline);
    case Align: return f.align ? Value(alignName(*f.align)) : Value::null();
    case LeftMargin: return opt(f.leftMargin);
    case RightMargin: return opt(f.rightMargin);
    case Indent: return opt(f.indent);
    case Leading: return opt(f.leading);
    case BlockIndent: return opt(f.blockIndent);
    case TabStops: {
        if (!f.tabStops) return Value::null();
        // A fresh array is built on each read, so editing the returned array changes nothing until
        // it is assigned back through the setter.
        std::vector<Value> items(f.tabStops->begin(), f.tabStops->end());
        return c.vm.newArray(items);
    }
    case Bullet: return opt(f.bullet);
    case Kerning: return opt(f.kerning);
    case LetterSpacing: return opt(f.letterSpacing);
    // Display is never null: setFrom only ever stores "block", "inline" or "none".
    case Display: return Value(d->display);
    default: return Value();
    }
}

// Writes one attribute from a script value; null and undefined clear it.
void setFrom(Vm& vm, TextFormatObject& d, int prop, const Value& v) {
    format::TextFormat& f = d.format;
    // Display takes no null-clearing: null, undefined and any string other than exactly "inline"
    // or "none" store "block", so "INLINE" also becomes "block".
    if (prop == Display) {
        std::string s = v.isNullish() ? std::string() : vm.toString(v);
        d.display = s == "inline" || s == "none" ? s : "block";
        return;
    }
    if (prop == Align && v.isNullish()) return; // alignment is never cleared
    if (v.isNullish()) {
        switch (prop) {
        case Font: f.font.reset(); break;
        case Size: f.size.reset(); break;
        case Color: f.color.reset(); break;
        case Url: f.url.reset(); break;
        case Target: f.target.reset(); break;
        case Bold: f.bold.reset(); break;
        case Italic: f.italic.reset(); break;
        case Underline: f.underline.reset(); break;
        case Align: f.align.reset(); break;
        case LeftMargin: f.leftMargin.reset(); break;
        case RightMargin: f.rightMargin.reset(); break;
        case Indent: f.indent.reset(); break;
        case Leading: f.leading.reset(); break;
        case BlockIndent: f.blockIndent.reset(); break;
        case TabStops: f.tabStops.reset(); break;
        case Bullet: f.bullet.reset(); break;
        case Kerning: f.kerning.reset(); break;
        case LetterSpacing: f.letterSpacing.reset(); break;
        }
        return;
    }
    // Negative numbers and NaN both fail x > 0 and become 0 before rounding, so -3.7 stores 0 and
    // 3.7 stores 4 from SWF 8 or 3 before.
    auto margin = [&](double x) { return toStoredInt(vm, x > 0 ? x : 0); };
    // Before SWF 8 indents and leading were never negative either.
    auto signedInt = [&](double x) { return vm.version() >= 8 ? toStoredInt(vm, x) : margin(x); };
    switch (prop) {
    case Font: f.font = vm.toString(v); break;
    case Size: f.size = toStoredInt(vm, vm.toNumber(v)); break;
    // toUint32 wraps, so -1 stores 4294967295.
    case Color: f.color = vm.toUint32(v); break;
    case Url: f.url = vm.toString(v); break;
    case Target: f.target = vm.toString(v); break;
    case Bold: f.bold = vm.toBool(v); break;
    case Italic: f.italic = vm.toBool(v); break;
    case Underline: f.underline = vm.toBool(v); break;
    case Align: {
        TextAlign a;
        // An unknown alignment string leaves the previous alignment in place.
        if (parseAlign(vm.toString(v), a)) f.align = a;
        break;
    }
    case LeftMargin: f.leftMargin = margin(vm.toNumber(v)); break;
    case RightMargin: f.rightMargin = margin(vm.toNumber(v)); break;
    case Indent: f.indent = signedInt(vm.toNumber(v)); break;
    case Leading: f.leading = signedInt(vm.toNumber(v)); break;
    case BlockIndent: f.blockIndent = signedInt(vm.toNumber(v)); break;
    case TabStops: {
        Object* a = v.asObject();
        // A non-object value such as a number leaves the tab stops unchanged.
        if (!a) break;
        std::vector<double> stops;
        // Each stop is rounded like size, so [10.5, "20"] stores 10 and 20 under SWF 8.
        for (const Value& item : arrayItems(vm, a)) stops.push_back(toStoredInt(vm, vm.toNumber(item)));
        f.tabStops = std::move(stops);
        break;
    }
    case Bullet: f.bullet = vm.toBool(v); break;
    case Kerning: f.kerning = vm.toBool(v); break;
    // Letter spacing alone keeps fractions; it is not rounded.
    case LetterSpacing: f.letterSpacing = vm.toNumber(v); break;
    }
}

// Setter shared by all properties; the callee's magic picks the attribute just as in getProp, and
// the result is always undefined.
Value setProp(NativeCall& c) {
    if (TextFormatObject* d = dataOf(c.thisObject()))
        setFrom(c.vm, *d, static_cast<Function*>(c.callee)->magic, c.args[0]);
    return Value();
}

// new TextFormat(font, size, color, bold, italic, underline, url, target, align,
//                leftMargin, rightMargin, indent, leading): numbers cut to integers.
Value construct(NativeCall& c) {
    Object* o = c.thisObject();
    // Calling TextFormat without new attaches no data, so the object it runs on does not become a
    // TextFormat.
    if (!o || !c.construct) return Value();
    auto data = std::make_unique<TextFormatObject>();
    format::TextFormat& f = data->format;
    Vm& vm = c.vm;
    // A missing, null or undefined argument leaves that attribute unset, so it reads back as null.
    auto given = [&](size_t i) { return i < c.args.size() && !c.args[i].isNullish(); };
    if (given(0)) f.font = vm.toString(c.args[0]);
    // Unlike the setter, these go through toInt32, so values wrap instead of becoming INT_MIN, and
    // negative margins are kept: a leftMargin of -5 stays -5 here but is stored as 0 by the
    // setter.
    if (given(1)) f.size = vm.toInt32(c.args[1]);
    if (given(2)) f.color = vm.toUint32(c.args[2]);
    if (given(3)) f.bold = vm.toBool(c.args[3]);
    if (given(4)) f.italic = vm.toBool(c.args[4]);
    if (given(5)) f.underline = vm.toBool(c.args[5]);
    if (given(6)) f.url = vm.toString(c.args[6]);
    if (given(7)) f.target = vm.toString(c.args[7]);
    if (given(8)) {
        TextAlign a;
        if (parseAlign(vm.toString(c.args[8]), a)) f.align = a;
    }
    if (given(9)) f.leftMargin = vm.toInt32(c.args[9]);
    if (given(10)) f.rightMargin = vm.toInt32(c.args[10]);
    if (given(11)) f.indent = vm.toInt32(c.args[11]);
    if (given(12)) f.leading = vm.toInt32(c.args[12]);
    // Display keeps its "block" default; the constructor has no argument for it.
    o->native = std::move(data);
    return Value();
}

// getTextExtent(text[, width]): the text's size in this format, and the field that would
// hold it (a given width is kept, the height follows).
Value getTextExtent(NativeCall& c) {
    TextFormatObject* d = dataOf(c.thisObject());
    // Without a text argument the result is undefined.
    if (!d || c.args.empty()) return Value();
    Vm& vm = c.vm;
    const std::string text = vm.toString(c.args[0]);
    double wrap = 0;
    // A width only counts when it is finite and positive; 0, a negative number, NaN or Infinity
    // all measure without wrapping.
    if (c.args.size() > 1 && !c.args[1].isUndefined()) {
        const double w = vm.toNumber(c.args[1]);
        if (std::isfinite(w) && w > 0) wrap = w;
    }
    // The format is copied so that the 12-point and Times New Roman defaults below apply to this
    // measurement only and never show on the object.
    format::TextFormat f = d->format;
    if (!f.size) f.size = 12.0;
    if (!f.font) f.font = std::string("Times New Roman");
    double m[4] = {0, 0, 0, 0};
    DisplayObject* root = vm.host().level(0);
    // Measurement is delegated to the level-0 display object, which fills m with ascent, descent,
    // width and height; no level 0 or a failed measurement yields undefined.
    if (!root || !root->textExtent(f, text, wrap, m)) return Value();
    Object* o = vm.newObject();
    o->deleteProtoSlot();
    o->defineOwn("ascent", m[0]);
    o->defineOwn("descent", m[1]);
    o->defineOwn("width", m[2]);
    o->defineOwn("height", m[3]);
    // Worked case: text measuring 100 by 14 gives a field of 104 by 18 unwrapped; with a width of
    // 150.7 the field width is floored to 150 and only the height follows the text.
    o->defineOwn("textFieldHeight", m[3] + 4);
    o->defineOwn("textFieldWidth", wrap > 0 ? std::floor(wrap) : m[2] + 4);
    return o;
}

} // namespace

// Lets other native code read the attributes of a script TextFormat; null for anything else.
const format::TextFormat* textFormatOf(Object* o) {
    TextFormatObject* d = dataOf(o);
    return d ? &d->format : nullptr;
}

// Builds a TextFormat from native attributes, using whatever _global.TextFormat.prototype holds at
// call time and falling back to Object.prototype when it is gone; display starts as "block".
Object* newTextFormatObject(Vm& vm, const format::TextFormat& f) {
    Object* ctor = vm.get(vm.global, "TextFormat").asObject();
    Object* proto = ctor ? vm.get(ctor, "prototype").asObject() : nullptr;
    Object* o = vm.make<Object>(proto ? proto : vm.objectProto);
    auto data = std::make_unique<TextFormatObject>();
    data->format = f;
    o->native = std::move(data);
    return o;
}

void installTextFormat(Vm& vm) {
    // The existing global is removed first so that the real class can be defined under the same
    // name.
    vm.global->removeOwn("TextFormat", true); // the placeholder class
    Object* proto = vm.newObject();
    vm.defineClass(vm.global, "TextFormat", construct, proto, Attr::DontEnum);
    // for..in lists the last defined first.
    vm.defineMethod(proto, "getTextExtent", getTextExtent, 0, Attr::DontEnum);
    // Walking backwards means "font" is defined last and is therefore listed first, so for..in
    // follows kNames order; attribute 0 leaves these properties enumerable.
    for (int i = PropCount - 1; i >= 0; --i) {
        // The value slot stays empty: reads and writes go through natives that carry the index i
        // as their magic.
        Property& p = proto->defineOwn(kNames[i], Value(), 0);
        p.getter = vm.newNative(getProp, i);
        p.setter = vm.newNative(setProp, i);
    }
}

} // namespace yx::avm1
