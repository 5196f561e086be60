#pragma once
// The player's ScriptEngine run by the ActionScript 3 machine: DoABC tags load bytecode,
// SymbolClass id 0 makes the document class, trace() goes to the player's log.

#include <memory>

#include "engine/player/ScriptEngine.h"

namespace yx::player {
class Player;
}

namespace yx::avm2::bridge {

std::unique_ptr<player::ScriptEngine> makeAvm2Engine(player::Player& player);

} // namespace yx::avm2::bridge
