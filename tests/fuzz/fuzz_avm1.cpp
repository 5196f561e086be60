// libFuzzer entry; the body is shared with the regression test.
#include "FuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    yx::fuzz::runAvm1(data, size);
    return 0;
}
