/*
 * Loads a movie file, decodes its container and turns its tag stream into the root timeline, then
 * drives that timeline on a StubHost for a given number of frames and returns the trace output.
 * readTimeline walks the tags once. Action tags become per-frame code, placement and removal tags
 * become per-frame commands, and definitions go into the host's library and export map; each
 * sprite recurses into a timeline of its own. runMovie must build the whole timeline before it
 * enters frame 1. Each frame then runs pending scripts, moves the clock, fires timers and runs
 * pending scripts again.
 */
#include "MovieRunner.h"

#include "StubHost.h"
#include "engine/format/Container.h"
#include "engine/format/Tag.h"
#include "engine/format/TagReader.h"

#include <fstream>
#include <iterator>

namespace yx::avm1::testing {

namespace {

// Tag codes this reader acts on; every other code reaches the default case and is skipped.
enum : uint16_t {
    kShowFrame = 1,
    kPlaceObject = 4,
    kRemoveObject = 5,
    kDefineButton = 7,
    kDoAction = 12,
    kPlaceObject2 = 26,
    kRemoveObject2 = 28,
    kDefineButton2 = 34,
    kDefineEditText = 37,
    kDefineSprite = 39,
    kFrameLabel = 43,
    kExportAssets = 56,
    kDoInitAction = 59,
    kScriptLimits = 65,
    kPlaceObject3 = 70,
};

// The action bytes are copied into the new Code, so the result does not refer to the tag's buffer.
std::shared_ptr<const Code> makeCode(std::span<const uint8_t> bytes, int version) {
    auto c = std::make_shared<Code>();
    c->bytes.assign(bytes.begin(), bytes.end());
    c->swfVersion = version;
    return c;
}

// Reads the first two body bytes as a little-endian id, so a body starting 0x2A 0x01 gives 0x012A
// = 298. A body shorter than two bytes gives id 0.
uint16_t characterIdOf(const format::RawTag& t) {
    return t.body.size() >= 2 ? static_cast<uint16_t>(t.body[0] | (t.body[1] << 8)) : 0;
}

// Reads one tag stream (the movie's or a sprite's) into a timeline; definitions go
// to the host's library. Init actions run at the start of the frame they are in.
std::shared_ptr<Timeline> readTimeline(StubHost& host, std::span<const uint8_t> data,
                                       size_t baseOffset, int version) {
    // The timeline starts with one empty frame, so tags before the first ShowFrame belong to frame
    // 1.
    auto tl = std::make_shared<Timeline>();
    tl->frames.emplace_back();
    std::vector<std::shared_ptr<const Code>> initActions;
    format::TagReader reader(data, baseOffset);
    while (true) {
        auto step = reader.next();
        if (step.kind != format::TagStep::Tag) break;
        const auto& t = step.tag;
        auto& frame = tl->frames.back();
        switch (t.code) {
        case kShowFrame:
            // Init actions read during this frame are inserted ahead of its DoAction code, so they
            // run first even when their tags came later.
            frame.actions.insert(frame.actions.begin(), initActions.begin(), initActions.end());
            initActions.clear();
            tl->frames.emplace_back();
            break;
        case kDoAction:
            frame.actions.push_back(makeCode(t.body, version));
            break;
        case kDoInitAction:
            // The first two body bytes are skipped as the sprite id. Shorter bodies are dropped.
            if (t.body.size() >= 2) initActions.push_back(makeCode(t.body.subspan(2), version));
            break;
        case kFrameLabel: {
            auto tag = format::parseTag(t, static_cast<uint8_t>(version));
            if (tag)
                if (auto* fl = std::get_if<format::FrameLabel>(&tag->value))
                    tl->labels.emplace(fl->name, static_cast<int>(tl->frames.size()));
            break;
        }
        case kPlaceObject:
        case kPlaceObject2:
        case kPlaceObject3: {
            auto tag = format::parseTag(t, static_cast<uint8_t>(version));
            if (!tag) break;
            if (auto* po = std::get_if<format::PlaceObject>(&tag->value)) {
                PlaceCommand c;
                // Tag depths are stored offset by 16384, so a tag depth of 16385 becomes depth 1.
                c.depth = static_cast<int>(po->depth) - 16384;
                // A move with no character modifies what is already at the depth. A move that
                // carries a character is split below into a remove and a fresh place, so c.move
                // stays false in that case.
                c.move = po->move && !po->characterId;
                // -1 marks a placement without a character id.
                c.characterId = po->characterId ? *po->characterId : -1;
                if (po->name) c.name = *po->name;
                if (po->move && po->characterId) {
                    // Replacing the character at a depth: treat as remove then place.
                    PlaceCommand r;
                    r.remove = true;
                    r.depth = c.depth;
                    frame.commands.push_back(r);
                }
                frame.commands.push_back(c);
            }
            break;
        }
        case kRemoveObject:
        case kRemoveObject2: {
            auto tag = format::parseTag(t, static_cast<uint8_t>(version));
            if (!tag) break;
            if (auto* ro = std::get_if<format::RemoveObject>(&tag->value)) {
                PlaceCommand c;
                c.remove = true;
                c.depth = static_cast<int>(ro->depth) - 16384;
                frame.commands.push_back(c);
            }
            break;
        }
        case kDefineSprite: {
            auto tag = format::parseTag(t, static_cast<uint8_t>(version));
            if (!tag) break;
            if (auto* ds = std::get_if<format::DefineSprite>(&tag->value)) {
                Character ch;
                ch.kind = DisplayKind::MovieClip;
                // The sprite's tags get their own timeline, and the recursion shares the same
                // host, so nested definitions land in the one library.
                ch.timeline = readTimeline(host, ds->tags, ds->tagsOffset, version);
                host.library[ds->id] = ch;
            }
            break;
        }
        case kDefineEditText:
            // Text fields and buttons get library entries without a timeline, keyed by the id in
            // the first two body bytes. A later definition with the same id replaces the earlier
            // one.
            host.library[characterIdOf(t)] = Character{DisplayKind::TextField, nullptr};
            break;
        case kDefineButton:
        case kDefineButton2:
            host.library[characterIdOf(t)] = Character{DisplayKind::Button, nullptr};
            break;
        case kExportAssets: {
            auto tag = format::parseTag(t, static_cast<uint8_t>(version));
            if (!tag) break;
            if (auto* ea = std::get_if<format::ExportAssets>(&tag->value))
                for (auto& a : ea->assets) host.exports[a.name] = a.id;
            break;
        }
        case kScriptLimits:
            if (t.body.size() >= 2) {
                int depth = t.body[0] | (t.body[1] << 8);
                // Only a positive value replaces the VM's recursion limit, so a zero field keeps
                // whatever limit was set before.
                if (depth > 0) host.vm().limits.maxRecursion = depth;
            }
            break;
        default:
            break;
        }
    }
    // Init actions after the last ShowFrame still attach to the trailing frame. The empty frame
    // opened by a final ShowFrame is dropped, unless it is the only frame. For example, DoAction,
    // ShowFrame, End leaves one frame.
    auto& last = tl->frames.back();
    last.actions.insert(last.actions.begin(), initActions.begin(), initActions.end());
    if (tl->frames.size() > 1 && last.actions.empty() && last.commands.empty()) tl->frames.pop_back();
    return tl;
}

} // namespace

RunResult runMovie(const std::string& path, int frameCount) {
    RunResult r;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = "cannot open " + path;
        return r;
    }
    // Reads the whole file into memory before decoding.
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    auto swf = format::decodeSwf(file);
    if (!swf) {
        r.error = swf.error().describe();
        return r;
    }
    const int version = swf->header.version;
    StubHost host(version);
    // A frame rate of zero or less falls back to 12 fps, about 83.3 ms per frame; 24 fps gives
    // about 41.7 ms.
    const double frameMs =
        swf->header.frameRate() > 0 ? 1000.0 / swf->header.frameRate() : 1000.0 / 12;
    host.root().timeline =
        readTimeline(host, std::span<const uint8_t>(swf->data).subspan(swf->header.tagsOffset),
                     swf->header.tagsOffset, version);
    r.loaded = true;
    // Stops early once a script sets host.quit.
    for (int step = 0; step < frameCount && !host.quit; ++step) {
        // The first step enters frame 1 without advancing; every later step advances the playhead.
        if (step == 0)
            host.root().enterFrame(1);
        else
            host.root().advance();
        // Scripts queued by entering the frame run before the clock moves. Timer callbacks use the
        // new clock time, and their queued work runs in the same step.
        host.runPending();
        host.clockMs += frameMs;
        host.vm().runTimers(host.clockMs);
        host.runPending();
    }
    r.output = std::move(host.output);
    return r;
}

} // namespace yx::avm1::testing
