#include <cstdio>

#include "Commands.h"

namespace yxswf {

int cmdRun(const Args&) {
    std::fputs("yxswf run: not available in this build\n", stderr);
    return 2;
}

} // namespace yxswf
