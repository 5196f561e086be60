// Writes the demo movie that `./yx run` plays when no file is given:
//   mkdemo OUT.swf
// Four seconds at 24 fps: a sky gradient, a turning sun (a sprite with its own timeline), a
// ball bouncing along the floor, a square that morphs into a diamond, a title line, and a
// little tune streamed with the frames.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "SwfWriter.h"

using namespace yx::format;

namespace {

// 96 frames at the 24 fps given to the writer make four seconds; T converts pixel values to the
// twips that shape records use.
constexpr int kWidth = 480, kHeight = 320, kFrames = 96;
constexpr int T = 20; // twips per pixel

// fill1 and line are 1-based indexes into the shape's style lists; callers pass 1 for the first
// style and 2 for the second.
StyleChangeRecord moveTo(int x, int y, std::optional<uint32_t> fill1 = {},
                         std::optional<uint32_t> line = {}) {
    StyleChangeRecord s;
    s.moveTo = Point{x, y};
    s.fillStyle1 = fill1;
    s.lineStyle = line;
    return s;
}

// A circle of radius r centred on the origin, as eight quadratic curves.
void circle(std::vector<ShapeRecord>& out, int r, uint32_t fill, std::optional<uint32_t> line = {}) {
    // The outline starts at angle 0, at (r, 0), and goes round counter-clockwise in steps of 45
    // degrees.
    out.push_back(moveTo(r, 0, fill, line));
    double px = r, py = 0;
    for (int i = 1; i <= 8; ++i) {
        double a0 = (i - 1) * M_PI / 4, a1 = i * M_PI / 4, am = (a0 + a1) / 2;
        // The control point sits on the mid-angle at radius r / cos(22.5°), where the tangents at
        // both ends of the arc meet; for r = 900 that is about 974.
        double cr = r / std::cos(M_PI / 8);
        int cx = int(std::lround(cr * std::cos(am))), cy = int(std::lround(cr * std::sin(am)));
        int ax = int(std::lround(r * std::cos(a1))), ay = int(std::lround(r * std::sin(a1)));
        // Edges are relative. px and py hold the rounded anchor, so rounding errors don't build
        // up, and the eighth curve ends exactly back at (r, 0).
        out.push_back(CurvedEdgeRecord{cx - int(px), cy - int(py), ax - cx, ay - cy});
        px = ax;
        py = ay;
    }
}

void rectangle(std::vector<ShapeRecord>& out, int x, int y, int w, int h, uint32_t fill) {
    out.push_back(moveTo(x, y, fill));
    // Four relative edges that add up to zero, so the outline ends where it began.
    out.push_back(StraightEdgeRecord{w, 0});
    out.push_back(StraightEdgeRecord{0, h});
    out.push_back(StraightEdgeRecord{-w, 0});
    out.push_back(StraightEdgeRecord{0, -h});
}

FillStyle solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    FillStyle f;
    f.color = {r, g, b, a};
    return f;
}

FillStyle gradient(FillType type, Matrix m, std::vector<GradientRecord> stops) {
    FillStyle f;
    f.type = type;
    f.matrix = m;
    f.gradient.records = std::move(stops);
    return f;
}

DefineShape shape(uint16_t id, Rect bounds, ShapeStyles styles, std::vector<ShapeRecord> records) {
    DefineShape d;
    d.id = id;
    d.version = 3;
    d.bounds = bounds;
    d.shape.styles = std::move(styles);
    d.shape.records = std::move(records);
    return d;
}

PlaceObject place(uint16_t depth, std::optional<uint16_t> id, Matrix m, bool move = false) {
    PlaceObject p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = m;
    p.move = move;
    return p;
}

// The tune: one pentatonic note per bounce quarter, soft attack and decay, 11 kHz mono.
constexpr int kRate = 11025;

std::vector<int16_t> tune(int samples) {
    static constexpr double notes[] = {523.25, 587.33, 659.25, 783.99, 880.00, 783.99, 659.25, 587.33};
    std::vector<int16_t> out(size_t(samples), 0);
    // 11025 / 4 = 2756 samples per note, about a quarter second; n % 8 cycles through the eight
    // notes.
    const int noteLength = kRate / 4;
    for (int i = 0; i < samples; ++i) {
        int n = i / noteLength, k = i % noteLength;
        double t = double(k) / kRate;
        // A linear rise over the first 10 ms, then exp(-6t) decay; by the end of a note, t is
        // about 0.25 and the level is about 0.22.
        double env = std::min(1.0, t / 0.01) * std::exp(-t * 6);
        double f = notes[n % 8];
        // A fundamental plus a 30% octave peaks at most at 1.3, and times 7000 that is at most
        // 9100, within int16 range.
        double v = std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t);
        out[size_t(i)] = int16_t(std::lround(v * env * 7000));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 for wrong usage, 1 for a failed write.
    if (argc != 2) {
        std::fputs("usage: mkdemo OUT.swf\n", stderr);
        return 2;
    }
    yx::testing::SwfWriter w(8, {0, kWidth * T, 0, kHeight * T}, 24);
    w.tag(SetBackgroundColor{{16, 24, 48, 255}});

    // 1: sky, a vertical linear gradient over the whole stage.
    {
        ShapeStyles s;
        // A gradient is defined on a 32768-twip square; 6400 / 32768 ≈ 0.195 ties that size to the
        // stage height, and the translation centres it on the stage.
        double scale = kHeight * T / 32768.0;
        s.fillStyles = {gradient(FillType::LinearGradient,
                                 {scale, scale, scale, -scale, kWidth * T / 2, kHeight * T / 2},
                                 {{0, {30, 60, 140, 255}}, {180, {240, 150, 90, 255}}, {255, {250, 210, 140, 255}}})};
        std::vector<ShapeRecord> r;
        rectangle(r, 0, 0, kWidth * T, kHeight * T, 1);
        w.tag(shape(1, {0, kWidth * T, 0, kHeight * T}, s, r));
    }
    // 2: sun disc with a radial gradient, and rays; 3: the sprite that turns it.
    {
        ShapeStyles s;
        // The radial gradient's radius of 16384 is scaled to 900 twips, the radius of the disc
        // drawn below.
        double k = 900.0 / 16384;
        s.fillStyles = {gradient(FillType::RadialGradient, {k, k, 0, 0, 0, 0},
                                 {{0, {255, 250, 200, 255}}, {200, {255, 200, 40, 255}}, {255, {255, 140, 0, 255}}}),
                        solid(255, 220, 80, 200)};
        std::vector<ShapeRecord> r;
        for (int i = 0; i < 8; ++i) { // rays: thin triangles
            double a = i * M_PI / 4;
            // Each ray is a thin triangle: two base points at radius 1000, 0.12 radians either
            // side of the ray's angle, and a tip at radius 1500.
            int x0 = int(1000 * std::cos(a - 0.12)), y0 = int(1000 * std::sin(a - 0.12));
            int x1 = int(1500 * std::cos(a)), y1 = int(1500 * std::sin(a));
            int x2 = int(1000 * std::cos(a + 0.12)), y2 = int(1000 * std::sin(a + 0.12));
            // Fill style 2 is the translucent yellow solid; the disc below uses style 1, the
            // gradient, and is drawn over the rays' inner ends.
            r.push_back(moveTo(x0, y0, 2));
            r.push_back(StraightEdgeRecord{x1 - x0, y1 - y0});
            r.push_back(StraightEdgeRecord{x2 - x1, y2 - y1});
            r.push_back(StraightEdgeRecord{x0 - x2, y0 - y2});
        }
        circle(r, 900, 1);
        // The bounds of ±1500 twips reach the ray tips.
        w.tag(shape(2, {-1500, 1500, -1500, 1500}, s, r));

        yx::testing::SwfWriter sprite(8);
        std::vector<uint8_t> tags;
        for (int f = 0; f < 24; ++f) {
            // Rays are 45 degrees apart, so at a = π/4 (frame 12) the sun looks the same as at
            // frame 0.
            double a = f * M_PI / 48; // an eighth of a turn per 24 frames: the rays repeat
            Matrix m{std::cos(a), std::cos(a), std::sin(a), -std::sin(a), 0, 0};
            // Only frame 0 names character 2; later frames move the object at depth 1 and just set
            // a new rotation matrix. Tag codes 26, 1 and 0 are the standard PlaceObject2,
            // ShowFrame and End.
            auto body = yx::testing::encodeTagBody(place(1, f == 0 ? std::optional<uint16_t>(2) : std::nullopt, m, f > 0), 8);
            auto t = yx::testing::encodeTag(26, body);
            tags.insert(tags.end(), t.begin(), t.end());
            auto show = yx::testing::encodeTag(1, {});
            tags.insert(tags.end(), show.begin(), show.end());
        }
        auto end = yx::testing::encodeTag(0, {});
        tags.insert(tags.end(), end.begin(), end.end());
        // The sprite gets id 3 and 24 frames, matching the 24 place and show pairs above.
        w.tag(DefineSprite{3, 24, 0, tags});
    }
    // 4: floor; 5: ball with an outline.
    {
        ShapeStyles s;
        s.fillStyles = {solid(40, 110, 60)};
        std::vector<ShapeRecord> r;
        // The floor runs from y 270 to 320, the bottom of the stage.
        rectangle(r, 0, 270 * T, kWidth * T, 50 * T, 1);
        w.tag(shape(4, {0, kWidth * T, 270 * T, kHeight * T}, s, r));

        ShapeStyles b;
        // The gradient radius is 500 twips, a bit larger than the 400-twip ball, and its centre is
        // offset by -150,-150 to put the highlight up and to the left.
        double k = 500.0 / 16384;
        b.fillStyles = {gradient(FillType::RadialGradient, {k, k, 0, 0, -150, -150},
                                 {{0, {255, 255, 255, 255}}, {90, {230, 60, 60, 255}}, {255, {120, 10, 20, 255}}})};
        LineStyle line;
        line.width = 40;
        line.color = {60, 0, 0, 255};
        b.lineStyles = {line};
        std::vector<ShapeRecord> rb;
        circle(rb, 400, 1, 1);
        // The 40-twip outline reaches 20 twips past the 400 radius, hence bounds of ±420.
        w.tag(shape(5, {-420, 420, -420, 420}, b, rb));
    }
    // 6: a square that becomes a diamond and changes colour.
    {
        DefineMorphShape m;
        m.id = 6;
        m.startBounds = {-800, 800, -800, 800};
        // The diamond's corners lie at ±1100 on the axes, so the end bounds are wider than the
        // 1600-twip square's.
        m.endBounds = {-1100, 1100, -1100, 1100};
        MorphFillStyle f;
        f.startColor = {80, 160, 255, 255};
        f.endColor = {255, 90, 200, 255};
        m.fillStyles = {f};
        auto s = moveTo(-800, -800, 1);
        // Start and end lists have the same shape, one style change and four straight edges, so
        // each start edge pairs with one end edge.
        m.startEdges = {s, StraightEdgeRecord{1600, 0}, StraightEdgeRecord{0, 1600}, StraightEdgeRecord{-1600, 0},
                        StraightEdgeRecord{0, -1600}};
        StyleChangeRecord e;
        e.moveTo = Point{0, -1100};
        m.endEdges = {e, StraightEdgeRecord{1100, 1100}, StraightEdgeRecord{-1100, 1100}, StraightEdgeRecord{-1100, -1100},
                      StraightEdgeRecord{1100, -1100}};
        w.tag(m);
    }
    // 7: the title, in a device font.
    {
        DefineEditText t;
        t.id = 7;
        t.bounds = {0, 300 * T, 0, 40 * T};
        t.hasText = t.readOnly = t.hasTextColor = t.hasFont = t.noSelect = t.hasLayout = true;
        t.wasStatic = true;
        t.fontId = 8;
        t.fontHeight = 26 * T;
        t.textColor = {255, 255, 255, 255};
        t.align = uint8_t(TextAlign::Center);
        t.initialText = "\xE5\xBD\xB1\xE5\x8C\xA3 Yingxia"; // 影匣
        // The font is a device font named "_sans" with no glyphs; it is written before the text
        // that refers to id 8.
        DefineFont font;
        font.id = 8;
        font.version = 2;
        font.name = "_sans";
        font.wideCodes = true;
        w.tag(font);
        w.tag(t);
    }

    SoundStreamHead head;
    head.playbackRate = head.rate = 1; // 11 kHz
    head.format = uint8_t(SoundFormat::PcmLittleEndian);
    // 11025 / 24 = 459 in integer division.
    head.samplesPerBlock = uint16_t(kRate / 24);
    w.tag(head);
    // 11025 * 96 / 24 = 44100 samples, the full four seconds.
    const auto samples = tune(kRate * kFrames / 24);

    // Sky at depth 1, sun at 2 positioned at (380, 70), floor at 3, title at 6. The loop below
    // puts the morph at 4 and the ball at 5, so the ball draws over the morph and both draw over
    // the floor.
    w.tag(place(1, 1, {}));
    w.tag(place(2, 3, {1, 1, 0, 0, 380 * T, 70 * T}));
    w.tag(place(3, 4, {}));
    w.tag(place(6, 7, {1, 1, 0, 0, 90 * T, 10 * T}));
    for (int f = 0; f < kFrames; ++f) {
        double t = f / double(kFrames);
        double x = 40 + t * 400;
        // sin(4πt) has period 0.5, so its absolute value gives four bounces over the movie; y runs
        // from 250 at the floor up to 100.
        double bounce = std::fabs(std::sin(t * M_PI * 4));
        double y = 250 - bounce * 150;
        // squash is 1 while bounce ≥ 1/6 and falls to 0.75 at the floor, where the x scale becomes
        // 1/0.75 ≈ 1.33. The y offset of 20 * (1 - squash), 5 pixels at most, keeps the flattened
        // ball on the floor.
        double squash = 1 - 0.25 * (1 - std::min(1.0, bounce * 6));
        Matrix ball{1 / squash, squash, 0, 0, int(x * T), int((y + 20 * (1 - squash)) * T)};
        w.tag(place(5, f == 0 ? std::optional<uint16_t>(5) : std::nullopt, ball, f > 0));
        PlaceObject morph = place(4, f == 0 ? std::optional<uint16_t>(6) : std::nullopt,
                                  {1, 1, 0, 0, 130 * T, 150 * T}, f > 0);
        // ratio rises from 0 at t = 0 to 65535 at t = 0.5, then falls back toward 0, so the shape
        // turns into the diamond and back.
        morph.ratio = uint16_t(65535 * (0.5 - 0.5 * std::cos(t * 2 * M_PI)));
        w.tag(morph);
        // Each frame carries the samples up to its end, so the sound never drifts from it.
        size_t from = size_t(f) * kRate / 24, to = size_t(f + 1) * kRate / 24;
        SoundStreamBlock block;
        for (size_t i = from; i < to; ++i) {
            // Low byte first, as little-endian PCM requires; the cast to uint16_t makes the shift
            // work on the unsigned bit pattern.
            block.data.push_back(uint8_t(samples[i]));
            block.data.push_back(uint8_t(uint16_t(samples[i]) >> 8));
        }
        w.tag(block);
        w.showFrame();
    }
    auto bytes = w.bytes(Compression::Zlib);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Checked after the write, so both a failed open and a failed write reach this error.
    if (!out) {
        std::fprintf(stderr, "mkdemo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
