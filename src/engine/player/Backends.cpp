#include "engine/player/Backends.h"

namespace yx::player {

Backends::Backends()
    : log_(std::make_unique<LogBackend>()), navigation_(std::make_unique<NavigationBackend>()) {}
Backends::~Backends() = default;

void Backends::setLog(std::unique_ptr<LogBackend> log) {
    log_ = log ? std::move(log) : std::make_unique<LogBackend>();
}

void Backends::setNavigation(std::unique_ptr<NavigationBackend> navigation) {
    navigation_ = navigation ? std::move(navigation) : std::make_unique<NavigationBackend>();
}

} // namespace yx::player
