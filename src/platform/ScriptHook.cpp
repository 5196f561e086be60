#include "platform/ScriptHook.h"

#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/avm2/bridge/Avm2Engine.h"
#include "engine/player/Player.h"
#include "engine/player/ScriptEngine.h"

namespace yx::platform {

std::unique_ptr<player::ScriptEngine> makeScriptEngine(player::Player& player) {
    if (player.stage().actionScript3) return avm2::bridge::makeAvm2Engine(player);
    return avm1::bridge::makeAvm1Engine(player);
}

} // namespace yx::platform
