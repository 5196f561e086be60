// yxswf info: what a movie is made of, and whether every tag in it reads.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Commands.h"
#include "engine/format/Container.h"
#include "engine/format/Tag.h"
#include "engine/format/Tags.h"

namespace yxswf {

namespace {

using namespace yx::format;

struct TagStats {
    std::map<uint16_t, size_t> histogram;
    size_t total = 0;
    std::vector<Error> errors;
    std::vector<std::string> notes;
    bool backgroundSet = false;
    RGBA background{255, 255, 255, 255};
};

constexpr int kMaxSpriteNesting = 32;

void walkTags(std::span<const uint8_t> data, size_t baseOffset, uint8_t version, int depth,
              TagStats& stats) {
    TagReader reader(data, baseOffset);
    for (;;) {
        TagStep step = reader.next();
        if (step.kind == TagStep::EndTag) return;
        if (step.kind == TagStep::EndOfData) {
            if (depth == 0) stats.notes.push_back("no End tag");
            return;
        }
        if (step.kind == TagStep::Truncated) {
            stats.errors.push_back({"tag stream ends inside a tag", -1, reader.offset()});
            return;
        }
        const RawTag& raw = step.tag;
        ++stats.total;
        ++stats.histogram[raw.code];
        auto tag = parseTag(raw, version);
        if (!tag) {
            stats.errors.push_back(tag.error());
            continue;
        }
        if (auto* bg = std::get_if<SetBackgroundColor>(&tag->value); bg && !stats.backgroundSet) {
            stats.background = bg->color;
            stats.backgroundSet = true;
        } else if (auto* sprite = std::get_if<DefineSprite>(&tag->value)) {
            if (depth >= kMaxSpriteNesting) {
                stats.errors.push_back({"sprites nested too deeply", raw.code, raw.offset});
                continue;
            }
            walkTags(sprite->tags, sprite->tagsOffset, version, depth + 1, stats);
        }
    }
}

std::string tagLabel(uint16_t code) {
    auto name = tagName(code);
    return name.empty() ? "Unknown(" + std::to_string(code) + ")" : std::string(name);
}

// Prints the report of one file; returns false when the file is malformed.
bool inspect(const std::string& path) {
    std::printf("%s\n", path.c_str());
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::printf("  error: cannot open the file\n");
        return false;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto swf = decodeSwf(file);
    if (!swf) {
        std::printf("  file size: %zu bytes\n  error: %s\n", file.size(),
                    swf.error().describe().c_str());
        return false;
    }
    const SwfHeader& h = swf->header;
    std::printf("  version: %u\n", h.version);
    std::printf("  compression: %s\n", std::string(compressionName(h.compression)).c_str());
    std::printf("  file size: %zu bytes (uncompressed %zu, declared %u)\n", file.size(),
                swf->data.size(), h.fileLength);
    std::printf("  stage: %g x %g px (x %d..%d, y %d..%d twips)\n", h.frameSize.width() / 20.0,
                h.frameSize.height() / 20.0, h.frameSize.xMin, h.frameSize.xMax,
                h.frameSize.yMin, h.frameSize.yMax);
    std::printf("  frame rate: %g fps\n", h.frameRate());
    std::printf("  frames: %u\n", h.frameCount);

    TagStats stats;
    std::span<const uint8_t> all(swf->data);
    walkTags(all.subspan(h.tagsOffset), h.tagsOffset, h.version, 0, stats);
    std::printf("  background: #%02X%02X%02X%s\n", stats.background.r, stats.background.g,
                stats.background.b, stats.backgroundSet ? "" : " (not set)");
    std::printf("  tags: %zu\n", stats.total);
    for (auto [code, count] : stats.histogram)
        std::printf("    %-30s %zu\n", tagLabel(code).c_str(), count);
    for (const Error& w : swf->warnings) std::printf("  warning: %s\n", w.describe().c_str());
    for (const std::string& n : stats.notes) std::printf("  warning: %s\n", n.c_str());
    for (const Error& e : stats.errors) std::printf("  error: %s\n", e.describe().c_str());
    return stats.errors.empty();
}

} // namespace

int cmdInfo(const Args& args) {
    std::vector<std::string> files;
    bool timing = false;
    bool options = true;
    for (const std::string& a : args) {
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            // Everything after it is a file, even a name that starts with "-".
            options = false;
        } else if (a == "--help" || a == "-h") {
            std::puts("usage: yxswf info [--time] [--] FILE...\n"
                      "Prints each movie's version, compression, sizes, stage, frame rate, frame\n"
                      "count, background colour, tag histogram and any error. Exits with 1 when\n"
                      "any file is malformed. --time adds the time the whole run took.");
            return 0;
        } else if (a == "--time") {
            timing = true;
        } else {
            std::fprintf(stderr, "yxswf info: unknown option '%s' (see yxswf info --help)\n",
                         a.c_str());
            return 2;
        }
    }
    if (files.empty()) {
        std::fputs("yxswf info: no file given (see yxswf info --help)\n", stderr);
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    size_t bad = 0;
    for (const std::string& f : files)
        if (!inspect(f)) ++bad;
    std::printf("%zu file(s), %zu malformed\n", files.size(), bad);
    if (timing) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("time: %.1f ms\n", ms);
    }
    return bad ? 1 : 0;
}

} // namespace yxswf
