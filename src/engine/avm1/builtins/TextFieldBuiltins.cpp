// TextField: the field's properties (one table serves both the field object itself and the
// getter/setter pairs on TextField.prototype), its methods, and MovieClip.createTextField.

#include <algorithm>
#include <cmath>

#include "engine/avm1/Clip.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/TextBuiltins.h"

namespace yx::avm1 {

namespace {

// Script-side state of a field object.
struct FieldData : NativeData {
    // The style sheet assigned through the styleSheet property: any non-display object, or nullptr
    // when it is cleared.
    Object* styleSheet = nullptr;
    // Whatever value a script stored in tabIndex, kept exactly as given with no conversion.
    Value tabIndex;
    int selBegin = 0, selEnd = 0; // kept while the field has no focus
    // Marks both references for the collector, so the style sheet and the tab index stay alive as
    // long as the field object. The selection ints hold no references.
    void trace(Tracer& t) override {
        t.mark(styleSheet);
        t.mark(tabIndex);
    }
};

// Answers the FieldData attached to the object, creating and attaching an empty one on first use.
// Any getter, setter or method can therefore reach it without setting it up first.
FieldData& fieldData(Object* o) {
    if (auto* d = o->nativeAs<FieldData>()) return *d;
    auto d = std::make_unique<FieldData>();
    FieldData* raw = d.get();
    o->native = std::move(d);
    return *raw;
}

using Getter = Value (*)(Vm&, Object*, DisplayObject&, TextFieldAccess&);
using Setter = void (*)(Vm&, Object*, DisplayObject&, TextFieldAccess&, const Value&);

// One row of the property table: the name scripts use, the first SWF version that sees it, and the
// getter and setter. Both the prototype accessors and the direct field lookups call these.
struct FieldProp {
    const char* name;
    int version; // first SWF version that has it
    Getter get;
    Setter set; // nullptr: read-only
};

Value settingOf(TextFieldAccess& f, TextProp p) { return f.setting(p); }

// Reads the stored setting for P unchanged.
#define SETTING_GET(P) [](Vm&, Object*, DisplayObject&, TextFieldAccess& f) { return settingOf(f, TextProp::P); }
#define BOOL_SET(P)                                                                            \
    [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {                  \
        f.setSetting(TextProp::P, Value(vm.toBool(v)));                                        \
    }
// Keeps only the low 24 bits of the unsigned value, so -1 stores 0xFFFFFF and 0x1FF0000 stores
// 0xFF0000.
#define COLOR_SET(P)                                                                           \
    [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {                  \
        f.setSetting(TextProp::P, Value(double(vm.toUint32(v) & 0xFFFFFF)));                   \
    }
// Stores the plain numeric conversion, so NaN and fractions reach the field as they are.
#define NUMBER_SET(P)                                                                          \
    [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {                  \
        f.setSetting(TextProp::P, Value(vm.toNumber(v)));                                      \
    }

// Syncs the field first so the text read is current, then looks the display object up again rather
// than using d. If no display object is found, the answer is undefined.
Value getText(Vm& vm, Object* self, DisplayObject& d, TextFieldAccess&) {
    vm.syncTextField(self);
    DisplayObject* now = vm.displayOf(self);
    return now ? Value(now->text()) : Value();
}

// A field that is not in html mode answers its plain text here too.
Value getHtmlText(Vm& vm, Object* self, DisplayObject& d, TextFieldAccess&) {
    vm.syncTextField(self);
    DisplayObject* now = vm.displayOf(self);
    if (!now) return Value();
    return now->html() ? Value(now->htmlText()) : Value(now->text());
}

// Writes html only when it is asked for and the field is in html mode; otherwise the value goes in
// as plain text. Either way, storeTextFieldVariable runs after the write.
void setTextValue(Vm& vm, Object* self, const Value& v, bool asHtml) {
    std::string s = vm.toString(v);
    DisplayObject* d = vm.displayOf(self);
    if (!d) return;
    if (asHtml && d->html()) d->setHtmlText(s);
    else d->setText(s);
    vm.storeTextFieldVariable(self);
}

// Row order matters. Each row's index becomes the magic number of its prototype accessors at
// install, and findProp answers the first row whose name matches.
const FieldProp kProps[] = {
    {"gridFitType", 8, SETTING_GET(GridFitType),
     [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {
         // Only the three exact lower-case names are stored; any other value leaves the setting as
         // it was.
         std::string s = vm.toString(v);
         if (s == "none" || s == "pixel" || s == "subpixel") f.setSetting(TextProp::GridFitType, Value(s));
     }},
    {"antiAliasType", 8, SETTING_GET(AntiAliasType),
     [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {
         std::string s = vm.toString(v);
         if (s == "normal" || s == "advanced") f.setSetting(TextProp::AntiAliasType, Value(s));
     }},
    {"thickness", 8, SETTING_GET(Thickness), NUMBER_SET(Thickness)},
    {"sharpness", 8, SETTING_GET(Sharpness), NUMBER_SET(Sharpness)},
    {"filters", 8, [](Vm& vm, Object*, DisplayObject&, TextFieldAccess&) { return Value(vm.newArray()); },
     [](Vm&, Object*, DisplayObject&, TextFieldAccess&, const Value&) {}},
    {"scroll", 6, SETTING_GET(Scroll), NUMBER_SET(Scroll)},
    {"maxscroll", 6, SETTING_GET(MaxScroll), nullptr},
    {"borderColor", 6, SETTING_GET(BorderColor), COLOR_SET(BorderColor)},
    {"backgroundColor", 6, SETTING_GET(BackgroundColor), COLOR_SET(BackgroundColor)},
    {"textColor", 6, SETTING_GET(TextColor), COLOR_SET(TextColor)},
    {"tabIndex", 6,
     [](Vm&, Object* self, DisplayObject&, TextFieldAccess&) { return fieldData(self).tabIndex; },
     [](Vm&, Object* self, DisplayObject&, TextFieldAccess&, const Value& v) { fieldData(self).tabIndex = v; }},
    {"autoSize", 6, SETTING_GET(AutoSize),
     [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {
         // A boolean maps true to "left" and false to "none". Any other string, such as "LEFT",
         // resets the setting to "none" rather than being ignored.
         std::string mode = "none";
         if (v.isBool()) {
             mode = v.asBool() ? "left" : "none";
         } else {
             std::string s = vm.toString(v);
             if (s == "left" || s == "center" || s == "right") mode = s;
         }
         f.setSetting(TextProp::AutoSize, Value(mode));
     }},
    {"text", 6, getText,
     [](Vm& vm, Object* self, DisplayObject&, TextFieldAccess&, const Value& v) {
         setTextValue(vm, self, v, false);
     }},
    {"type", 6, SETTING_GET(Type),
     [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {
         std::string s = vm.toString(v);
         // Matched without regard to case and stored in lower case, so "INPUT" stores "input".
         // Other values are ignored.
         if (equalsFolded(s, "input")) f.setSetting(TextProp::Type, Value("input"));
         else if (equalsFolded(s, "dynamic")) f.setSetting(TextProp::Type, Value("dynamic"));
     }},
    {"htmlText", 6, getHtmlText,
     [](Vm& vm, Object* self, DisplayObject&, TextFieldAccess&, const Value& v) {
         setTextValue(vm, self, v, true);
     }},
    {"variable", 6,
     [](Vm&, Object*, DisplayObject& d, TextFieldAccess&) {
         // An empty variable name reads as null.
         std::string v = d.variable();
         return v.empty() ? Value::null() : Value(std::move(v));
     },
     [](Vm& vm, Object* self, DisplayObject&, TextFieldAccess&, const Value& v) {
         // null or undefined clears the binding to an empty name. After the change,
         // initTextFieldVariable is called with true.
         std::string s = v.isNullish() ? std::string() : vm.toString(v);
         DisplayObject* d = vm.displayOf(self);
         if (!d) return;
         d->setVariable(s);
         vm.initTextFieldVariable(self, true);
     }},
    {"hscroll", 6, SETTING_GET(HScroll), NUMBER_SET(HScroll)},
    {"maxhscroll", 6, SETTING_GET(MaxHScroll), nullptr},
    {"maxChars", 6, SETTING_GET(MaxChars),
     [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {
         // A negative count stores 0, so maxChars = -5 stores 0.
         f.setSetting(TextProp::MaxChars, Value(double(std::max(0, vm.toInt32(v)))));
     }},
    {"embedFonts", 6, SETTING_GET(EmbedFonts), BOOL_SET(EmbedFonts)},
    {"html", 6, [](Vm&, Object*, DisplayObject& d, TextFieldAccess&) { return Value(d.html()); },
     [](Vm& vm, Object*, DisplayObject& d, TextFieldAccess&, const Value& v) { d.setHtml(vm.toBool(v)); }},
    {"border", 6, SETTING_GET(Border), BOOL_SET(Border)},
    {"background", 6, SETTING_GET(Background), BOOL_SET(Background)},
    {"wordWrap", 6, SETTING_GET(WordWrap), BOOL_SET(WordWrap)},
    {"password", 6, SETTING_GET(Password), BOOL_SET(Password)},
    {"multiline", 6, SETTING_GET(Multiline), BOOL_SET(Multiline)},
    {"selectable", 6, SETTING_GET(Selectable), BOOL_SET(Selectable)},
    {"length", 6,
     [](Vm& vm, Object* self, DisplayObject&, TextFieldAccess&) {
         // Counts the UTF-16 units of the synced text, which matches String's length.
         vm.syncTextField(self);
         DisplayObject* d = vm.displayOf(self);
         return d ? Value(double(utf16Length(d->text()))) : Value();
     },
     nullptr},
    {"bottomScroll", 6, SETTING_GET(BottomScroll), nullptr},
    {"textWidth", 6, SETTING_GET(TextWidth), nullptr},
    {"textHeight", 6, SETTING_GET(TextHeight), nullptr},
    {"restrict", 6, SETTING_GET(Restrict),
     [](Vm& vm, Object*, DisplayObject&, TextFieldAccess& f, const Value& v) {
         // null and undefined are kept as null; anything else is stored in its string form.
         f.setSetting(TextProp::Restrict, v.isNullish() ? Value::null() : Value(vm.toString(v)));
     }},
    {"condenseWhite", 6, SETTING_GET(CondenseWhite), BOOL_SET(CondenseWhite)},
    {"mouseWheelEnabled", 6, SETTING_GET(MouseWheelEnabled), BOOL_SET(MouseWheelEnabled)},
    {"styleSheet", 6, [](Vm&, Object* self, DisplayObject&, TextFieldAccess&) {
         Object* s = fieldData(self).styleSheet;
         return s ? Value(s) : Value();
     },
     [](Vm& vm, Object* self, DisplayObject&, TextFieldAccess&, const Value& v) {
         // Any object but a display object; other values clear it.
         Object* o = v.asObject();
         // A display object or a non-object leaves the field with no style sheet, which then reads
         // as undefined.
         fieldData(self).styleSheet = o && !vm.displayOf(o) ? o : nullptr;
     }},
};

// Name matching follows the VM's case mode. A version-6 row is always visible because the version
// is raised to at least 6, while a version-8 row is visible only from VM version 8. The first name
// match decides, so a row that is too new answers nullptr without looking further.
const FieldProp* findProp(Vm& vm, std::string_view name) {
    const bool cs = vm.caseSensitive();
    for (const FieldProp& p : kProps)
        if (cs ? name == p.name : equalsFolded(name, p.name))
            return p.version <= std::max(vm.version(), 6) ? &p : nullptr;
    return nullptr;
}

// Accessors on the prototype: `this` must be a field, anything else reads undefined.
Value protoGet(NativeCall& c) {
    // The callee's magic is this accessor's row in kProps. When no field stands behind this, the
    // getter answers undefined.
    const FieldProp& p = kProps[static_cast<Function*>(c.callee)->magic];
    Object* self = c.thisObject();
    DisplayObject* d = self ? c.vm.displayOf(self) : nullptr;
    TextFieldAccess* f = d ? d->textField() : nullptr;
    return f ? p.get(c.vm, self, *d, *f) : Value();
}

Value protoSet(NativeCall& c) {
    const FieldProp& p = kProps[static_cast<Function*>(c.callee)->magic];
    Object* self = c.thisObject();
    DisplayObject* d = self ? c.vm.displayOf(self) : nullptr;
    TextFieldAccess* f = d ? d->textField() : nullptr;
    // For read-only rows and for receivers that are not fields, the write does nothing.
    if (f && p.set) p.set(c.vm, self, *d, *f, c.args[0]);
    return Value();
}

// ---- methods ----

TextFieldAccess* selfField(NativeCall& c) { return textFieldOf(c.vm, c.thisObject()); }

// (begin, end) from the leading arguments: none means the whole text, one a single character.
bool rangeArgs(NativeCall& c, size_t count, int length, int& begin, int& end) {
    // count is how many leading arguments give the range. Begin is raised to 0 and end is cut to
    // the length. The result is true for a non-empty range, or for a single index no greater than
    // the length. With length 5: (3) gives [3,4); (5) gives the empty [5,5) and true; (7) and (3,
    // 1) give false.
    if (count == 0) {
        begin = 0;
        end = length;
        return true;
    }
    begin = c.vm.toInt32(c.args[0]);
    end = count >= 2 ? c.vm.toInt32(c.args[1]) : begin + 1;
    if (begin < 0) begin = 0;
    if (end > length) end = length;
    return begin < end || (count == 1 && begin <= length);
}

Value getTextFormat(NativeCall& c) {
    TextFieldAccess* f = selfField(c);
    if (!f) return Value();
    // Up to two leading arguments form the range. An unusable range answers a TextFormat with
    // nothing set, not undefined.
    const size_t n = std::min<size_t>(c.args.size(), 2);
    int begin = 0, end = 0;
    if (!rangeArgs(c, n, f->length(), begin, end))
        return newTextFormatObject(c.vm, format::TextFormat{});
    return newTextFormatObject(c.vm, f->textFormat(begin, end));
}

Value setTextFormat(NativeCall& c) {
    TextFieldAccess* f = selfField(c);
    if (!f || c.args.empty()) return Value();
    // The format is the last argument, up to the third: (fmt) applies to all the text, (i, fmt) to
    // one character, (b, e, fmt) to a range. An empty range, which rangeArgs allows for a single
    // index at the end, changes nothing.
    const size_t n = std::min<size_t>(c.args.size() - 1, 2);
    const format::TextFormat* tf = textFormatOf(c.args[n].asObject());
    if (!tf) return Value();
    int begin = 0, end = 0;
    if (rangeArgs(c, n, f->length(), begin, end) && begin < end) f->setTextFormat(begin, end, *tf);
    return Value();
}

Value getNewTextFormat(NativeCall& c) {
    TextFieldAccess* f = selfField(c);
    return f ? Value(newTextFormatObject(c.vm, f->newTextFormat())) : Value();
}

Value setNewTextFormat(NativeCall& c) {
    TextFieldAccess* f = selfField(c);
    const format::TextFormat* tf = textFormatOf(c.args[0].asObject());
    if (f && tf) f->setNewTextFormat(*tf);
    return Value();
}

Value replaceText(NativeCall& c) {
    TextFieldAccess* f = selfField(c);
    if (!f || c.args.size() < 3) return Value();
    const int len = f->length();
    int begin = c.vm.toInt32(c.args[0]), end = c.vm.toInt32(c.args[1]);
    std::string s = c.vm.toString(c.args[2]);
    // A negative begin, a begin past the end or an end before begin does nothing. An end past the
    // text is cut, so with length 5, (2, 9, "x") replaces units 2 to 5.
    if (begin < 0 || end < begin || begin > len) return Value();
    f->replaceText(begin, std::min(end, len), s);
    c.vm.storeTextFieldVariable(c.thisObject());
    return Value();
}

Value replaceSel(NativeCall& c) {
    TextFieldAccess* f = selfField(c);
    if (!f || c.args.empty()) return Value();
    FieldData& data = fieldData(c.thisObject());
    const int len = f->length();
    // The stored selection may predate changes to the text. Both ends are therefore clamped into
    // the current text, with end no less than begin.
    int begin = std::clamp(data.selBegin, 0, len), end = std::clamp(data.selEnd, begin, len);
    std::string s = c.vm.toString(c.args[0]);
    f->replaceText(begin, end, s);
    // The caret lands after the inserted text, counted in UTF-16 units. A selection 2..4 replaced
    // by "xyz" puts the caret at 5, and the stored selection collapses there.
    const int caret = begin + int(utf16Length(s));
    data.selBegin = data.selEnd = caret;
    setFocusedCaret(c.vm, c.thisObject(), caret);
    c.vm.storeTextFieldVariable(c.thisObject());
    return Value();
}

Value getDepth(NativeCall& c) {
    DisplayObject* d = c.thisObject() ? c.vm.displayOf(c.thisObject()) : nullptr;
    return d ? Value(double(d->depth())) : Value();
}

Value removeTextField(NativeCall& c) {
    DisplayObject* d = c.thisObject() ? c.vm.displayOf(c.thisObject()) : nullptr;
    // Only fields made by script (at depths from 0) can go.
    if (d && d->kind() == DisplayKind::TextField && d->depth() >= 0) d->removeSelf();
    return Value();
}

// MovieClip.createTextField(name, depth, x, y, width, height)
Value createTextField(NativeCall& c) {
    Object* self = c.thisObject();
    DisplayObject* d = self ? c.vm.displayOf(self) : nullptr;
    if (!d || c.args.size() < 6) return Value();
    Vm& vm = c.vm;
    std::string name = vm.toString(c.args[0]);
    const int depth = vm.toInt32(c.args[1]);
    // Position and size go through toInt32, so fractional values lose their fraction before the
    // field is created.
    const double x = vm.toInt32(c.args[2]), y = vm.toInt32(c.args[3]);
    const double w = vm.toInt32(c.args[4]), h = vm.toInt32(c.args[5]);
    DisplayObject* field = d->createTextField(name, depth, x, y, w, h);
    // When the clip creates no field, undefined is answered whatever the version.
    if (!field) return Value();
    Object* o = vm.objectFor(field);
    // Flash 8 returns the new field; earlier players return nothing.
    return vm.version() >= 8 ? Value(o) : Value();
}

} // namespace

// Null, non-display objects and display objects that are not text fields all give nullptr.
TextFieldAccess* textFieldOf(Vm& vm, Object* o) {
    DisplayObject* d = o ? vm.displayOf(o) : nullptr;
    return d ? d->textField() : nullptr;
}

void setFieldSelection(Vm& vm, Object* field, int begin, int end) {
    // Ignored for anything but a field. The values are stored raw and clamped only when replaceSel
    // uses them.
    if (!textFieldOf(vm, field)) return;
    FieldData& data = fieldData(field);
    data.selBegin = begin;
    data.selEnd = end;
}

bool getTextFieldProperty(Vm& vm, Object* field, std::string_view name, Value& out) {
    const FieldProp* p = findProp(vm, name);
    DisplayObject* d = vm.displayOf(field);
    TextFieldAccess* f = d ? d->textField() : nullptr;
    // False both for names that are not in the table or are too new, and for objects that are not
    // fields; in either case nothing is read.
    if (!p || !f) return false;
    out = p->get(vm, field, *d, *f);
    return true;
}

bool setTextFieldProperty(Vm& vm, Object* field, std::string_view name, const Value& v) {
    const FieldProp* p = findProp(vm, name);
    DisplayObject* d = vm.displayOf(field);
    TextFieldAccess* f = d ? d->textField() : nullptr;
    if (!p || !f) return false;
    // A known read-only name still answers true, so the write is consumed without effect.
    if (p->set) p->set(vm, field, *d, *f, v);
    return true;
}

void initTextFieldObject(Vm& vm, Object* field) {
    // Skipped when the VM has no broadcaster support.
    if (!vm.asBroadcaster) return;
    makeBroadcaster(vm, field);
    Value self = field;
    // The field is entered as its own first listener, at index 0 with array length 1, so it
    // receives its own broadcasts.
    if (Object* listeners = vm.get(field, "_listeners").asObject()) {
        defineValue(listeners, "0", self, 0);
        listeners->arrayLength = 1;
    }
}

void installTextField(Vm& vm) {
    Object* p = vm.textFieldProto;
    // The root movie's version decides which accessors exist on the shared prototype, while
    // findProp checks the VM's version on each lookup.
    const int version = vm.rootVersion();
    const int count = static_cast<int>(std::size(kProps));
    for (int i = 0; i < count; ++i) {
        const FieldProp& fp = kProps[i];
        // Newer properties are plain slots to older movies: listed, but inert.
        if (fp.version > std::max(version, 6)) {
            p->defineOwn(fp.name, Value(), 0);
            continue;
        }
        // Both accessor functions carry the row index as magic, which protoGet and protoSet use to
        // find their row.
        Property& prop = p->defineOwn(fp.name, Value(), 0);
        prop.getter = vm.newNative(protoGet, i);
        prop.setter = vm.newNative(protoSet, i);
    }
    const uint32_t h = Attr::DontEnum;
    vm.defineMethod(p, "replaceSel", replaceSel, 0, h);
    vm.defineMethod(p, "getTextFormat", getTextFormat, 0, h);
    vm.defineMethod(p, "setTextFormat", setTextFormat, 0, h);
    vm.defineMethod(p, "removeTextField", removeTextField, 0, h);
    vm.defineMethod(p, "getNewTextFormat", getNewTextFormat, 0, h);
    vm.defineMethod(p, "setNewTextFormat", setNewTextFormat, 0, h);
    vm.defineMethod(p, "getDepth", getDepth, 0, h);
    // Unlike the other methods, replaceText also carries the OnlySwf7 flag.
    vm.defineMethod(p, "replaceText", replaceText, 0, h | Attr::OnlySwf7);
    vm.defineMethod(vm.movieClipProto, "createTextField", createTextField, 0, h);
}

} // namespace yx::avm1
