// Renderer throughput at 1280x720: every shape, morph and bitmap of the visual corpus (set
// YX_CORPUS_DIR to point elsewhere), and a synthetic scene of curved, gradient-filled,
// stroked shapes that needs no files.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "engine/format/Container.h"
#include "engine/format/Tag.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Shape.h"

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
