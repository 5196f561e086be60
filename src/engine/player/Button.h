#pragma once
// Buttons (DefineButton 1/2): up, over and down states built from the button records, a
// hit area from the hit-test records, and the condition actions run on mouse transitions.

#include <map>
#include <memory>

#include "engine/player/DisplayObject.h"

namespace yx::player {

enum class ButtonState : uint8_t { Up, Over, Down };

class Button final : public DisplayObject {
public:
    Button(Runtime& rt, const Character* character);
    ~Button() override;

    const ButtonDef& def() const;
    ButtonState state() const { return state_; }
    // Swaps the shown children for those of `state` (children shared by both states stay).
    void setState(ButtonState state);
    bool trackAsMenu() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    // The children of the state being shown, by depth.
    using ChildMap = std::map<int, std::unique_ptr<DisplayObject>>;
    const ChildMap& stateChildren() const { return children_; }
    // True when the point (stage twips) is inside one of the hit-test records' shapes.
    bool hitArea(Point2 stageTwips) const;

    Bounds localBounds() const override;
    bool hitTest(Point2 stageTwips, bool shapeFlag) const override;

private:
    ChildMap children_;
    ButtonState state_ = ButtonState::Up;
    bool built_ = false;
    bool enabled_ = true;
};

} // namespace yx::player
