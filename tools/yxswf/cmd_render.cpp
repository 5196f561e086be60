#include <cstdio>

#include "Commands.h"

namespace yxswf {

int cmdRender(const Args&) {
    std::fputs("yxswf render: not available in this build\n", stderr);
    return 2;
}

} // namespace yxswf
