// bench_frames: how long the player takes per frame, movie by movie, at a fixed output size.
// For each movie: the time from the file read to the first frame drawn, then the median,
// 99th percentile and worst of the following frames (advance one frame and draw the stage,
// as the window does). The last line sums up the worst movie of each figure.
//
//   bench_frames [--frames N] [--size WxH] [--no-stress] [--match TEXT] [--cpu] [DIR_OR_SWF...]
//
// --cpu counts the thread's CPU time instead of wall time: steadier figures on a busy
// machine, but blind to waiting (the targets are wall-clock figures on an idle machine).
// A folder is searched for .swf files (corpus case folders hold test.swf). Movies made to
// stress the slow paths run too, unless --no-stress.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ctime>

#include <QImage>

#include "StressMovies.h"
#include "support/Headless.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    int frames = 60;
    QSize size{1280, 720};
    bool stress = true;
    std::string match; // only movies whose name contains this
    bool cpu = false;
    std::vector<std::string> inputs;
};

struct Result {
    std::string name;
    int frames = 0;
    double first = 0, median = 0, p99 = 0, worst = 0;
};

bool useCpuTime = false;

double nowMs() {
    timespec t{};
    clock_gettime(useCpuTime ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double msSince(double start) { return nowMs() - start; }

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

bool measure(const std::string& path, const std::string& name, const Options& o, Result& r) {
    r.name = name;
    std::string error;
    const double start = nowMs();
    auto h = yxswf::Headless::open(path, error);
    if (!h) {
        std::fprintf(stderr, "bench_frames: %s\n", error.c_str());
        return false;
    }
    h->step(yxswf::StepMode::Frame);
    QImage image = yxswf::renderImage(h->player, o.size);
    r.first = msSince(start);
    std::vector<double> times;
    for (int f = 1; f < o.frames; ++f) {
        const double t = nowMs();
        h->step(yxswf::StepMode::Frame);
        image = yxswf::renderImage(h->player, o.size);
        times.push_back(msSince(t));
        if (h->navigation->quit()) break;
    }
    r.frames = int(times.size()) + 1;
    r.median = percentile(times, 0.5);
    r.p99 = percentile(times, 0.99);
    r.worst = times.empty() ? r.first : *std::max_element(times.begin(), times.end());
    return true;
}

void collect(const fs::path& input, std::vector<fs::path>& out) {
    std::error_code ec;
    if (fs::is_regular_file(input, ec)) {
        out.push_back(input);
        return;
    }
    for (auto it = fs::recursive_directory_iterator(input, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".swf") out.push_back(it->path());
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            o.frames = std::max(2, std::atoi(argv[++i]));
        } else if (a == "--size" && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return false;
            o.size = QSize(w, h);
        } else if (a == "--match" && i + 1 < argc) {
            o.match = argv[++i];
        } else if (a == "--cpu") {
            o.cpu = true;
        } else if (a == "--no-stress") {
            o.stress = false;
        } else if (a.starts_with("--")) {
            return false;
        } else {
            o.inputs.push_back(a);
        }
    }
    return true;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one.empty() ? "?" : one;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs("usage: bench_frames [--frames N] [--size WxH] [--no-stress] [--match TEXT] [--cpu] [DIR_OR_SWF...]\n", stderr);
        return 2;
    }
    useCpuTime = o.cpu;
    yxswf::ensureGuiApplication();
    std::vector<std::pair<fs::path, std::string>> movies;
    std::vector<fs::path> found;
    for (const auto& input : o.inputs) collect(input, found);
    std::sort(found.begin(), found.end());
    for (const auto& p : found) {
        // Corpus cases are folders holding test.swf: the folder names the movie.
        const std::string name = p.filename() == "test.swf" ? p.parent_path().filename().string() : p.filename().string();
        movies.emplace_back(p, name);
    }
    const fs::path scratch = fs::temp_directory_path() / ("yx-bench-frames-" + std::to_string(::getpid()));
    if (o.stress) {
        fs::create_directories(scratch);
        int n = 0;
        for (auto& m : yx::bench::stressMovies(o.frames)) {
            const fs::path p = scratch / ("stress-" + std::to_string(++n) + ".swf");
            std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(m.bytes.data()), std::streamsize(m.bytes.size()));
            movies.emplace_back(p, m.name);
        }
    }
    std::printf("# %zu movies, %d frames each at %dx%d, %s time; load average %s at the start\n", movies.size(),
                o.frames, o.size.width(), o.size.height(), o.cpu ? "CPU" : "wall", loadAverage().c_str());
    std::printf("%-48s %6s %9s %9s %9s %9s\n", "movie", "frames", "first ms", "median", "p99", "worst");
    Result top;
    std::string worstName, p99Name, firstName;
    int failed = 0;
    for (const auto& [path, name] : movies) {
        if (!o.match.empty() && name.find(o.match) == std::string::npos) continue;
        Result r;
        if (!measure(path.string(), name, o, r)) {
            ++failed;
            continue;
        }
        std::printf("%-48.48s %6d %9.2f %9.2f %9.2f %9.2f\n", name.c_str(), r.frames, r.first, r.median, r.p99, r.worst);
        std::fflush(stdout);
        if (r.worst > top.worst) top.worst = r.worst, worstName = name;
        if (r.p99 > top.p99) top.p99 = r.p99, p99Name = name;
        if (r.first > top.first) top.first = r.first, firstName = name;
    }
    if (o.stress) fs::remove_all(scratch);
    std::printf("# slowest: worst frame in %s, p99 in %s, first frame in %s%s\n", worstName.c_str(), p99Name.c_str(),
                firstName.c_str(), failed ? (", " + std::to_string(failed) + " movies failed to open").c_str() : "");
    std::printf("worst %.1f ms, p99 %.1f ms, first frame %.1f ms\n", top.worst, top.p99, top.first);
    return 0;
}
