#pragma once
// Movies made for the frame benchmark: each one leans on a single slow path of the player
// (many shapes, large images, changing cached layers, filters on large objects, big text).

#include <cstdint>
#include <string>
#include <vector>

namespace yx::bench {

struct StressMovie {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<StressMovie> stressMovies(int frames);

} // namespace yx::bench
