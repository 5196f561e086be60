#include "MovieRunner.h"

#include "StubHost.h"
#include "engine/format/Container.h"
#include "engine/format/TagReader.h"

#include <fstream>
#include <iterator>

namespace yx::avm1::testing {

namespace {
constexpr uint16_t kShowFrame = 1;
constexpr uint16_t kDoAction = 12;
constexpr uint16_t kFrameLabel = 43;
constexpr uint16_t kDoInitAction = 59;
constexpr uint16_t kScriptLimits = 65;

std::shared_ptr<const Code> makeCode(std::span<const uint8_t> bytes, int version) {
    auto c = std::make_shared<Code>();
    c->bytes.assign(bytes.begin(), bytes.end());
    c->swfVersion = version;
    return c;
}
} // namespace

RunResult runMovie(const std::string& path, int frameCount) {
    RunResult r;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = "cannot open " + path;
        return r;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    auto swf = format::decodeSwf(file);
    if (!swf) {
        r.error = swf.error().describe();
        return r;
    }
    const int version = swf->header.version;
    StubHost host(version);
    StubClip& root = host.root();
    const double frameMs = swf->header.frameRate() > 0 ? 1000.0 / swf->header.frameRate() : 1000.0 / 12;

    // Collect the root timeline: scripts per frame; init actions run before frame scripts.
    std::vector<std::vector<std::shared_ptr<const Code>>> frames(1);
    std::vector<std::vector<std::shared_ptr<const Code>>> initFrames(1);
    format::TagReader reader(std::span<const uint8_t>(swf->data).subspan(swf->header.tagsOffset),
                             swf->header.tagsOffset);
    while (true) {
        auto step = reader.next();
        if (step.kind != format::TagStep::Tag) break;
        const auto& t = step.tag;
        switch (t.code) {
        case kShowFrame:
            frames.emplace_back();
            initFrames.emplace_back();
            break;
        case kDoAction:
            frames.back().push_back(makeCode(t.body, version));
            break;
        case kDoInitAction:
            if (t.body.size() >= 2) initFrames.back().push_back(makeCode(t.body.subspan(2), version));
            break;
        case kFrameLabel: {
            std::string label;
            for (uint8_t b : t.body) {
                if (!b) break;
                label.push_back(static_cast<char>(b));
            }
            root.labels.emplace(label, static_cast<int>(frames.size()));
            break;
        }
        case kScriptLimits:
            if (t.body.size() >= 2) {
                int depth = t.body[0] | (t.body[1] << 8);
                if (depth > 0) host.vm().limits.maxRecursion = depth;
            }
            break;
        default:
            break;
        }
    }
    if (frames.size() > 1 && frames.back().empty()) {
        frames.pop_back();
        initFrames.pop_back();
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<std::shared_ptr<const Code>> all = initFrames[i];
        all.insert(all.end(), frames[i].begin(), frames[i].end());
        root.frames.push_back(std::move(all));
    }
    r.loaded = true;
    for (int step = 0; step < frameCount && !host.quit; ++step) {
        if (step == 0)
            root.enterFrame(1);
        else
            root.advance();
        host.runPending();
        host.clockMs += frameMs;
        host.vm().runTimers(host.clockMs);
        host.runPending();
    }
    r.output = std::move(host.output);
    return r;
}

} // namespace yx::avm1::testing
