// Selection: keyboard focus as scripts set it (setFocus/getFocus, onSetFocus/onKillFocus and
// the Selection broadcast) and the selected range of the focused text field.

#include <algorithm>
#include <cmath>

#include "engine/avm1/builtins/TextBuiltins.h"

namespace yx::avm1 {

namespace {

struct SelectionData : NativeData {
    Object* focus = nullptr;
    int begin = -1, end = -1, caret = -1;
    void trace(Tracer& t) override { t.mark(focus); }
};

Object* selectionObject(Vm& vm) { return vm.get(vm.global, "Selection").asObject(); }

SelectionData* dataOf(Vm& vm) {
    Object* s = selectionObject(vm);
    return s ? s->nativeAs<SelectionData>() : nullptr;
}

// What can take focus: text fields, buttons, and clips that ask for it.
bool focusable(Vm& vm, Object* o) {
    DisplayObject* d = o ? vm.displayOf(o) : nullptr;
    if (!d) return false;
    if (d->kind() == DisplayKind::TextField || d->kind() == DisplayKind::Button) return true;
    if (d->kind() != DisplayKind::MovieClip) return false;
    if (vm.toBool(vm.get(o, "focusEnabled"))) return true;
    for (const char* h : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut"})
        if (argIsFunction(vm.get(o, h))) return true;
    return false;
}

// A focused object that left the stage loses focus; listeners hear of it the next time
// the focus is looked at.
Object* liveFocus(Vm& vm, SelectionData& s) {
    if (s.focus && !vm.displayOf(s.focus)) {
        Object* gone = s.focus;
        s.focus = nullptr;
        s.begin = s.end = s.caret = -1;
        if (Object* sel = vm.get(vm.global, "Selection").asObject()) {
            Value args[3] = {Value("onSetFocus"), Value(gone), Value::null()};
            vm.callMethod(sel, "broadcastMessage", Args(args, 3));
        }
    }
    return s.focus;
}

void moveFocus(Vm& vm, SelectionData& s, Object* to) {
    Object* from = liveFocus(vm, s);
    // A field given focus has all its text selected, even when it had focus already.
    if (TextFieldAccess* field = to ? textFieldOf(vm, to) : nullptr)
        setFieldSelection(vm, to, 0, field->length());
    if (from == to) return;
    s.focus = to;
    s.begin = s.end = s.caret = -1;
    Value fromV = from ? Value(from) : Value::null(), toV = to ? Value(to) : Value::null();
    if (from) vm.callHandler(from, "onKillFocus", std::span<const Value>(&toV, 1));
    if (to) vm.callHandler(to, "onSetFocus", std::span<const Value>(&fromV, 1));
    if (Object* sel = selectionObject(vm)) {
        Value args[3] = {Value("onSetFocus"), fromV, toV};
        vm.callMethod(sel, "broadcastMessage", Args(args, 3));
    }
}

Value getFocus(NativeCall& c) {
    SelectionData* s = dataOf(c.vm);
    Object* f = s ? liveFocus(c.vm, *s) : nullptr;
    return f ? Value(c.vm.targetPath(f, false)) : Value::null();
}

Value setFocus(NativeCall& c) {
    SelectionData* s = dataOf(c.vm);
    if (!s) return Value(false);
    const Value& a = c.args[0];
    Object* to = nullptr;
    if (a.isString()) {
        to = c.vm.resolveTarget(a.asString());
        if (!to) return Value(false);
    } else if (!a.isNullish()) {
        to = a.asObject();
        if (!to) return Value(false);
    }
    if (to && !focusable(c.vm, to)) return Value(false);
    moveFocus(c.vm, *s, to);
    return Value(true);
}

Value getBeginIndex(NativeCall& c) {
    SelectionData* s = dataOf(c.vm);
    return s && liveFocus(c.vm, *s) ? Value(double(s->begin)) : Value(-1.0);
}
Value getEndIndex(NativeCall& c) {
    SelectionData* s = dataOf(c.vm);
    return s && liveFocus(c.vm, *s) ? Value(double(s->end)) : Value(-1.0);
}
Value getCaretIndex(NativeCall& c) {
    SelectionData* s = dataOf(c.vm);
    return s && liveFocus(c.vm, *s) ? Value(double(s->caret)) : Value(-1.0);
}

// setSelection(begin, end): on the focused selectable text field; the caret goes to `end`.
Value setSelection(NativeCall& c) {
    SelectionData* s = dataOf(c.vm);
    Object* f = s ? liveFocus(c.vm, *s) : nullptr;
    TextFieldAccess* field = f ? textFieldOf(c.vm, f) : nullptr;
    if (!field || c.args.empty()) return Value();
    if (!c.vm.toBool(field->setting(TextProp::Selectable)) &&
        field->setting(TextProp::Type).isString() && field->setting(TextProp::Type).asString() != "input")
        return Value();
    const int len = field->length();
    auto index = [&](const Value& v) {
        const double n = c.vm.toNumber(v);
        if (std::isnan(n)) return len;
        return int(std::clamp(n, 0.0, double(len)));
    };
    const int a = index(c.args[0]), b = c.args.size() > 1 ? index(c.args[1]) : len;
    s->begin = std::min(a, b);
    s->end = std::max(a, b);
    s->caret = b;
    setFieldSelection(c.vm, f, s->begin, s->end);
    return Value();
}

} // namespace

void setFocusedCaret(Vm& vm, Object* field, int caret) {
    SelectionData* s = dataOf(vm);
    if (!s || liveFocus(vm, *s) != field) return;
    s->begin = s->end = s->caret = caret;
}

void installSelection(Vm& vm) {
    Object* sel = selectionObject(vm);
    if (!sel) return;
    sel->native = std::make_unique<SelectionData>();
    const uint32_t h = Attr::DontEnum;
    vm.defineMethod(sel, "getFocus", getFocus, 0, h);
    vm.defineMethod(sel, "setFocus", setFocus, 0, h);
    vm.defineMethod(sel, "getBeginIndex", getBeginIndex, 0, h);
    vm.defineMethod(sel, "getEndIndex", getEndIndex, 0, h);
    vm.defineMethod(sel, "getCaretIndex", getCaretIndex, 0, h);
    vm.defineMethod(sel, "setSelection", setSelection, 0, h);
}

} // namespace yx::avm1
