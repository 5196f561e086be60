// libFuzzer entry: arbitrary bytes played as a movie for a few frames, each frame drawn.
#include "FuzzMovie.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    yx::fuzz::initMovieFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    yx::fuzz::runMovie(data, size, yx::fuzz::MovieRun::PlayAndDraw);
    return 0;
}
