#include "engine/avm1/bridge/PlayerHost.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/avm1/bridge/Avm1Engine.h"
#include "engine/avm1/bridge/DisplayAdapter.h"
#include "engine/player/Backends.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"

namespace yx::avm1::bridge {

namespace {

bool startsWithFolded(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

} // namespace

PlayerHost::PlayerHost(player::Player& player, Avm1Engine& engine)
    : player_(player), engine_(engine), random_(std::random_device{}()) {}

void PlayerHost::trace(std::string_view line) { player_.backends().log().trace(line); }

double PlayerHost::timerMs() { return player_.timerMs(); }

double PlayerHost::nowUtcMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double PlayerHost::localOffsetMinutes(double utcMs) {
    if (!std::isfinite(utcMs)) return 0;
    std::time_t t = static_cast<std::time_t>(std::floor(utcMs / 1000.0));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return static_cast<double>(tm.tm_gmtoff) / 60.0;
}

uint32_t PlayerHost::random(uint32_t n) {
    if (n == 0) return 0;
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_);
}

DisplayObject* PlayerHost::level(int n) {
    // Only the movie itself: loading movies into other levels is not supported.
    if (n != 0 || !player_.root()) return nullptr;
    return &DisplayAdapter::of(*player_.root());
}

void PlayerHost::stopDrag() { player_.stopDrag(); }

void PlayerHost::stopAllSounds() { player_.backends().audio().stopAll(); }

void PlayerHost::toggleQuality() {
    player_.setQuality(player_.quality() == player::Quality::Low ? player::Quality::High
                                                                 : player::Quality::Low);
}

void PlayerHost::getUrl(std::string_view url, std::string_view target, int method,
                        bool loadTarget, bool loadVariables) {
    auto& backends = player_.backends();
    // A window target opens a page through the owner; anything loaded into the movie itself
    // (a level, a clip, variables) is data from outside and needs networking allowed.
    const bool intoMovie = loadTarget || loadVariables || startsWithFolded(target, "_level");
    if (!intoMovie) {
        backends.navigation().openUrl(url, target,
                                      method == 1   ? player::HttpMethod::Get
                                      : method == 2 ? player::HttpMethod::Post
                                                    : player::HttpMethod::None);
        return;
    }
    std::string text = "loading \"";
    text.append(url);
    text += backends.networkingAllowed() ? "\" into the movie is not supported"
                                         : "\" into the movie refused: networking is off";
    backends.log().message(text);
}

void PlayerHost::fsCommand(std::string_view command, std::string_view args) {
    player_.backends().navigation().fsCommand(command, args);
}

double PlayerHost::stageWidth() { return player_.stage().widthTwips / 20.0; }
double PlayerHost::stageHeight() { return player_.stage().heightTwips / 20.0; }

bool PlayerHost::keyDown(int code) { return engine_.isKeyDown(code); }
int PlayerHost::lastKeyCode() { return engine_.lastKeyCode(); }
int PlayerHost::lastKeyAscii() { return engine_.lastKeyAscii(); }

void PlayerHost::scriptAborted(std::string_view reason) {
    std::string text = "script stopped: ";
    text.append(reason);
    player_.backends().log().message(text);
}

} // namespace yx::avm1::bridge
