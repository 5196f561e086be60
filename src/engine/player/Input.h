#pragma once
// Mouse and keyboard: which button or clip the mouse is over, button states and the
// transitions that run button actions and handler methods, and the clip events and
// listeners every clip hears (mouseDown, keyDown, ...).

#include <cstdint>

#include "engine/player/Transform.h"

namespace yx::player {

class DisplayObject;
class MovieClip;
class Runtime;

class Input {
public:
    explicit Input(Runtime& rt) : rt_(rt) {}

    // Points in stage twips.
    void mouseMove(Point2 p);
    void mouseDown(Point2 p);
    void mouseUp(Point2 p);
    void keyDown(int flashKeyCode, char32_t ch);
    void keyUp(int flashKeyCode, char32_t ch);

    const DisplayObject* hover() const { return find(hover_); }
    Point2 mouse() const { return mouse_; } // stage twips

    // Dragging (startDrag): the object follows the mouse, keeping its offset from it unless
    // `lockCenter`, inside `constraint` (its parent's pixels) when given. One at a time.
    void startDrag(DisplayObject& obj, bool lockCenter, const Bounds* constraint);
    void stopDrag() { drag_ = 0; }
    DisplayObject* dragged() const { return find(drag_); }
    // The innermost clip under the mouse, leaving out `dragged` and what it holds.
    MovieClip* dropTarget(const DisplayObject* dragged) const;

    // The topmost button (or clip handling the mouse by script) under `p`, or null.
    DisplayObject* findTarget(Point2 p) const;

private:
    // The object on stage with that serial number (0: none). Objects are remembered by
    // serial, not address, as they may be freed between events.
    DisplayObject* find(uint64_t serial) const;
    void updateHover();
    // Runs the button actions, sound and handler method of one state transition.
    void transition(DisplayObject& target, uint16_t condition);
    void broadcastClipEvent(uint32_t event, int keyCode = -1);
    void finish();
    void followDrag();
    Point2 mouseInParent(const DisplayObject& obj) const; // pixels

    Runtime& rt_;
    Point2 mouse_;
    bool down_ = false;
    uint64_t hover_ = 0, pressed_ = 0;
    uint64_t drag_ = 0;
    Point2 dragOffset_;
    bool dragConstrained_ = false;
    Bounds dragConstraint_;
};

// The code a button's keyPress condition uses for a key: the character for printable keys,
// 1-19 for the special keys (left, right, home, end, insert, delete, backspace 8, enter 13,
// up, down, page up, page down, tab, escape), 0 for none.
int buttonKeyCode(int flashKeyCode, char32_t ch);

} // namespace yx::player
