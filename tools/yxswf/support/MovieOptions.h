#pragma once
// The options run and render share: the movie, how many steps, how to step, and the end.

#include <cstdio>
#include <string>

#include "Commands.h"
#include "support/Headless.h"

namespace yxswf {

struct MovieOptions {
    std::string file;
    int frames = -1; // -1: the command's default
    StepMode mode = StepMode::Frame;
    bool holdEnd = false;
};

enum class OptionResult { Taken, Error };

// Reads args[i] (and its value, advancing i) as one of the shared options or the movie file.
// Anything else is an unknown option. On error the message names `command` and, for unknown
// options, `usage` is printed to standard error.
OptionResult takeMovieOption(const char* command, void (*usage)(FILE*), const Args& args,
                             size_t& i, MovieOptions& options);

} // namespace yxswf
