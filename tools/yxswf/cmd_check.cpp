#include <cstdio>

#include "Commands.h"

namespace yxswf {

int cmdCheck(const Args&) {
    std::fputs("yxswf check: not available in this build\n", stderr);
    return 2;
}

} // namespace yxswf
