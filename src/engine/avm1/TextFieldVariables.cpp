// Text fields that follow a variable on their timeline (DefineEditText's variable name).
#include "engine/avm1/Vm.h"

namespace yx::avm1 {

namespace {

// Where a field's variable lives: the object holding it and the name there.
bool locate(Vm& vm, Object* field, Object*& holder, std::string& name) {
    DisplayObject* d = field ? vm.displayOf(field) : nullptr;
    if (!d || d->kind() != DisplayKind::TextField) return false;
    const std::string var = d->variable();
    // A field inside a button belongs to the timeline holding the button.
    DisplayObject* parent = d->parent();
    while (parent && parent->kind() == DisplayKind::Button) parent = parent->parent();
    if (var.empty() || !parent) return false;
    Object* timeline = vm.objectFor(parent);
    const size_t colon = var.rfind(':');
    const size_t split = colon != std::string::npos ? colon : var.find_last_of("./");
    if (split == std::string::npos) {
        holder = timeline;
        name = var;
        return true;
    }
    name = var.substr(split + 1);
    std::string_view prefix = std::string_view(var).substr(0, split);
    if (prefix.empty()) holder = var[0] == '/' ? vm.rootOf(timeline) : timeline;
    else holder = vm.resolveTargetFrom(prefix, timeline);
    return holder && !name.empty();
}

// What a field shows for a variable's value; HTML fields take it as markup.
void show(DisplayObject& d, const std::string& s) {
    if (d.html()) {
        if (d.htmlText() != s) d.setHtmlText(s);
    } else if (d.text() != s) {
        d.setText(s);
    }
}

std::string shown(const DisplayObject& d) { return d.html() ? d.htmlText() : d.text(); }

} // namespace

void Vm::syncTextField(Object* field) {
    Object* holder = nullptr;
    std::string name;
    // Only timelines pass changes on to their fields; a field bound into a plain object
    // took its value once, when bound.
    if (!locate(*this, field, holder, name) || !displayOf(holder)) return;
    guardEntry("text field", [&] {
        Value v;
        // An absent variable leaves the field as it is. One set to undefined shows
        // "undefined" from SWF 7 on (the field's own movie decides), nothing before.
        if (!getProperty(holder, name, v, holder)) return;
        if (v.isUndefined()) {
            DisplayObject* d = displayOf(field);
            if (d) show(*d, d->swfVersion() >= 7 ? "undefined" : "");
            return;
        }
        std::string s = toString(v);
        // The conversion may have run script that removed the field.
        if (DisplayObject* d = displayOf(field)) show(*d, s);
    });
}

void Vm::initTextFieldVariable(Object* field, bool rebound) {
    Object* holder = nullptr;
    std::string name;
    if (!locate(*this, field, holder, name)) return;
    guardEntry("text field", [&] {
        Value v;
        if (getProperty(holder, name, v, holder) && !v.isUndefined()) {
            std::string s = toString(v);
            if (DisplayObject* d = displayOf(field)) show(*d, s);
            return;
        }
        DisplayObject* d = displayOf(field);
        if (d && rebound) d->resetText();
        if (d && !shown(*d).empty()) put(holder, name, Value(shown(*d)));
    });
}

void Vm::storeTextFieldVariable(Object* field) {
    Object* holder = nullptr;
    std::string name;
    if (!locate(*this, field, holder, name)) return;
    DisplayObject* d = displayOf(field);
    guardEntry("text field", [&] { put(holder, name, Value(shown(*d))); });
}

} // namespace yx::avm1
