#include "engine/player/Backends.h"

#include <chrono>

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

double Backends::monotonicMs() const {
    if (monotonic_) return monotonic_();
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace yx::player
