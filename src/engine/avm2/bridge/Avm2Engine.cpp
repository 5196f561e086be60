#include "engine/avm2/bridge/Avm2Engine.h"

#include <cmath>
#include <set>

#include "engine/avm2/ErrorMessages.h"
#include "engine/avm2/Vm.h"
#include "engine/avm2/bridge/DisplayNode.h"
#include "engine/avm2/builtins/Builtins.h"
#include "engine/format/ControlRecords.h"
#include "engine/player/Backends.h"
#include "engine/player/MemoryBudget.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm2::bridge {

namespace {

bool isBroadcastType(const std::u16string& type) {
    return type == u"enterFrame" || type == u"frameConstructed" || type == u"exitFrame" || type == u"render" ||
           type == u"activate" || type == u"deactivate";
}

class Avm2Engine final : public player::ScriptEngine {
public:
    explicit Avm2Engine(player::Player& p) : player_(p), host_(vm_, p) {
        vm_.traceOutput = [this](std::string_view line) { player_.backends().log().trace(line); };
        vm_.swfVersion = p.stage().version;
        vm_.clockUtcMs = [this]() -> double {
            if (const auto& fixed = player_.backends().fixedClock()) return fixed->utcMs;
            return NAN; // the machine's own clock
        };
        vm_.clockOffsetMinutes = [this](double) -> double {
            if (const auto& fixed = player_.backends().fixedClock()) return fixed->offsetMinutes;
            return NAN; // the machine's own zone
        };
        connectLimits();
        vm_.host = &host_;
        vm_.markHost = [this](Heap& heap) { host_.markAll(heap); };
        vm_.listenerAdded = [this](Object* o, const std::u16string& type) {
            if (!isBroadcastType(type)) return;
            auto* d = dynamic_cast<DispatcherObject*>(o);
            auto& list = host_.broadcasts[type];
            if (d && std::find(list.begin(), list.end(), d) == list.end()) list.push_back(d);
        };
        installDisplayClasses(vm_, host_);
        installTimerClasses(vm_);
    }

    ~Avm2Engine() override {
        // Objects made by script are freed with their nodes; unlink them first so nothing
        // reaches back into a half-destroyed engine.
        vm_.markHost = nullptr;
        vm_.listenerAdded = nullptr;
        host_.detachAll();
    }

    void runActions(player::DisplayObject&, std::span<const uint8_t>, player::ActionOrigin) override {}

    void objectCreated(player::DisplayObject& object) override {
        if (nodeOf(&object)) return; // made by script, constructed there
        if (host_.pendingSet.insert(&object).second) host_.pending.push_back(&object);
    }

    void mouseEvent(std::string_view name) override {
        if (!player_.halted()) host_.mouseInput(name);
    }
    void keyDown(int code, char32_t ch) override {
        if (!player_.halted()) host_.keyInput(true, code, ch);
    }
    void keyUp(int code, char32_t ch) override {
        if (!player_.halted()) host_.keyInput(false, code, ch);
    }

    void objectDestroyed(player::DisplayObject& object) override {

        if (host_.pendingSet.erase(&object)) std::erase(host_.pending, &object);
    }

    void loadAbc(player::DisplayObject&, const format::DoAbc& tag) override {
        // Each tag once, however often its frame is reached.
        if (!loaded_.insert(tag.abc.data()).second) return;
        applyLimits();
        vm_.swfVersion = player_.stage().version;
        std::string error;
        // Flag 1: load lazily; the scripts run when first needed (the document class, a
        // definition another script looks up) or once the frame's tags are done.
        if (!vm_.loadAbc(tag.abc, (tag.flags & 1) != 0, error)) player_.backends().log().message("DoABC: " + error);
    }

    void symbolClasses(player::DisplayObject& target, const format::SymbolClass& tag) override {
        if (target.movie()) return; // loaded movies' symbols are not linked yet
        applyLimits();
        for (const auto& link : tag.symbols) {
            std::u16string name = fromUtf8(link.name);
            host_.symbolClasses[link.id] = name;
            if (link.id != 0 || documentChecked_) continue;
            documentChecked_ = true;
            ClassObject* cls = vm_.findClass(name);
            if (cls && !cls->isSubclassOf(host_.classes.sprite)) {
                // Flash Player reports this without a stack trace.
                vm_.trace("TypeError: " + formatErrorMessage(2023, {toUtf8(cls->name) + "$"}));
                host_.symbolClasses.erase(0);
            }
        }
        vm_.runPendingScripts();
    }

    void frameStarting() override {
        if (player_.halted()) return;
        host_.broadcast(u"enterFrame");
    }

    void frameEnded() override {
        vm_.runPendingScripts();
        host_.constructPending();
        host_.broadcast(u"frameConstructed");
        if (player::MovieClip* root = player_.root()) host_.runFrameScripts(*root);
        host_.broadcast(u"exitFrame");
        vm_.maybeCollect();
    }

    void advanceTime(double timerMs) override {
        applyLimits();
        vm_.runPendingScripts();
        if (!player_.halted()) host_.runTimers(timerMs);
        vm_.maybeCollect();
    }

private:
    // The player's clock, question and log serve the machine's limits; going over the
    // strings' budget stops the movie as any other part of the budget does.
    void connectLimits() {
        vm_.scriptClockMs = [this] { return player_.backends().monotonicMs(); };
        vm_.abortSlowScript = [this] { return player_.backends().abortSlowScript(); };
        vm_.scriptStopped = [this](std::string_view reason) {
            player_.backends().log().message("script stopped: " + std::string(reason));
        };
        vm_.stringBudgetExceeded = [this] {
            player_.runtime().halt(player::MemoryBudget::overMessage("strings"));
        };
    }
    // ScriptLimits may come after the first scripts; the budget may be set by the owner late.
    void applyLimits() {
        vm_.limits.maxRecursion = player_.stage().maxRecursion;
        vm_.limits.timeoutMs = player_.stage().scriptTimeoutSeconds * 1000.0;
        const auto& memory = player_.memory().limits;
        vm_.limits.maxStringUnits = memory.stringBytes / sizeof(char16_t);
        vm_.limits.stringHeapBytes = memory.stringHeapBytes;
    }

    player::Player& player_;
    Vm vm_;
    Host host_;
    std::set<const void*> loaded_;
    bool documentChecked_ = false;
};

} // namespace

std::unique_ptr<player::ScriptEngine> makeAvm2Engine(player::Player& player) {
    return std::make_unique<Avm2Engine>(player);
}

} // namespace yx::avm2::bridge
