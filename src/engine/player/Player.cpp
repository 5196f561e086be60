// Placeholder until the timeline engine lands: accepts bytes, plays nothing.
#include "engine/player/Player.h"

namespace yx::player {

class Backends {};

struct Player::Impl {
    LoadState state = LoadState::Empty;
    std::string error;
    StageInfo stage;
    Backends backends;
};

Player::Player() : d(std::make_unique<Impl>()) {}
Player::~Player() = default;
void Player::appendBytes(std::span<const uint8_t>) {}
void Player::finishLoading() { d->state = LoadState::Failed; d->error = "not implemented"; }
void Player::load(std::vector<uint8_t>) { finishLoading(); }
LoadState Player::loadState() const { return d->state; }
const std::string& Player::errorMessage() const { return d->error; }
const StageInfo& Player::stage() const { return d->stage; }
int Player::currentFrame() const { return 0; }
int Player::frameCount() const { return d->stage.frameCount; }
bool Player::isPlaying() const { return false; }
bool Player::reachedEnd() const { return false; }
void Player::play() {}
void Player::stop() {}
void Player::gotoFrame(int) {}
void Player::rewind() {}
void Player::advanceFrame() {}
int Player::tick(double) { return 0; }
double Player::frameIntervalMs() const { return 1000.0 / 12; }
void Player::mouseMove(double, double) {}
void Player::mouseDown(double, double) {}
void Player::mouseUp(double, double) {}
void Player::keyDown(int, char32_t) {}
void Player::keyUp(int, char32_t) {}
Backends& Player::backends() { return d->backends; }

} // namespace yx::player
