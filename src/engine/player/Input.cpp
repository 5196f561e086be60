#include "engine/player/Input.h"

#include <algorithm>
#include <vector>

#include "engine/format/ButtonRecords.h"
#include "engine/player/Button.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"
#include "engine/player/SoundControl.h"

namespace yx::player {

namespace C = format::ButtonCondition;

namespace {

template <class F> void forEachObject(DisplayObject& obj, F&& f) {
    f(obj);
    if (auto* clip = obj.asMovieClip()) {
        for (const auto& [depth, child] : clip->childMap()) forEachObject(*child, f);
    } else if (auto* button = obj.asButton()) {
        for (const auto& [depth, child] : button->stateChildren()) forEachObject(*child, f);
    }
}

const char* handlerName(uint16_t cond) {
    switch (cond) {
    case C::IdleToOverUp: return "onRollOver";
    case C::OverUpToIdle: return "onRollOut";
    case C::OverUpToOverDown: return "onPress";
    case C::OverDownToOverUp: return "onRelease";
    case C::OverDownToOutDown: return "onDragOut";
    case C::OutDownToOverDown: return "onDragOver";
    case C::OutDownToIdle: return "onReleaseOutside";
    case C::IdleToOverDown: return "onDragOver";
    case C::OverDownToIdle: return "onDragOut";
    default: return nullptr;
    }
}

ButtonState stateAfter(uint16_t cond) {
    switch (cond) {
    case C::IdleToOverUp:
    case C::OverDownToOverUp:
    case C::OverDownToOutDown: return ButtonState::Over;
    case C::OverUpToOverDown:
    case C::OutDownToOverDown:
    case C::IdleToOverDown: return ButtonState::Down;
    default: return ButtonState::Up;
    }
}

// DefineButtonSound slots: rollOut, rollOver, press, release.
int soundSlot(uint16_t cond) {
    switch (cond) {
    case C::OverUpToIdle: return 0;
    case C::IdleToOverUp: return 1;
    case C::OverUpToOverDown: return 2;
    case C::OverDownToOverUp: return 3;
    default: return -1;
    }
}

const char* clipFrameLabel(ButtonState s) {
    switch (s) {
    case ButtonState::Up: return "_up";
    case ButtonState::Over: return "_over";
    case ButtonState::Down: return "_down";
    }
    return "_up";
}

} // namespace

int buttonKeyCode(int code, char32_t ch) {
    switch (code) {
    case 37: return 1;  // left
    case 39: return 2;  // right
    case 36: return 3;  // home
    case 35: return 4;  // end
    case 45: return 5;  // insert
    case 46: return 6;  // delete
    case 8: return 8;   // backspace
    case 13: return 13; // enter
    case 38: return 14; // up
    case 40: return 15; // down
    case 33: return 16; // page up
    case 34: return 17; // page down
    case 9: return 18;  // tab
    case 27: return 19; // escape
    default: break;
    }
    return ch >= 32 && ch < 128 ? int(ch) : 0;
}

DisplayObject* Input::find(uint64_t serial) const {
    if (!serial || !rt_.root()) return nullptr;
    DisplayObject* found = nullptr;
    for (MovieClip* level : rt_.player().levels())
        forEachObject(*level, [&](DisplayObject& x) {
            if (x.serial() == serial && !x.removed()) found = &x;
        });
    return found;
}

namespace {

DisplayObject* search(DisplayObject& obj, Point2 p, ScriptEngine* script) {
    if (!obj.visible()) return nullptr;
    if (auto* button = obj.asButton()) return button->enabled() && button->hitArea(p) ? button : nullptr;
    auto* clip = obj.asMovieClip();
    if (!clip) return nullptr;
    if (clip->parent() && script && script->handlesMouse(*clip) && clip->hitTest(p, true))
        return clip;
    const auto& kids = clip->childMap();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        DisplayObject& child = *it->second;
        if (child.clipDepth() > 0) continue;
        DisplayObject* hit = search(child, p, script);
        if (!hit) continue;
        // A clip layer below the child must also cover the point.
        bool masked = false;
        for (const auto& [depth, m] : kids)
            if (m->clipDepth() > 0 && depth < child.depth() && child.depth() <= m->clipDepth() &&
                !m->hitTest(p, true))
                masked = true;
        if (!masked) return hit;
    }
    return nullptr;
}

} // namespace

DisplayObject* Input::findTarget(Point2 p) const {
    // Levels above cover the ones below.
    const std::vector<MovieClip*> levels = rt_.player().levels();
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        if (DisplayObject* found = search(**it, p, rt_.script())) return found;
    return nullptr;
}

void Input::transition(DisplayObject& target, uint16_t cond) {
    const char* handler = handlerName(cond);
    if (auto* button = target.asButton()) {
        button->setState(stateAfter(cond));
        const ButtonDef& def = button->def();
        DisplayObject* timeline = button->parent() ? button->parent() : button;
        for (const auto& action : def.button.actions)
            if (action.conditions & cond)
                rt_.queueActions(*timeline, action.actions, ActionOrigin::Button);
        int slot = soundSlot(cond);
        if (slot >= 0 && def.sounds && def.sounds->sounds[size_t(slot)].soundId)
            startSoundById(rt_, def.sounds->sounds[size_t(slot)].soundId,
                           def.sounds->sounds[size_t(slot)].info);
    } else if (auto* clip = target.asMovieClip()) {
        // Clips used as buttons show their _up/_over/_down frames when they have them.
        if (int frame = clip->frameForLabel(clipFrameLabel(stateAfter(cond))))
            clip->gotoFrame(frame, false);
    }
    if (handler) rt_.queueHandler(target, handler);
}

void Input::updateHover() {
    DisplayObject* target = findTarget(mouse_);
    DisplayObject* old = find(hover_);
    DisplayObject* pressed = find(pressed_);
    if (target == old) return;
    if (old) {
        if (down_ && old == pressed) {
            auto* b = old->asButton();
            transition(*old, b && b->trackAsMenu() ? C::OverDownToIdle : C::OverDownToOutDown);
            if (b && b->trackAsMenu()) pressed_ = 0;
        } else if (!down_) {
            transition(*old, C::OverUpToIdle);
        }
    }
    hover_ = target ? target->serial() : 0;
    if (target) {
        auto* b = target->asButton();
        if (down_ && target == pressed) {
            transition(*target, C::OutDownToOverDown);
        } else if (!down_) {
            transition(*target, C::IdleToOverUp);
        } else if (b && b->trackAsMenu()) {
            pressed_ = target->serial();
            transition(*target, C::IdleToOverDown);
        }
    }
}

void Input::broadcastClipEvent(uint32_t event, int keyCode) {
    if (!rt_.root() || !rt_.script()) return;
    std::vector<MovieClip*> clips;
    for (MovieClip* level : rt_.player().levels())
        forEachObject(*level, [&](DisplayObject& o) {
            if (auto* c = o.asMovieClip()) clips.push_back(c);
        });
    std::sort(clips.begin(), clips.end(),
              [](const MovieClip* a, const MovieClip* b) { return a->serial() > b->serial(); });
    const bool mouse = event == format::ClipEvent::MouseDown || event == format::ClipEvent::MouseUp ||
                       event == format::ClipEvent::MouseMove;
    for (MovieClip* clip : clips) {
        if (mouse) {
            rt_.queueClipEvent(*clip, event);
            continue;
        }
        for (const auto& rec : clip->clipActions().records) {
            if (!(rec.events & event) || !(clip->clipActions().allEvents & event)) continue;
            if (event == format::ClipEvent::KeyPress && rec.keyCode != keyCode) continue;
            rt_.queueActions(*clip, rec.actions, ActionOrigin::ClipEvent);
        }
    }
}

void Input::finish() {
    rt_.runQueue();
    rt_.destroyRetired();
}

// Every clip hears the mouse event first (onClipEvent, onMouseDown ...), then the button
// under the mouse reacts.
void Input::startDrag(DisplayObject& obj, bool lockCenter, const Bounds* constraint) {
    drag_ = obj.serial();
    dragConstrained_ = constraint != nullptr;
    if (constraint) dragConstraint_ = *constraint;
    dragOffset_ = {0, 0};
    if (!lockCenter) {
        Point2 local = mouseInParent(obj);
        dragOffset_ = {local.x - obj.x(), local.y - obj.y()};
    }
    followDrag();
}

Point2 Input::mouseInParent(const DisplayObject& obj) const {
    Point2 px{mouse_.x / 20, mouse_.y / 20};
    return obj.parent() ? obj.parent()->globalToLocal(px) : px;
}

void Input::followDrag() {
    DisplayObject* obj = find(drag_);
    if (!obj) {
        drag_ = 0;
        return;
    }
    Point2 local = mouseInParent(*obj);
    double x = local.x - dragOffset_.x, y = local.y - dragOffset_.y;
    if (dragConstrained_) {
        x = std::clamp(x, dragConstraint_.xMin, std::max(dragConstraint_.xMin, dragConstraint_.xMax));
        y = std::clamp(y, dragConstraint_.yMin, std::max(dragConstraint_.yMin, dragConstraint_.yMax));
    }
    if (x != obj->x()) obj->setX(x);
    if (y != obj->y()) obj->setY(y);
}

namespace {

bool within(const DisplayObject* o, const DisplayObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// The innermost clip holding a drawn object under `p`, topmost first.
MovieClip* clipUnder(MovieClip& clip, Point2 p, const DisplayObject* skip) {
    const auto& kids = clip.childMap();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        DisplayObject& child = *it->second;
        if (!child.visible() || child.clipDepth() > 0 || within(&child, skip)) continue;
        if (auto* c = child.asMovieClip()) {
            if (MovieClip* inner = clipUnder(*c, p, skip)) return inner;
        } else if (child.hitTest(p, true)) {
            return &clip;
        }
    }
    return nullptr;
}

} // namespace

MovieClip* Input::dropTarget(const DisplayObject* dragged) const {
    const std::vector<MovieClip*> levels = rt_.player().levels();
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        if (MovieClip* found = clipUnder(**it, mouse_, dragged)) return found;
    return nullptr;
}

void Input::mouseMove(Point2 p) {
    mouse_ = p;
    followDrag();
    broadcastClipEvent(format::ClipEvent::MouseMove);
    if (rt_.script()) rt_.script()->mouseEvent("onMouseMove");
    updateHover();
    finish();
}

void Input::mouseDown(Point2 p) {
    mouse_ = p;
    broadcastClipEvent(format::ClipEvent::MouseDown);
    if (rt_.script()) rt_.script()->mouseEvent("onMouseDown");
    updateHover();
    down_ = true;
    if (DisplayObject* h = find(hover_)) {
        pressed_ = h->serial();
        transition(*h, C::OverUpToOverDown);
    }
    finish();
}

void Input::mouseUp(Point2 p) {
    mouse_ = p;
    down_ = false;
    broadcastClipEvent(format::ClipEvent::MouseUp);
    if (rt_.script()) rt_.script()->mouseEvent("onMouseUp");
    DisplayObject* pressed = find(pressed_);
    pressed_ = 0;
    if (pressed) {
        if (pressed == findTarget(p)) {
            transition(*pressed, C::OverDownToOverUp);
        } else {
            auto* b = pressed->asButton();
            transition(*pressed, b && b->trackAsMenu() ? C::OverDownToIdle : C::OutDownToIdle);
            if (pressed == find(hover_)) hover_ = 0;
        }
    }
    updateHover();
    finish();
}

void Input::keyDown(int code, char32_t ch) {
    int key = buttonKeyCode(code, ch);
    if (rt_.root() && key) {
        std::vector<Button*> buttons;
        for (MovieClip* level : rt_.player().levels())
            forEachObject(*level, [&](DisplayObject& o) {
                if (auto* b = o.asButton(); b && b->enabled()) buttons.push_back(b);
            });
        for (Button* b : buttons) {
            DisplayObject* timeline = b->parent() ? b->parent() : b;
            for (const auto& action : b->def().button.actions)
                if (C::keyCode(action.conditions) == key)
                    rt_.queueActions(*timeline, action.actions, ActionOrigin::Button);
        }
    }
    broadcastClipEvent(format::ClipEvent::KeyDown);
    if (key) broadcastClipEvent(format::ClipEvent::KeyPress, key);
    if (rt_.script()) rt_.script()->keyDown(code, ch);
    finish();
}

void Input::keyUp(int code, char32_t ch) {
    broadcastClipEvent(format::ClipEvent::KeyUp);
    if (rt_.script()) rt_.script()->keyUp(code, ch);
    finish();
}

} // namespace yx::player
