#include "engine/avm2/bridge/Avm2Engine.h"

#include <cmath>
#include <set>

#include "engine/avm2/ErrorMessages.h"
#include "engine/avm2/Vm.h"
#include "engine/avm2/builtins/Builtins.h"
#include "engine/format/ControlRecords.h"
#include "engine/player/Backends.h"
#include "engine/player/MemoryBudget.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm2::bridge {

namespace {

class Avm2Engine final : public player::ScriptEngine {
public:
    explicit Avm2Engine(player::Player& p) : player_(p) {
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
    }

    void runActions(player::DisplayObject&, std::span<const uint8_t>, player::ActionOrigin) override {}

    void loadAbc(player::DisplayObject&, const format::DoAbc& tag) override {
        // Each tag once, however often its frame is reached.
        if (!loaded_.insert(tag.abc.data()).second) return;
        applyLimits();
        vm_.swfVersion = player_.stage().version;
        std::string error;
        // Flag 1: load lazily; the scripts run when first needed (the document class, a
        // definition another script looks up) or once the frame's tags are done.
        if (!vm_.loadAbc(tag.abc, (tag.flags & 1) != 0, error)) player_.backends().log().message("DoABC: " + error);
        vm_.maybeCollect();
    }

    void symbolClasses(player::DisplayObject&, const format::SymbolClass& tag) override {
        applyLimits();
        for (const auto& link : tag.symbols) {
            if (link.id != 0 || documentMade_) continue;
            documentMade_ = true;
            ClassObject* cls = vm_.findClass(fromUtf8(link.name));
            if (!cls) continue;
            ClassObject* sprite = vm_.findClass(u"flash.display.Sprite");
            if (sprite && !cls->isSubclassOf(sprite)) {
                // Flash Player reports this without a stack trace.
                vm_.trace("TypeError: " + formatErrorMessage(2023, {toUtf8(cls->name) + "$"}));
                continue;
            }
            if (Object* doc = vm_.constructTopLevel(cls)) {
                vm_.roots.push_back(Value::object(doc));
                // The first frame's script runs once the document object exists.
                Value script = frameScript(Value::object(doc), 0);
                if (script.isObject()) vm_.guarded([&] { vm_.call(script, Value::object(doc), {}); });
            }
        }
        vm_.runPendingScripts();
        vm_.maybeCollect();
    }

    void advanceTime(double) override {
        applyLimits();
        vm_.runPendingScripts();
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
    std::set<const void*> loaded_;
    bool documentMade_ = false;
};

} // namespace

std::unique_ptr<player::ScriptEngine> makeAvm2Engine(player::Player& player) {
    return std::make_unique<Avm2Engine>(player);
}

} // namespace yx::avm2::bridge
