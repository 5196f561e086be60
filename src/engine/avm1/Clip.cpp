#include "engine/avm1/Clip.h"

#include "engine/avm1/Vm.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/TextBuiltins.h"

namespace yx::avm1 {

namespace {
const char* const kNames[kPropCount] = {
    "_x",           "_y",        "_xscale",    "_yscale",       "_currentframe", "_totalframes",
    "_alpha",       "_visible",  "_width",     "_height",       "_rotation",     "_target",
    "_framesloaded", "_name",    "_droptarget", "_url",         "_highquality",  "_focusrect",
    "_soundbuftime", "_quality", "_xmouse",    "_ymouse"};

} // namespace

int displayPropertyIndex(std::string_view name) {
    if (name.size() < 2 || name[0] != '_') return -1;
    for (int i = 0; i < kPropCount; ++i)
        if (equalsFolded(name, kNames[i])) return i;
    return -1;
}

const char* displayPropertyName(int index) {
    return index >= 0 && index < kPropCount ? kNames[index] : "";
}

bool ClipObject::getVirtual(Vm& vm, std::string_view name, Value& out) {
    if (display && display->kind() == DisplayKind::TextField && !name.empty() && name[0] != '_')
        return getTextFieldProperty(vm, this, name, out);
    if (!display || name.empty() || name[0] != '_') return false;
    if (display->kind() == DisplayKind::MovieClip && equalsFolded(name, "_lockroot")) {
        out = display->lockRoot(); // loading
        return true;
    }
    int i = displayPropertyIndex(name);
    if (i < 0) return false;
    switch (static_cast<PropIndex>(i)) {
    case PropIndex::CurrentFrame:
        out = static_cast<double>(display->currentFrame());
        return true;
    case PropIndex::TotalFrames:
        out = static_cast<double>(display->totalFrames());
        return true;
    case PropIndex::FramesLoaded:
        out = static_cast<double>(display->framesLoaded());
        return true;
    case PropIndex::Target:
        out = vm.targetPath(this, true);
        return true;
    case PropIndex::Name:
        out = display->name();
        return true;
    case PropIndex::DropTarget:
        out = display->dropTarget();
        return true;
    default:
        out = display->property(static_cast<PropIndex>(i));
        return true;
    }
}

bool ClipObject::setVirtual(Vm& vm, std::string_view name, const Value& v) {
    if (display && display->kind() == DisplayKind::TextField && !name.empty() && name[0] != '_')
        return setTextFieldProperty(vm, this, name, v);
    if (!display || name.empty() || name[0] != '_') return false;
    if (display->kind() == DisplayKind::MovieClip && equalsFolded(name, "_lockroot")) {
        display->setLockRoot(vm.toBool(v)); // loading
        return true;
    }
    int i = displayPropertyIndex(name);
    if (i < 0) return false;
    switch (static_cast<PropIndex>(i)) {
    case PropIndex::CurrentFrame:
    case PropIndex::TotalFrames:
    case PropIndex::FramesLoaded:
    case PropIndex::Target:
    case PropIndex::DropTarget:
    case PropIndex::Url:
    case PropIndex::XMouse:
    case PropIndex::YMouse:
        return true; // read-only
    case PropIndex::Name:
        display->setName(vm.toString(v));
        return true;
    default: {
        display->setProperty(static_cast<PropIndex>(i), v);
        return true;
    }
    }
}

bool ClipObject::getLate(Vm& vm, std::string_view name, Value& out) {
    if (!display) return false;
    // Names a variable of the same name would shadow.
    if (!name.empty() && name[0] == '_') {
        if (equalsFolded(name, "_parent")) {
            DisplayObject* p = display->parent();
            // Before SWF 6 a button is no object: its children see the clip around it.
            if (p && p->kind() == DisplayKind::Button && p->swfVersion() < 6) p = p->parent();
            out = p ? Value(vm.objectFor(p)) : Value();
            return true;
        }
        if (equalsFolded(name, "_root")) {
            out = vm.rootOf(this);
            return true;
        }
        if (equalsFolded(name, "_global") && vm.version() >= 6) {
            out = vm.global;
            return true;
        }
    }
    if (DisplayObject* c = display->childByName(name, vm.caseSensitive())) {
        out = vm.objectFor(c);
        return true;
    }
    return false;
}

void ClipObject::enumerateExtra(Vm& vm, std::vector<std::string>& names) {
    if (!display) return;
    for (DisplayObject* k : display->children()) {
        std::string n = k->name();
        if (!n.empty()) names.push_back(n);
    }
}

} // namespace yx::avm1
