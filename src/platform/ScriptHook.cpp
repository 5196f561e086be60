#include "platform/ScriptHook.h"

#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/avm2/bridge/Avm2Engine.h"
#include "engine/player/Player.h"
#include "engine/player/ScriptEngine.h"

namespace yx::platform {

namespace {

// The control sets its engine before any byte of the movie is in; which machine the movie
// needs (FileAttributes) is known once its first frame is, when the player attaches the
// engine. Until then there is nothing to run.
class MachineChoice final : public player::ScriptEngine {
public:
    void attach(player::Player& p) override {
        if (!engine_)
            engine_ = p.stage().actionScript3 ? avm2::bridge::makeAvm2Engine(p) : avm1::bridge::makeAvm1Engine(p);
        engine_->attach(p);
    }
    void runActions(player::DisplayObject& target, std::span<const uint8_t> code,
                    player::ActionOrigin origin) override {
        if (engine_) engine_->runActions(target, code, origin);
    }
    void callHandler(player::DisplayObject& target, std::string_view name) override {
        if (engine_) engine_->callHandler(target, name);
    }
    bool handlesMouse(const player::DisplayObject& object) const override {
        return engine_ && engine_->handlesMouse(object);
    }
    void objectCreated(player::DisplayObject& object) override {
        if (engine_) engine_->objectCreated(object);
    }
    void objectRemoved(player::DisplayObject& object) override {
        if (engine_) engine_->objectRemoved(object);
    }
    void objectDestroyed(player::DisplayObject& object) override {
        if (engine_) engine_->objectDestroyed(object);
    }
    void keyDown(int code, char32_t ch) override {
        if (engine_) engine_->keyDown(code, ch);
    }
    void keyUp(int code, char32_t ch) override {
        if (engine_) engine_->keyUp(code, ch);
    }
    void mouseEvent(std::string_view name) override {
        if (engine_) engine_->mouseEvent(name);
    }
    void setVariables(player::DisplayObject& target,
                      const std::vector<std::pair<std::string, std::string>>& vars) override {
        if (engine_) engine_->setVariables(target, vars);
    }
    void loadAbc(player::DisplayObject& target, const format::DoAbc& tag) override {
        if (engine_) engine_->loadAbc(target, tag);
    }
    void symbolClasses(player::DisplayObject& target, const format::SymbolClass& tag) override {
        if (engine_) engine_->symbolClasses(target, tag);
    }
    void advanceTime(double timerMs) override {
        if (engine_) engine_->advanceTime(timerMs);
    }

private:
    std::unique_ptr<player::ScriptEngine> engine_;
};

} // namespace

std::unique_ptr<player::ScriptEngine> makeScriptEngine(player::Player&) {
    return std::make_unique<MachineChoice>();
}

} // namespace yx::platform
