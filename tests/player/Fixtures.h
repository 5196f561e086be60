#pragma once
// Movies for player tests, written with the test SWF writer: small rectangles, placements,
// sprites, and a script engine stand-in that records what the player asks it to run.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SwfWriter.h"
#include "engine/format/Tag.h"
#include "engine/player/Backends.h"
#include "engine/player/DisplayObject.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/ScriptEngine.h"

namespace yx::player::testing {

using namespace yx::format;

// A filled rectangle (pixels) of one colour as DefineShape3.
DefineShape rectShape(uint16_t id, int x, int y, int w, int h, RGBA color);

PlaceObject place(int depth, uint16_t character, int xPx = 0, int yPx = 0);
PlaceObject moveTo(int depth, int xPx, int yPx = 0);
PlaceObject replaceWith(int depth, uint16_t character);
RemoveObject removeAt(int depth);
// A button (DefineButton2) showing `character` at depth 1 in all four states.
DefineButton button(uint16_t id, uint16_t character);
// Action bytes are opaque to the player; tests use one readable marker byte string.
DoAction action(const std::string& marker);

// A sprite's nested tag stream from its frames' tags (a ShowFrame after each, then End).
DefineSprite sprite(uint16_t id, const std::vector<std::vector<TagValue>>& frames,
                    uint8_t version = 10);

// A movie whose frame f (0-based) carries frames[f]; definitions go first in frame 0.
std::vector<uint8_t> movie(const std::vector<TagValue>& definitions,
                           const std::vector<std::vector<TagValue>>& frames, double fps = 24,
                           uint8_t version = 10);

// The display list below `clip` as text: "depth:char@x" per child in depth order, with
// [..] around a clip's own children and /letter naming each distinct object instance
// (letters handed out in the order objects are first seen, kept in `names` by serial).
std::string describe(const MovieClip& clip, std::map<uint64_t, char>& names);

// Records the player's calls in order: "A:<target name>:<marker>" for actions,
// "H:<target name>:<method>" for handler calls (when `handlers`), "+name"/"-name" for
// objects created/removed (when `lifecycle`).
class Recorder final : public ScriptEngine {
public:
    explicit Recorder(std::vector<std::string>& log, bool handlers = false, bool lifecycle = false)
        : log_(log), handlers_(handlers), lifecycle_(lifecycle) {}
    void runActions(DisplayObject& target, std::span<const uint8_t> code, ActionOrigin) override;
    void callHandler(DisplayObject& target, std::string_view name) override;
    void objectCreated(DisplayObject& o) override;
    void objectRemoved(DisplayObject& o) override;
    void objectDestroyed(DisplayObject& o) override;
    int* destroyedOut = nullptr; // counts objectDestroyed calls when set

private:
    static std::string nameOf(const DisplayObject& o);
    std::vector<std::string>& log_;
    bool handlers_, lifecycle_;
};

class TraceLog final : public LogBackend {
public:
    explicit TraceLog(std::vector<std::string>& lines) : lines_(lines) {}
    void trace(std::string_view line) override { lines_.emplace_back(line); }

private:
    std::vector<std::string>& lines_;
};

} // namespace yx::player::testing
