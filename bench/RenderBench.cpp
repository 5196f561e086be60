// Renderer throughput at 1280x720: every shape, morph and bitmap of the visual corpus (set
// YX_CORPUS_DIR to point elsewhere), a synthetic scene of curved, gradient-filled, stroked
// shapes that needs no files, and every corpus movie advanced and drawn frame by frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "engine/format/Container.h"
#include "engine/format/Tag.h"
#include "engine/player/Player.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Filters.h"
#include "engine/render/Shape.h"
#include "engine/render/StageRenderer.h"

using namespace yx;

namespace {

struct Corpus {
    std::vector<format::DefineShape> shapes;
    std::vector<format::DefineMorphShape> morphs;
    std::map<uint32_t, QImage> bitmaps; // key: movie index << 16 | character id
    std::vector<uint32_t> shapeMovie;   // movie index of each shape
};

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus c;
        const char* env = std::getenv("YX_CORPUS_DIR");
        const std::filesystem::path dir = std::filesystem::path(env ? env : YX_CORPUS_DIR) / "visual";
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (std::filesystem::exists(e.path() / "test.swf"))
                files.push_back(e.path() / "test.swf");
        std::sort(files.begin(), files.end());
        uint32_t movie = 0;
        for (const auto& f : files) {
            const auto bytes = readFile(f);
            auto swf = format::decodeSwf(bytes);
            if (!swf.ok())
                continue;
            const auto& data = swf->data;
            format::TagReader reader(std::span<const uint8_t>(data).subspan(swf->header.tagsOffset),
                                     swf->header.tagsOffset);
            std::optional<format::JpegTables> tables;
            for (auto step = reader.next(); step.kind == format::TagStep::Tag; step = reader.next()) {
                auto tag = format::parseTag(step.tag, swf->header.version);
                if (!tag.ok())
                    continue;
                const auto key = [movie](uint16_t id) { return movie << 16 | id; };
                if (auto* s = std::get_if<format::DefineShape>(&tag->value)) {
                    c.shapes.push_back(*s);
                    c.shapeMovie.push_back(movie);
                } else if (auto* m = std::get_if<format::DefineMorphShape>(&tag->value)) {
                    c.morphs.push_back(*m);
                } else if (auto* t = std::get_if<format::JpegTables>(&tag->value)) {
                    tables = *t;
                } else if (auto* b = std::get_if<format::DefineBits>(&tag->value)) {
                    if (auto img = render::decodeBits(*b, tables ? &*tables : nullptr); img.ok())
                        c.bitmaps[key(b->id)] = *img;
                } else if (auto* j = std::get_if<format::DefineBitsJpeg>(&tag->value)) {
                    if (auto img = render::decodeBitsJpeg(*j); img.ok())
                        c.bitmaps[key(j->id)] = *img;
                } else if (auto* l = std::get_if<format::DefineBitsLossless>(&tag->value)) {
                    if (auto img = render::decodeBitsLossless(*l); img.ok())
                        c.bitmaps[key(l->id)] = *img;
                }
            }
            ++movie;
        }
        return c;
    }();
    return c;
}

// Fits a shape's bounds into a cell of a grid over the 1280x720 stage.
QTransform cellTransform(const QRectF& bounds, int index, int cols, int rows) {
    const double cw = 1280.0 / cols, ch = 720.0 / rows;
    const int col = index % cols, row = (index / cols) % rows;
    const double w = std::max(1.0, bounds.width()), h = std::max(1.0, bounds.height());
    const double s = std::min(cw / w, ch / h);
    return QTransform::fromTranslate(-bounds.left(), -bounds.top()) *
           QTransform::fromScale(s, s) * QTransform::fromTranslate(col * cw, row * ch);
}

void BM_CompileCorpusShapes(benchmark::State& state) {
    const auto& c = corpus();
    if (c.shapes.empty()) {
        state.SkipWithError("no corpus shapes found");
        return;
    }
    for (auto _ : state)
        for (const auto& s : c.shapes)
            benchmark::DoNotOptimize(render::compileShape(s));
    state.SetItemsProcessed(state.iterations() * int64_t(c.shapes.size()));
}
BENCHMARK(BM_CompileCorpusShapes)->Unit(benchmark::kMillisecond);

// One frame: every corpus shape (and every morph at its midpoint) drawn in a 16x9 grid over
// the stage with anti-aliasing, cleared first as the stage is.
void BM_DrawCorpusFrame(benchmark::State& state) {
    const auto& c = corpus();
    if (c.shapes.empty()) {
        state.SkipWithError("no corpus shapes found");
        return;
    }
    std::vector<render::CompiledShape> compiled;
    std::vector<uint32_t> movieOf;
    for (size_t i = 0; i < c.shapes.size(); ++i) {
        compiled.push_back(render::compileShape(c.shapes[i]));
        movieOf.push_back(c.shapeMovie[i]);
    }
    for (const auto& m : c.morphs) {
        compiled.push_back(render::compileMorph(m, 32768));
        movieOf.push_back(UINT32_MAX);
    }
    QImage stage(1280, 720, QImage::Format_ARGB32_Premultiplied);
    uint32_t currentMovie = 0;
    render::RenderContext ctx;
    ctx.bitmaps = [&](uint16_t id) -> const QImage* {
        auto it = c.bitmaps.find(currentMovie << 16 | id);
        return it == c.bitmaps.end() ? nullptr : &it->second;
    };
    for (auto _ : state) {
        stage.fill(Qt::white);
        QPainter p(&stage);
        for (size_t i = 0; i < compiled.size(); ++i) {
            currentMovie = movieOf[i];
            render::drawShape(p, compiled[i], cellTransform(compiled[i].bounds, int(i), 16, 9), {},
                              ctx);
        }
    }
    state.counters["shapes"] = double(compiled.size());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawCorpusFrame)->Unit(benchmark::kMillisecond);

// A synthetic scene: `n` shapes of curves and straight edges with solid, linear and radial
// fills and strokes, spread over the stage.
std::vector<render::CompiledShape> syntheticScene(int n) {
    std::vector<render::CompiledShape> out;
    for (int i = 0; i < n; ++i) {
        format::DefineShape d;
        d.version = 3;
        format::FillStyle solid;
        solid.color = {uint8_t(i * 37), uint8_t(i * 91), uint8_t(i * 53), 200};
        format::FillStyle grad;
        grad.type = i % 2 ? format::FillType::LinearGradient : format::FillType::RadialGradient;
        grad.matrix.scaleX = grad.matrix.scaleY = 0.1;
        grad.gradient.records = {{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 180}}, {255, {0, 0, 255, 255}}};
        format::LineStyle line;
        line.width = uint16_t(20 + i % 60);
        line.color = {0, 0, 0, 255};
        d.shape.styles.fillStyles = {solid, grad};
        d.shape.styles.lineStyles = {line};
        // A star of 12 points with curved edges: outer ring fill 1, inner ring fill 2.
        auto ring = [&](double radius, uint32_t fill) {
            format::StyleChangeRecord sc;
            sc.moveTo = format::Point{int32_t(radius), 0};
            sc.fillStyle1 = fill;
            sc.fillStyle0 = 0;
            sc.lineStyle = 1;
            d.shape.records.push_back(sc);
            double px = radius, py = 0;
            for (int k = 1; k <= 24; ++k) {
                const double a = k * M_PI / 12, r = k % 2 ? radius * 0.6 : radius;
                const double x = std::round(r * std::cos(a)), y = std::round(r * std::sin(a));
                const double am = (k - 0.5) * M_PI / 12;
                const double cx = std::round(radius * 0.9 * std::cos(am)),
                             cy = std::round(radius * 0.9 * std::sin(am));
                d.shape.records.push_back(format::CurvedEdgeRecord{
                    int32_t(cx - px), int32_t(cy - py), int32_t(x - cx), int32_t(y - cy)});
                px = x;
                py = y;
            }
        };
        ring(1600, 1);
        ring(800, 2);
        d.bounds = {-1600, 1600, -1600, 1600};
        out.push_back(render::compileShape(d));
    }
    return out;
}

void BM_DrawSyntheticScene(benchmark::State& state) {
    const auto scene = syntheticScene(int(state.range(0)));
    QImage stage(1280, 720, QImage::Format_ARGB32_Premultiplied);
    render::RenderContext ctx;
    for (auto _ : state) {
        stage.fill(Qt::white);
        QPainter p(&stage);
        for (size_t i = 0; i < scene.size(); ++i) {
            const QTransform t = QTransform::fromScale(0.05, 0.05) *
                                 QTransform().rotate(double(i) * 7) *
                                 QTransform::fromTranslate(double(i * 97 % 1280), double(i * 61 % 720));
            render::drawShape(p, scene[i], t, {}, ctx);
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawSyntheticScene)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Filters on a 1280x720 layer holding a ring: a wide blur, an outer glow, a drop shadow and
// an inner bevel, one at a time.
void BM_FilterLayer(benchmark::State& state) {
    QImage layer(1280, 720, QImage::Format_ARGB32_Premultiplied);
    std::vector<format::Filter> filters;
    switch (state.range(0)) {
    case 0: filters = {format::BlurFilter{30, 30, 1}}; break;
    case 1: {
        format::GlowFilter g;
        g.color = {0, 0, 255, 255};
        g.blurX = g.blurY = 30;
        g.strength = 1;
        filters = {g};
        break;
    }
    case 2: {
        format::DropShadowFilter d;
        d.blurX = d.blurY = 8;
        d.distance = 6;
        d.angle = 0.785;
        d.strength = 1;
        filters = {d};
        break;
    }
    default: {
        format::BevelFilter b;
        b.highlightColor = {255, 255, 255, 255};
        b.blurX = b.blurY = 10;
        b.distance = 5;
        b.angle = 0.785;
        b.strength = 1;
        b.inner = true;
        filters = {b};
    }
    }
    for (auto _ : state) {
        state.PauseTiming();
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::red, 40));
            p.drawEllipse(QRectF(340, 160, 600, 400));
        }
        state.ResumeTiming();
        render::applyFilters(layer, filters, 1.8);
    }
}
BENCHMARK(BM_FilterLayer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// CPU time of the whole process (Qt may hand image work to helper threads): what one core
// would spend, whatever else runs on the machine.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Every visual corpus movie played from its start at 1280x720: each step is one frame
// advanced (timeline only, no scripts here) and the stage drawn. Reports the median and the
// worst step over all movies, in CPU time (YX_BENCH_VERBOSE=1 names the slow steps), and the
// p99 and worst of each step's best time over the iterations.
void BM_CorpusAdvanceAndRender(benchmark::State& state) {
    const char* env = std::getenv("YX_CORPUS_DIR");
    const std::filesystem::path dir = std::filesystem::path(env ? env : YX_CORPUS_DIR) / "visual";
    std::vector<std::vector<uint8_t>> movies;
    std::vector<int> steps;
    std::error_code ec;
    std::vector<std::filesystem::path> cases;
    const char* only = std::getenv("YX_BENCH_ONLY"); // a part of the case names to keep
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (std::filesystem::exists(e.path() / "test.swf") &&
            (!only || e.path().filename().string().find(only) != std::string::npos))
            cases.push_back(e.path());
    std::sort(cases.begin(), cases.end());
    for (const auto& c : cases) {
        movies.push_back(readFile(c / "test.swf"));
        int frames = 1;
        std::ifstream toml(c / "case.toml");
        for (std::string line; std::getline(toml, line);)
            if (line.rfind("frames = ", 0) == 0)
                frames = std::max(1, std::atoi(line.c_str() + 9));
        steps.push_back(std::min(frames, 300));
    }
    if (movies.empty()) {
        state.SkipWithError("no corpus movies found");
        return;
    }
    std::vector<double> times;
    // Each step's fastest time over the iterations: on a busy machine a single run's worst
    // step is often another process's doing.
    std::vector<double> best;
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        times.clear();
        for (size_t m = 0; m < movies.size(); ++m) {
            player::Player p;
            p.load(movies[m]);
            for (int i = 0; i < steps[m]; ++i) {
                const double start = cpuMs();
                p.advanceFrame();
                image.fill(Qt::black);
                QPainter painter(&image);
                render::renderStage(p, painter, image.rect(), Qt::black);
                painter.end();
                times.push_back(cpuMs() - start);
                if (std::getenv("YX_BENCH_VERBOSE") && times.back() > 8)
                    std::fprintf(stderr, "%s step %d: %.1f ms\n",
                                 cases[m].filename().c_str(), i + 1, times.back());
            }
        }
        if (best.empty())
            best = times;
        else
            for (size_t k = 0; k < times.size() && k < best.size(); ++k)
                best[k] = std::min(best[k], times[k]);
    }
    std::sort(best.begin(), best.end());
    state.counters["best_of_runs_p99_ms"] = best[best.size() * 99 / 100];
    state.counters["best_of_runs_worst_ms"] = best.back();
    std::sort(times.begin(), times.end());
    state.counters["steps"] = double(times.size());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
    state.counters["worst_ms"] = times.back();
}
BENCHMARK(BM_CorpusAdvanceAndRender)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
