#include "engine/player/ScriptEngine.h"
#include "support/Headless.h"

#ifdef YX_HAS_AVM1_BRIDGE
#include "engine/avm1/bridge/Avm1Engine.h"
#endif

namespace yxswf {

// The ActionScript engine when this build has it; without it movies play their timelines
// without scripts.
std::unique_ptr<yx::player::ScriptEngine> makeScriptEngine(yx::player::Player& player) {
#ifdef YX_HAS_AVM1_BRIDGE
    return yx::avm1::bridge::makeAvm1Engine(player);
#else
    (void)player;
    return nullptr;
#endif
}

} // namespace yxswf
