// The player's mouse and keys as ActionScript 3 events: the object under the mouse gets
// mouseDown/mouseUp/click/mouseMove/mouseOver/mouseOut (bubbling) and rollOver/rollOut;
// keys go to the stage as keyDown/keyUp.
#include "engine/avm2/bridge/DisplayNode.h"
#include "engine/player/Button.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"

namespace yx::avm2::bridge {

namespace {

// The innermost visible object whose shapes cover `p` (stage twips), topmost first.
player::DisplayObject* hitAt(player::DisplayObject& obj, player::Point2 p) {
    if (!obj.visible() || obj.isMaskFor()) return nullptr;
    if (auto* clip = obj.asMovieClip()) {
        const auto& kids = clip->childMap();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (it->second->clipDepth() > 0) continue;
            if (player::DisplayObject* hit = hitAt(*it->second, p)) return hit;
        }
        if (clip->drawing() && obj.hitTest(p, true)) return &obj;
        return nullptr;
    }
    return obj.hitTest(p, true) ? &obj : nullptr;
}

player::DisplayObject* bySerial(player::DisplayObject& obj, uint64_t serial) {
    if (obj.serial() == serial) return &obj;
    if (auto* clip = obj.asMovieClip())
        for (const auto& [depth, child] : clip->childMap())
            if (player::DisplayObject* f = bySerial(*child, serial)) return f;
    return nullptr;
}

bool interactive(player::DisplayObject& o) {
    auto t = o.type();
    return t == player::DisplayType::MovieClip || t == player::DisplayType::Button || t == player::DisplayType::EditText;
}

} // namespace

player::DisplayObject* Host::mouseTarget() {
    player::MovieClip* root = player.root();
    if (!root) return nullptr;
    player::Point2 p{player.mouseX() * 20.0, player.mouseY() * 20.0};
    player::DisplayObject* hit = hitAt(*root, p);
    // Shapes and static text are not interactive: their container takes the event.
    while (hit && !interactive(*hit)) hit = hit->parent();
    return hit;
}

void Host::mouseEvent(std::string_view type, player::DisplayObject* target, bool bubbles) {
    DispatcherObject* d = target ? static_cast<DispatcherObject*>(nodeFor(*target)) : asDispatcher(stageObject);
    if (!d) return;
    ClassObject* cls = vm.findClass(u"flash.events.MouseEvent");
    EventObject* e = makeEvent(vm, type, bubbles, false, cls);
    if (!e || e->fields.size() < 8) return;
    player::Point2 global{player.mouseX(), player.mouseY()};
    player::Point2 local = target ? target->globalToLocal(global) : global;
    e->fields[0] = Value::number(local.x);
    e->fields[1] = Value::number(local.y);
    e->fields[6] = Value::boolean(mouseDown);
    vm.guarded([&] { dispatchEvent(vm, d, e); });
}

void Host::mouseInput(std::string_view what) {
    player::DisplayObject* target = mouseTarget();
    uint64_t serial = target ? target->serial() : 0;
    if (what == "onMouseMove") {
        if (serial != hoverSerial) {
            // The old object may have left the display list (or be gone): look it up.
            player::DisplayObject* old = hoverSerial && player.root() ? bySerial(*player.root(), hoverSerial) : nullptr;
            if (old) {
                mouseEvent("mouseOut", old, true);
                mouseEvent("rollOut", old, false);
            }
            hoverSerial = serial;
            if (target) {
                mouseEvent("mouseOver", target, true);
                mouseEvent("rollOver", target, false);
            }
        }
        mouseEvent("mouseMove", target, true);
    } else if (what == "onMouseDown") {
        mouseDown = true;
        pressedSerial = serial;
        mouseEvent("mouseDown", target, true);
    } else if (what == "onMouseUp") {
        mouseDown = false;
        mouseEvent("mouseUp", target, true);
        if (serial == pressedSerial) mouseEvent("click", target, true);
        pressedSerial = UINT64_MAX;
    }
}

void Host::keyInput(bool down, int keyCode, char32_t ch) {
    DispatcherObject* d = asDispatcher(stageObject);
    ClassObject* cls = vm.findClass(u"flash.events.KeyboardEvent");
    EventObject* e = d ? makeEvent(vm, down ? "keyDown" : "keyUp", true, false, cls) : nullptr;
    if (!e || e->fields.size() < 2) return;
    e->fields[0] = Value::uinteger(uint32_t(ch));
    e->fields[1] = Value::uinteger(uint32_t(keyCode));
    vm.guarded([&] { dispatchEvent(vm, d, e); });
}

} // namespace yx::avm2::bridge
