#pragma once
// The script machine a movie of the control runs with.

#include <memory>

namespace yx::player {
class Player;
class ScriptEngine;
} // namespace yx::player

namespace yx::platform {

// The ActionScript engine for `player`; null (timelines play without scripts) until the
// engine's script machine plugs into the player.
std::unique_ptr<player::ScriptEngine> makeScriptEngine(player::Player& player);

} // namespace yx::platform
