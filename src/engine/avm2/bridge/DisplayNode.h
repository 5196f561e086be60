#pragma once
// ActionScript 3 display objects are script objects backed by the player's own display
// objects. A DisplayNode is the script side; the player object links back to it through
// its script data. Either may go first: each clears the other's pointer when it is freed.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/avm2/flash/Events.h"
#include "engine/player/DisplayObject.h"

namespace yx::player {
class Player;
class Runtime;
class MovieClip;
} // namespace yx::player

namespace yx::avm2::bridge {

class Host;

class DisplayNode final : public DispatcherObject {
public:
    using DispatcherObject::DispatcherObject;
    ~DisplayNode() override;
    player::DisplayObject* obj = nullptr;
    // The player object while it is off the display list (made by script or removed).
    std::unique_ptr<player::DisplayObject> owned;
    std::map<int, Value> frameScripts; // addFrameScript, by 0-based frame
    int scriptFrame = 0;               // the frame whose script last ran (1-based)
    Host* owner = nullptr;
    Value graphics; // its Graphics object, made on first use
    bool isStage = false; // the Stage: no player object of its own
    DispatcherObject* eventParent() override;
    const char* nativeKind() const override { return "DisplayObject"; }
    void trace(Heap& heap) override;
};

// The player object's link to its node.
struct NodeLink final : player::DisplayObject::ScriptData {
    DisplayNode* node = nullptr;
    ~NodeLink() override {
        if (node) node->obj = nullptr;
    }
};

DisplayNode* nodeOf(const player::DisplayObject* obj);
DisplayNode* asNode(const Value& v);

// What the display classes share with the engine (Vm::host points at it).
class Host {
public:
    Host(Vm& vm, player::Player& player) : vm(vm), player(player) {}
    Vm& vm;
    player::Player& player;
    std::map<uint16_t, std::u16string> symbolClasses; // character id -> class (0: the root)
    std::vector<player::DisplayObject*> pending;      // placed, not constructed yet
    std::set<player::DisplayObject*> pendingSet;
    std::map<std::u16string, std::vector<DispatcherObject*>> broadcasts; // enterFrame & co.
    struct Classes {
        ClassObject *displayObject = nullptr, *interactive = nullptr, *container = nullptr,
                    *sprite = nullptr, *movieClip = nullptr, *shape = nullptr, *simpleButton = nullptr,
                    *textField = nullptr, *staticText = nullptr, *bitmap = nullptr, *morphShape = nullptr,
                    *video = nullptr, *stage = nullptr, *graphics = nullptr;
    } classes;
    Value stageObject = Value::null();
    // Running Timers and setTimeout/setInterval callbacks (kept alive while they wait).
    std::vector<DispatcherObject*> timers;
    struct Callback {
        uint32_t id = 0;
        Value fn;
        std::vector<Value> args;
        double due = 0, interval = 0;
        bool repeat = false;
    };
    std::vector<Callback> callbacks;
    uint32_t lastCallbackId = 0;
    void runTimers(double timerMs);
    // Input: the object under the mouse and the one pressed (by serial; objects may go).
    player::DisplayObject* mouseTarget();
    void mouseEvent(std::string_view type, player::DisplayObject* target, bool bubbles);
    void mouseInput(std::string_view what); // onMouseDown, onMouseUp, onMouseMove
    void keyInput(bool down, int keyCode, char32_t ch);
    uint64_t hoverSerial = 0, pressedSerial = UINT64_MAX;
    bool mouseDown = false;
    std::set<DisplayNode*> nodes; // every live node, to unlink them all when the engine goes

    // Unlinks every node from its player object and frees what nodes own, so the machine
    // can be freed without reaching the player.
    void detachAll();

    player::Runtime& runtime();
    // The node of `obj`, made (without running a constructor) when it has none.
    DisplayNode* nodeFor(player::DisplayObject& obj);
    // The class a player object gets: its SymbolClass link, or the native class of its kind.
    ClassObject* classFor(const player::DisplayObject& obj);
    // Constructs what the timeline placed: children before their parent's constructor, and
    // named children set on their parent.
    void constructPending();
    void construct(player::DisplayObject& obj);
    void setNamedChild(DisplayNode& parent, player::DisplayObject& child);
    // Runs `clip`'s frame script when it entered a frame whose script has not run.
    void runFrameScript(player::MovieClip& clip);
    void runFrameScripts(player::DisplayObject& from);
    void broadcast(std::u16string_view type);
    // A player object made by script for a node constructed by script (new Sprite() ...).
    void makeBacking(DisplayNode& node);
    void dispatchSimple(DisplayNode& node, std::string_view type, bool bubbles);
    void markAll(Heap& heap);
};

Host& host(Vm& vm);

void installDisplayClasses(Vm& vm, Host& host);
void installGraphicsClass(Vm& vm, Host& host);
void installTimerClasses(Vm& vm);
// The Graphics object drawing into `node` (a Sprite or Shape), made on first use.
Value graphicsOf(Vm& vm, DisplayNode& node);

} // namespace yx::avm2::bridge
