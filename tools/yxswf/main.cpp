// yxswf: inspect, run and render SWF movies without a window.
#include <cstdio>
#include <cstring>

#include "Commands.h"

#ifndef YX_VERSION
#define YX_VERSION "0"
#endif

namespace {

void usage(FILE* out) {
    std::fputs("usage: yxswf COMMAND [ARGS]\n"
               "\n"
               "commands:\n"
               "  info FILE...          header, sizes, tag histogram and any error of each movie\n"
               "  run FILE [OPTIONS]    play a movie headless and print its trace output\n"
               "  render FILE [OPTIONS] play a movie headless and write frames as PNG\n"
               "  check CASE_DIR...     run conformance cases and compare with their expected output\n"
               "\n"
               "  yxswf COMMAND --help  options of one command\n"
               "  --version             print the version\n"
               "\n"
               "exit status: 0 success, 1 a movie, file or case failed, 2 usage error\n",
               out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    const char* cmd = argv[1];
    if (!std::strcmp(cmd, "--help") || !std::strcmp(cmd, "-h") || !std::strcmp(cmd, "help")) {
        usage(stdout);
        return 0;
    }
    if (!std::strcmp(cmd, "--version")) {
        std::printf("yxswf %s\n", YX_VERSION);
        return 0;
    }
    yxswf::Args args(argv + 2, argv + argc);
    if (!std::strcmp(cmd, "info")) return yxswf::cmdInfo(args);
    if (!std::strcmp(cmd, "run")) return yxswf::cmdRun(args);
    if (!std::strcmp(cmd, "render")) return yxswf::cmdRender(args);
    if (!std::strcmp(cmd, "check")) return yxswf::cmdCheck(args);
    std::fprintf(stderr, "yxswf: unknown command '%s'\n", cmd);
    usage(stderr);
    return 2;
}
