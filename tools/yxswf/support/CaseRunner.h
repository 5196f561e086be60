#pragma once
// One conformance case folder (case.toml, the movie, the expected trace and images): run it
// headless as the case describes and judge the result.

#include <string>
#include <vector>

namespace yxswf {

struct CaseResult {
    std::string name;   // the folder's name
    bool passed = false;
    std::string reason; // why it failed
    std::vector<std::string> warnings; // what the player did to the movie (scripts stopped)
};

struct CaseOptions {
    // When set, the rendered images of every case are written here as <case>.<image>.png.
    std::string imageDir;
};

CaseResult runCase(const std::string& caseDir, const CaseOptions& options = {});

} // namespace yxswf
