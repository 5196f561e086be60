#pragma once
// Subcommands of yxswf. Each takes the arguments after its name and returns the exit status.

#include <string>
#include <vector>

namespace yxswf {

using Args = std::vector<std::string>;

int cmdInfo(const Args& args);
int cmdRun(const Args& args);
int cmdRender(const Args& args);
int cmdCheck(const Args& args);

} // namespace yxswf
