#include "support/MovieOptions.h"

#include <climits>
#include <cstdlib>

namespace yxswf {

OptionResult takeMovieOption(const char* command, void (*usage)(FILE*), const Args& args,
                             size_t& i, MovieOptions& options) {
    const std::string& a = args[i];
    auto next = [&]() -> const char* { return i + 1 < args.size() ? args[++i].c_str() : nullptr; };
    if (a == "--frames") {
        // A whole number only: "--frames ten" must not quietly run zero frames.
        const char* v = next();
        char* end = nullptr;
        const long n = v ? std::strtol(v, &end, 10) : -1;
        if (!v || end == v || *end || n < 0 || n > INT_MAX) {
            std::fprintf(stderr, "yxswf %s: --frames needs a number\n", command);
            return OptionResult::Error;
        }
        options.frames = int(n);
    } else if (a == "--step") {
        const char* v = next();
        std::string m = v ? v : "";
        if (m == "frame") options.mode = StepMode::Frame;
        else if (m == "tick") options.mode = StepMode::Tick;
        else {
            std::fprintf(stderr, "yxswf %s: --step is frame or tick\n", command);
            return OptionResult::Error;
        }
    } else if (a == "--hold-end") {
        options.holdEnd = true;
    } else if (!a.empty() && a[0] == '-') {
        std::fprintf(stderr, "yxswf %s: unknown option '%s'\n", command, a.c_str());
        usage(stderr);
        return OptionResult::Error;
    } else if (options.file.empty()) {
        options.file = a;
    } else {
        std::fprintf(stderr, "yxswf %s: one movie at a time\n", command);
        return OptionResult::Error;
    }
    return OptionResult::Taken;
}

} // namespace yxswf
