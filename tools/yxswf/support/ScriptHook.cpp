#include "engine/player/Player.h"
#include "engine/player/ScriptEngine.h"
#include "support/Headless.h"

#ifdef YX_HAS_AVM1_BRIDGE
#include "engine/avm1/bridge/Avm1Engine.h"
#endif
#ifdef YX_HAS_AVM2_BRIDGE
#include "engine/avm2/bridge/Avm2Engine.h"
#endif

namespace yxswf {

std::unique_ptr<yx::player::ScriptEngine> makeScriptEngine(yx::player::Player& player) {
    const bool actionScript3 = player.stage().actionScript3;
#ifdef YX_HAS_AVM2_BRIDGE
    if (actionScript3) return yx::avm2::bridge::makeAvm2Engine(player);
#endif
#ifdef YX_HAS_AVM1_BRIDGE
    if (!actionScript3) return yx::avm1::bridge::makeAvm1Engine(player);
#endif
    (void)actionScript3;
    (void)player;
    return nullptr;
}

} // namespace yxswf
