#pragma once
// The script machine a movie of the control runs with.

#include <memory>

namespace yx::player {
class Player;
class ScriptEngine;
} // namespace yx::player

namespace yx::platform {

// The ActionScript engine for the movie of `player`: the machine its stage info names.
std::unique_ptr<player::ScriptEngine> makeScriptEngine(player::Player& player);

} // namespace yx::platform
