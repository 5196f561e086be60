#pragma once
// Runs the root timeline's scripts of a movie file for a number of frames on the
// stub host and returns the trace output.

#include <string>

namespace yx::avm1::testing {

struct RunResult {
    bool loaded = false;
    std::string error;
    std::string output;
};

RunResult runMovie(const std::string& path, int frames);

} // namespace yx::avm1::testing
