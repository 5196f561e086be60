// yxswf run: play a movie headless and print what it traces.
#include <cstdio>
#include <memory>

#include "Commands.h"
#include "engine/audio/WavWriter.h"
#include "support/Headless.h"
#include "support/MovieOptions.h"

namespace yxswf {

namespace {

void runUsage(FILE* out) {
    std::fputs("usage: yxswf run FILE [--frames N] [--step frame|tick] [--ticks] [--trace-out F]\n"
               "                      [--hold-end] [--audio-out OUT.wav]\n"
               "  --frames N     steps to run (default: the movie's frame count)\n"
               "  --step MODE    frame: one frame per step (default); tick: one frame interval\n"
               "                 of clock time per step, running the frames that fall due\n"
               "  --ticks        same as --step tick\n"
               "  --trace-out F  write the trace to F instead of standard output\n"
               "  --hold-end     hold the last frame as the movie control does, instead of\n"
               "                 looping like Flash Player\n"
               "  --audio-out F  write the mixed sound (44100 Hz, 16-bit stereo WAV) to F\n",
               out);
}

} // namespace

int cmdRun(const Args& args) {
    MovieOptions o;
    std::string traceOut, audioOut;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> const char* { return i + 1 < args.size() ? args[++i].c_str() : nullptr; };
        if (a == "--help" || a == "-h") {
            runUsage(stdout);
            return 0;
        } else if (a == "--ticks") {
            o.mode = StepMode::Tick;
        } else if (a == "--trace-out") {
            const char* v = next();
            if (!v) {
                std::fputs("yxswf run: --trace-out needs a file\n", stderr);
                return 2;
            }
            traceOut = v;
        } else if (a == "--audio-out") {
            const char* v = next();
            if (!v) {
                std::fputs("yxswf run: --audio-out needs a file\n", stderr);
                return 2;
            }
            audioOut = v;
        } else if (takeMovieOption("run", runUsage, args, i, o) == OptionResult::Error) {
            return 2;
        }
    }
    if (o.file.empty()) {
        runUsage(stderr);
        return 2;
    }
    std::string error;
    auto h = Headless::open(o.file, error);
    if (!h) {
        std::fprintf(stderr, "yxswf run: %s\n", error.c_str());
        return 1;
    }
    FILE* out = stdout;
    std::unique_ptr<FILE, int (*)(FILE*)> owned(nullptr, &std::fclose);
    if (!traceOut.empty()) {
        owned.reset(std::fopen(traceOut.c_str(), "wb"));
        if (!owned) {
            std::fprintf(stderr, "yxswf run: cannot write %s\n", traceOut.c_str());
            return 1;
        }
        out = owned.get();
    }
    yx::audio::WavWriter wav;
    std::string wavError;
    if (!audioOut.empty() && !wav.open(audioOut, &wavError)) {
        std::fprintf(stderr, "yxswf run: %s\n", wavError.c_str());
        return 1;
    }
    h->trace->echoTo(out);
    h->trace->warnTo(stderr);
    h->player.setHoldAtEnd(o.holdEnd);
    const int frames = o.frames < 0 ? h->player.frameCount() : o.frames;
    for (int i = 0; i < frames; ++i) {
        h->step(o.mode);
        if (!audioOut.empty() && !wav.write(h->lastAudio(), &wavError)) break;
        if (h->navigation->quit() || h->player.halted()) break;
    }
    std::fflush(out);
    if (!audioOut.empty() && (!wavError.empty() || !wav.close(&wavError))) {
        std::fprintf(stderr, "yxswf run: %s\n", wavError.c_str());
        return 1;
    }
    return 0;
}

} // namespace yxswf
