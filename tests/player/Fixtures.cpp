/*
 * Builds the tag values and encoded movies that player tests load, and a script engine that logs
 * each call it gets. Every pixel argument becomes twips by multiplying by 20. rectShape, place,
 * moveTo, replaceWith, removeAt, button and action only fill in tag structures. sprite and movie
 * run them through the test SWF writer's encoder. describe walks a clip's child map recursively,
 * and Recorder appends one line per player call to a log owned by the caller.
 */
#include "Fixtures.h"

#include "engine/player/Button.h"

namespace yx::player::testing {

DefineShape rectShape(uint16_t id, int x, int y, int w, int h, RGBA color) {
    DefineShape s;
    s.id = id;
    s.version = 3;
    // The x range comes first, then the y range. For example, rectShape(1, 50, 50, 50, 50, ...)
    // gives 1000..2000 on both axes.
    s.bounds = {x * 20, (x + w) * 20, y * 20, (y + h) * 20};
    FillStyle fill;
    fill.color = color;
    s.shape.styles.fillStyles.push_back(fill);
    StyleChangeRecord start;
    start.moveTo = Point{x * 20, y * 20};
    // Fill index 1 is 1-based and names the single fill pushed above.
    start.fillStyle1 = 1;
    s.shape.records.push_back(start);
    // The four edges are relative deltas: right, down, left, then up. Their sum is zero, so the
    // outline ends where the style change moved it.
    s.shape.records.push_back(StraightEdgeRecord{w * 20, 0});
    s.shape.records.push_back(StraightEdgeRecord{0, h * 20});
    s.shape.records.push_back(StraightEdgeRecord{-w * 20, 0});
    s.shape.records.push_back(StraightEdgeRecord{0, -h * 20});
    return s;
}

PlaceObject place(int depth, uint16_t character, int xPx, int yPx) {
    PlaceObject p;
    p.depth = uint16_t(depth);
    p.characterId = character;
    format::Matrix m;
    m.translateX = xPx * 20;
    m.translateY = yPx * 20;
    p.matrix = m;
    return p;
}

DefineButton button(uint16_t id, uint16_t character) {
    DefineButton b;
    b.id = id;
    b.version = 2;
    ButtonRecord r;
    r.stateUp = r.stateOver = r.stateDown = r.stateHitTest = true;
    r.characterId = character;
    r.depth = 1;
    b.records = {r};
    return b;
}

PlaceObject moveTo(int depth, int xPx, int yPx) {
    PlaceObject p;
    p.depth = uint16_t(depth);
    // The move flag with no character id alters the object already at this depth; here only its
    // matrix changes.
    p.move = true;
    format::Matrix m;
    m.translateX = xPx * 20;
    m.translateY = yPx * 20;
    p.matrix = m;
    return p;
}

PlaceObject replaceWith(int depth, uint16_t character) {
    PlaceObject p;
    p.depth = uint16_t(depth);
    // Move plus a character id swaps the object at the depth for that character and keeps no
    // matrix of its own.
    p.move = true;
    p.characterId = character;
    return p;
}

RemoveObject removeAt(int depth) {
    RemoveObject r;
    r.depth = uint16_t(depth);
    return r;
}

// The marker's characters become the action bytes, with no terminator, so Recorder logs them back
// as the same text.
DoAction action(const std::string& marker) { return DoAction{{marker.begin(), marker.end()}}; }

DefineSprite sprite(uint16_t id, const std::vector<std::vector<TagValue>>& frames, uint8_t version) {
    DefineSprite s;
    s.id = id;
    // There is one frame per inner list, and an empty list still makes a frame with only its
    // ShowFrame.
    s.frameCount = uint16_t(frames.size());
    for (const auto& frame : frames) {
        for (const auto& tag : frame) {
            auto bytes = yx::testing::encodeTag(yx::testing::tagCodeFor(tag),
                                                yx::testing::encodeTagBody(tag, version));
            s.tags.insert(s.tags.end(), bytes.begin(), bytes.end());
        }
        // Tag code 1 with an empty body is ShowFrame. It closes each frame's tags.
        auto show = yx::testing::encodeTag(1, {});
        s.tags.insert(s.tags.end(), show.begin(), show.end());
    }
    // The two zero bytes form a tag header of code 0 and length 0, which is the End tag of the
    // nested stream.
    s.tags.push_back(0);
    s.tags.push_back(0);
    return s;
}

std::vector<uint8_t> movie(const std::vector<TagValue>& definitions,
                           const std::vector<std::vector<TagValue>>& frames, double fps,
                           uint8_t version) {
    // The stage is 0..4000 twips on each axis, which is 200x200 pixels.
    yx::testing::SwfWriter w(version, {0, 4000, 0, 4000}, fps);
    for (const auto& d : definitions) w.tag(d);
    for (const auto& frame : frames) {
        for (const auto& t : frame) w.tag(t);
        w.showFrame();
    }
    return w.bytes();
}

std::string describe(const MovieClip& clip, std::map<uint64_t, char>& names) {
    std::string out;
    for (const auto& [depth, child] : clip.childMap()) {
        if (!out.empty()) out += ' ';
        auto it = names.find(child->serial());
        // An unseen serial gets the next letter, 'a' plus the map's size. Because the map is
        // shared through recursion and across calls, the first object seen is 'a' and the second
        // is 'b'. The same instance keeps its letter in later descriptions.
        if (it == names.end()) it = names.emplace(child->serial(), char('a' + names.size())).first;
        out += std::to_string(depth) + ":" + std::to_string(child->characterId()) + "@" +
               std::to_string(int(child->x())) + "/" + it->second;
        if (auto* c = child->asMovieClip()) out += "[" + describe(*c, names) + "]";
    }
    return out;
}

// Only an object without a parent is logged as "_root"; any other object is logged under its own
// name.
std::string Recorder::nameOf(const DisplayObject& o) { return o.parent() ? o.name() : "_root"; }

void Recorder::runActions(DisplayObject& target, std::span<const uint8_t> code, ActionOrigin) {
    log_.push_back("A:" + nameOf(target) + ":" + std::string(code.begin(), code.end()));
}

void Recorder::callHandler(DisplayObject& target, std::string_view name) {
    // Handler calls are logged only when the constructor enabled them, while runActions always
    // logs.
    if (handlers_) log_.push_back("H:" + nameOf(target) + ":" + std::string(name));
}

void Recorder::objectCreated(DisplayObject& o) {
    if (lifecycle_) log_.push_back("+" + nameOf(o));
}

void Recorder::objectRemoved(DisplayObject& o) {
    if (lifecycle_) log_.push_back("-" + nameOf(o));
}

void Recorder::objectDestroyed(DisplayObject&) {
    // This adds to the caller's counter only when destroyedOut was set, and it never writes to the
    // log.
    if (destroyedOut) ++*destroyedOut;
}

} // namespace yx::player::testing
