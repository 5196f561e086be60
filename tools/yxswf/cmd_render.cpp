// yxswf render: play a movie headless and write stage images as PNG.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "Commands.h"
#include "support/Headless.h"
#include "support/MovieOptions.h"

namespace yxswf {

namespace {

void renderUsage(FILE* out) {
    std::fputs("usage: yxswf render FILE --frames N --out OUT [--at N,...] [--size WxH]\n"
               "                         [--step frame|tick] [--hold-end]\n"
               "  --frames N   steps to run (default 1)\n"
               "  --out OUT    a .png file (the stage after the last step), or a folder that\n"
               "               receives frame-NNNN.png for each step named by --at\n"
               "  --at N,...   steps (1-based) to capture into the folder (default: the last)\n"
               "  --size WxH   image size; the stage is scaled \"show all\" (default: stage size)\n",
               out);
}

bool parseSize(const std::string& s, QSize& size) {
    int w = 0, h = 0;
    char x = 0;
    std::istringstream in(s);
    if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    size = QSize(w, h);
    return true;
}

} // namespace

int cmdRender(const Args& args) {
    MovieOptions o;
    std::string out;
    std::set<int> at;
    QSize size;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> const char* { return i + 1 < args.size() ? args[++i].c_str() : nullptr; };
        if (a == "--help" || a == "-h") {
            renderUsage(stdout);
            return 0;
        } else if (a == "--out") {
            const char* v = next();
            if (!v) {
                std::fputs("yxswf render: --out needs a path\n", stderr);
                return 2;
            }
            out = v;
        } else if (a == "--at") {
            const char* v = next();
            std::istringstream in(v ? v : "");
            std::string item;
            while (std::getline(in, item, ',')) {
                int n = std::atoi(item.c_str());
                if (n < 1) {
                    std::fputs("yxswf render: --at takes step numbers from 1\n", stderr);
                    return 2;
                }
                at.insert(n);
            }
        } else if (a == "--size") {
            const char* v = next();
            if (!v || !parseSize(v, size)) {
                std::fputs("yxswf render: --size is WxH, e.g. 1280x720\n", stderr);
                return 2;
            }
        } else if (takeMovieOption("render", renderUsage, args, i, o) == OptionResult::Error) {
            return 2;
        }
    }
    if (o.file.empty() || out.empty()) {
        renderUsage(stderr);
        return 2;
    }
    const int frames = o.frames < 0 ? 1 : o.frames;
    namespace fs = std::filesystem;
    const bool single = fs::path(out).extension() == ".png";
    if (!single) {
        std::error_code ec;
        fs::create_directories(out, ec);
        if (ec) {
            std::fprintf(stderr, "yxswf render: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
            return 1;
        }
        if (at.empty()) at.insert(std::max(frames, 1));
    }
    std::string error;
    auto h = Headless::open(o.file, error);
    if (!h) {
        std::fprintf(stderr, "yxswf render: %s\n", error.c_str());
        return 1;
    }
    h->player.setHoldAtEnd(o.holdEnd);
    auto save = [&](const std::string& path) {
        if (!renderImage(h->player, size).save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "yxswf render: cannot write %s\n", path.c_str());
            return false;
        }
        return true;
    };
    for (int step = 1; step <= frames; ++step) {
        h->step(o.mode);
        if (!single && at.count(step)) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04d.png", step);
            if (!save((fs::path(out) / name).string())) return 1;
        }
        if (h->navigation->quit()) break;
    }
    if (single && !save(out)) return 1;
    return 0;
}

} // namespace yxswf
