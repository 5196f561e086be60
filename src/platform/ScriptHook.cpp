#include "platform/ScriptHook.h"

#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/player/ScriptEngine.h"

namespace yx::platform {

std::unique_ptr<player::ScriptEngine> makeScriptEngine(player::Player& player) {
    return avm1::bridge::makeAvm1Engine(player);
}

} // namespace yx::platform
