#include "engine/player/ScriptEngine.h"
#include "support/Headless.h"

namespace yxswf {

// The ActionScript engine plugs in here once it implements the player's ScriptEngine;
// until then movies play their timelines without scripts.
std::unique_ptr<yx::player::ScriptEngine> makeScriptEngine(yx::player::Player&) { return nullptr; }

} // namespace yxswf
