#include "platform/ScriptHook.h"

#include "engine/player/ScriptEngine.h"

namespace yx::platform {

std::unique_ptr<player::ScriptEngine> makeScriptEngine(player::Player&) { return nullptr; }

} // namespace yx::platform
