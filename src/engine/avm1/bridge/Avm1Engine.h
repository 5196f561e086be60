#pragma once
// The player's script machine: runs frame, init, clip-event and button actions and handler
// methods on the AVM1 virtual machine, feeds it keys, mouse events and time, and drops the
// machine's references to display objects as the player frees them.

#include <memory>
#include <set>

#include "engine/avm1/Value.h"
#include "engine/player/ScriptEngine.h"

namespace yx::player {
class Player;
}

namespace yx::avm1 {
class Vm;
class Object;
}

namespace yx::avm1::bridge {

class PlayerHost;

class Avm1Engine final : public player::ScriptEngine {
public:
    explicit Avm1Engine(player::Player& player);
    ~Avm1Engine() override;

    // The machine is made when the movie's root exists (its SWF version is known then).
    void attach(player::Player& player) override;
    void runActions(player::DisplayObject& target, std::span<const uint8_t> code,
                    player::ActionOrigin origin) override;
    void callHandler(player::DisplayObject& target, std::string_view name) override;
    bool handlesMouse(const player::DisplayObject& object) const override;
    void objectCreated(player::DisplayObject& object) override;
    void objectRemoved(player::DisplayObject& object) override;
    void objectDestroyed(player::DisplayObject& object) override;
    void keyDown(int flashKeyCode, char32_t ch) override;
    void keyUp(int flashKeyCode, char32_t ch) override;
    void mouseEvent(std::string_view name) override;
    void advanceTime(double timerMs) override;
    // loading (PlayerHostLoading.cpp)
    void setVariables(player::DisplayObject& target,
                      const std::vector<std::pair<std::string, std::string>>& vars) override;

    Vm* vm() const { return vm_.get(); }
    // A text field's variable name changed: it is kept in step from now on (or no longer).
    void fieldBindingChanged(player::DisplayObject& field);
    bool isKeyDown(int code) const { return keys_.count(code) > 0; }
    int lastKeyCode() const { return lastKey_; }
    int lastKeyAscii() const { return lastAscii_; }

    // Player-wide properties with no home in the player.
    bool focusRect = true; // _focusrect of the whole movie
    double soundBufTime = 5;

private:
    void applyLimits();
    void broadcast(const char* object, std::string_view event);
    void syncBoundFields();

    player::Player& player_;
    std::unique_ptr<PlayerHost> host_;
    std::unique_ptr<Vm> vm_;
    std::set<int> keys_;
    // Text fields bound to a variable, shown in step with it after each frame's scripts.
    std::set<player::DisplayObject*> boundFields_;
    int lastKey_ = 0;
    int lastAscii_ = 0;
};

// The engine for `player`, ready to hand to Player::setScriptEngine.
std::unique_ptr<player::ScriptEngine> makeAvm1Engine(player::Player& player);

} // namespace yx::avm1::bridge
