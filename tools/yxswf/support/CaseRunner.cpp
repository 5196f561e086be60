#include "support/CaseRunner.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <QTemporaryDir>

#include "support/Headless.h"
#include "support/Judge.h"
#include "support/Toml.h"

namespace yxswf {

namespace fs = std::filesystem;

namespace {

bool readText(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

struct ImageSpec {
    std::string name, file;
    int at = -1; // step number, or -1 for the last frame
    std::vector<ImageCheck> checks;
};

} // namespace

CaseResult runCase(const std::string& caseDir, const CaseOptions& options) {
    CaseResult result;
    fs::path dir(caseDir);
    result.name = dir.filename().string();
    if (result.name.empty()) result.name = dir.parent_path().filename().string();
    auto fail = [&](std::string why) {
        result.passed = false;
        result.reason = std::move(why);
        return result;
    };

    std::string tomlText;
    if (!readText(dir / "case.toml", tomlText)) return fail("no case.toml");
    TomlResult parsed = parseToml(tomlText);
    if (!parsed.ok()) return fail("case.toml " + parsed.error);
    const TomlValue& c = parsed.root;

    std::string error;
    auto h = Headless::open((dir / c.str("swf", "test.swf")).string(), error);
    if (!h) return fail(error);
    yx::player::Player& player = h->player;
    player.setHoldAtEnd(false); // recorded with Flash Player, which loops the root
    // The expected traces were recorded with the calendar clock standing at
    // 2001-02-03 04:05:06 in a UTC+05:45 time zone.
    player.backends().setFixedClock(yx::player::Backends::FixedClock{981152406000.0, 345.0});
    std::string quality = c.str("quality", "high");
    player.setQuality(quality == "low"      ? yx::player::Quality::Low
                      : quality == "medium" ? yx::player::Quality::Medium
                                            : yx::player::Quality::High);

    std::vector<ImageSpec> images;
    if (const TomlValue* list = c.get("image"); list && list->type == TomlValue::Type::Array) {
        for (const TomlValue& t : list->array) {
            ImageSpec s;
            s.name = t.str("name", "image");
            s.file = t.str("file", s.name + ".expected.png");
            if (const TomlValue* at = t.get("at"); at && at->isNumber()) s.at = int(at->number);
            else if (at && at->isString() && at->string != "last_frame")
                return fail("image '" + s.name + "': unsupported capture point '" + at->string + "'");
            if (const TomlValue* checks = t.get("checks"); checks && checks->type == TomlValue::Type::Array)
                for (const TomlValue& ch : checks->array)
                    s.checks.push_back({int(ch.num("tolerance", 0)), long(ch.num("max_outliers", 0))});
            if (s.checks.empty()) s.checks.push_back({});
            images.push_back(std::move(s));
        }
    }

    const auto& stage = player.stage();
    QSize viewport(int(std::lround(stage.widthTwips / 20.0)), int(std::lround(stage.heightTwips / 20.0)));
    if (const TomlValue* vp = c.get("viewport"); vp && vp->type == TomlValue::Type::Table)
        viewport = QSize(int(vp->num("width", viewport.width())), int(vp->num("height", viewport.height())));
    player.setViewSize(viewport.width(), viewport.height());
    // SharedObject stores live only as long as the case.
    QTemporaryDir storage;
    if (storage.isValid()) player.setStorageFolder(storage.path().toStdString());
    // The screen Flash Player reported: the viewport in logical pixels.
    if (const TomlValue* vp = c.get("viewport"); vp && vp->type == TomlValue::Type::Table) {
        const double scale = vp->num("scale_factor", 1.0) > 0 ? vp->num("scale_factor", 1.0) : 1.0;
        player.setScreenSize(int(std::lround(viewport.width() / scale)),
                             int(std::lround(viewport.height() / scale)));
    }

    const int steps = int(c.num("frames", 1));
    const StepMode mode = c.str("step", "frame") == "tick" ? StepMode::Tick : StepMode::Frame;
    const double fps = c.num("fps", stage.frameRate);
    const double tickMs = c.num("tick_ms", fps > 0 ? 1000.0 / fps : 0);

    std::vector<QImage> rendered(images.size());
    for (int step = 1; step <= steps; ++step) {
        h->step(mode, tickMs);
        for (size_t i = 0; i < images.size(); ++i)
            if (images[i].at == step) rendered[i] = renderImage(player, viewport);
        if (h->navigation->quit() || player.halted()) break;
    }
    result.warnings = h->trace->warnings();
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].at < 0) rendered[i] = renderImage(player, viewport);

    if (!options.imageDir.empty())
        for (size_t i = 0; i < images.size(); ++i)
            rendered[i].save(QString::fromStdString(
                (fs::path(options.imageDir) / (result.name + "." + images[i].name + ".png")).string()));

    std::string expectedTrace;
    readText(dir / c.str("trace", "output.txt"), expectedTrace);
    std::string reason;
    if (!traceMatches(h->trace->text(), expectedTrace, c.get("approx"), reason)) return fail(reason);

    for (size_t i = 0; i < images.size(); ++i) {
        const ImageSpec& s = images[i];
        QImage expected(QString::fromStdString((dir / s.file).string()));
        if (expected.isNull()) return fail("image '" + s.name + "': cannot read " + s.file);
        if (rendered[i].isNull()) return fail("image '" + s.name + "': never captured");
        for (const ImageCheck& check : s.checks)
            if (!imageMatches(rendered[i], expected, check, reason))
                return fail("image '" + s.name + "': " + reason);
    }
    result.passed = true;
    return result;
}

} // namespace yxswf
