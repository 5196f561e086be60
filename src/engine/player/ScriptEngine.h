#pragma once
// The script machine as the player sees it. The player owns the timeline and decides when
// code runs (frame actions, init actions, clip events, button actions, handler methods);
// the engine only runs it. Without an engine the player plays the timeline alone.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

namespace yx::format {
struct DoAbc;
struct SymbolClass;
} // namespace yx::format

namespace yx::player {

class DisplayObject;
class Player;

enum class ActionOrigin : uint8_t {
    Frame,     // DoAction of a timeline frame
    Init,      // DoInitAction, once per sprite, before the frame's other actions
    ClipEvent, // onClipEvent(...) actions of a placed clip
    Button,    // a button's condition actions
};

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;

    // Called once when the root clip exists; `player` outlives the engine's use of it.
    virtual void attach(Player& player) {}

    // Runs action bytecode with `target` as the current timeline ("this"). For button
    // actions that is the clip holding the button, as in Flash Player.
    virtual void runActions(DisplayObject& target, std::span<const uint8_t> code,
                            ActionOrigin origin) = 0;
    // Calls the object's handler method `name` (onEnterFrame, onLoad, onUnload, onPress,
    // onRelease, onRollOver, ...) when its script object has one.
    virtual void callHandler(DisplayObject& target, std::string_view name) {}
    // True when the object reacts to the mouse through handler methods (a movie clip with
    // onPress, onRelease ...), so the player treats it like a button.
    virtual bool handlesMouse(const DisplayObject& object) const { return false; }

    // A new object was placed (timeline or script). The engine may queue its class
    // constructor through Player::queueHandler / queueActions.
    virtual void objectCreated(DisplayObject& object) {}
    // The object left the display list. It stays alive (and its unload code may still run)
    // until objectDestroyed.
    virtual void objectRemoved(DisplayObject& object) {}
    // The object is about to be freed: drop every pointer to it.
    virtual void objectDestroyed(DisplayObject& object) {}

    // Key and mouse listeners (Key.addListener, Mouse.addListener).
    virtual void keyDown(int flashKeyCode, char32_t ch) {}
    virtual void keyUp(int flashKeyCode, char32_t ch) {}
    virtual void mouseEvent(std::string_view name) {} // onMouseDown, onMouseUp, onMouseMove

    // Loading: variables given to a clip from outside (FlashVars of a loaded movie,
    // loadVariables), as strings.
    virtual void setVariables(DisplayObject& target,
                              const std::vector<std::pair<std::string, std::string>>& vars) {}

    // ActionScript 3: a DoABC tag of `target`'s timeline was reached. The engine loads the
    // bytecode once per tag (a timeline that loops or jumps back reaches it again).
    virtual void loadAbc(DisplayObject& target, const format::DoAbc& tag) {}
    // ActionScript 3: a SymbolClass tag links characters (0: `target` itself) to classes.
    virtual void symbolClasses(DisplayObject& target, const format::SymbolClass& tag) {}

    // ActionScript 3 frame order: frameStarting runs before the clips step (enterFrame);
    // frameEnded after they did and their queued code ran (new objects' constructors, frame
    // scripts, exitFrame).
    virtual void frameStarting() {}
    virtual void frameEnded() {}

    // Movie time advanced to `timerMs` (getTimer); intervals and timeouts fire here.
    virtual void advanceTime(double timerMs) {}
};

} // namespace yx::player
