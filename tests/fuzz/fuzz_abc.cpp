// libFuzzer target: ABC bytes through the reader, the verifier and the interpreter.
#include "FuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    yx::fuzz::runAbc(data, size);
    return 0;
}
