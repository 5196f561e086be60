#pragma once
// What every display object of one player shares: the movie's library, the script engine
// and the action queue, the object counters, the backends, and the objects removed this
// frame (kept alive until their queued code has run).

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/player/Backends.h"
#include "engine/player/Character.h"
#include "engine/player/MemoryBudget.h"
#include "engine/player/ScriptEngine.h"

namespace yx::player {

class DisplayObject;
class MovieClip;
class Player;

class Runtime {
public:
    Runtime(Player& player, Backends& backends);
    ~Runtime();

    Player& player() { return player_; }
    Backends& backends() { return backends_; }
    Library& library() { return library_; }
    const Library& library() const { return library_; }
    uint8_t swfVersion() const { return version_; }
    void setSwfVersion(uint8_t v) { version_ = v; }
    ScriptEngine* script() const { return script_; }
    void setScript(ScriptEngine* engine) { script_ = engine; }
    MovieClip* root() const { return root_; }
    void setRoot(MovieClip* root) { root_ = root; }

    // Code to run after the display list work of the frame, in order within each priority:
    // init actions and initialize events first, then construct events and constructors, then
    // everything else. Code aimed at a removed object is dropped, except unload code.
    enum class Priority : uint8_t { Init, Construct, Normal };
    void queueActions(DisplayObject& target, std::span<const uint8_t> code, ActionOrigin origin,
                      Priority priority = Priority::Normal, bool evenIfRemoved = false);
    void queueHandler(DisplayObject& target, std::string name,
                      Priority priority = Priority::Normal, bool evenIfRemoved = false);
    // Queues the clip's onClipEvent actions for `event` (a format::ClipEvent bit) and the
    // matching handler method (onLoad, onEnterFrame, ...), if any.
    void queueClipEvent(DisplayObject& target, uint32_t event);
    void runQueue();
    void clearQueue();
    bool queueEmpty() const { return init_.empty() && construct_.empty() && normal_.empty(); }
    // Init actions of a sprite run once per movie (`movie`: the loaded movie, null for the
    // first; sprite ids of different movies are unrelated).
    bool markInitActionsRun(uint16_t spriteId, const void* movie = nullptr) {
        return initDone_.insert({movie, spriteId}).second;
    }

    // Sounds are registered with the audio backend on first use; stream heads once per
    // timeline. Both start over when the backend is replaced.
    bool markSoundRegistered(uint16_t soundId, const AudioBackend* audio);
    bool markStreamStarted(uint64_t timelineKey, const AudioBackend* audio);

    // Objects.
    std::unique_ptr<DisplayObject> instantiate(const Character& character);
    uint64_t nextSerial() { return ++serial_; }
    uint64_t nextVersion() { return ++changeCounter_; }
    std::string nextInstanceName();
    // Bookkeeping after an object entered the display list: its name, the script engine,
    // its initialize events, and for clips their first frame.
    void objectPlaced(DisplayObject& obj);
    // Marks `obj` and its descendants removed, queues their unload events, and keeps them
    // until the end of the frame.
    void retire(std::unique_ptr<DisplayObject> obj);
    void destroyRetired();

    // ---- limits ----
    MemoryBudget& memory() { return memory_; }
    // Stops the movie for good (over its memory budget): no more frames, scripts or input.
    // The first reason is kept and logged.
    void halt(std::string reason);
    bool halted() const { return !haltReason_.empty(); }
    const std::string& haltReason() const { return haltReason_; }

    // "Warning: ..." lines of the debugger player, sent to the trace output.
    void warn(std::string_view text);
    void log(std::string_view text) { backends_.log().message(text); }

private:
    struct Job {
        DisplayObject* target;
        std::span<const uint8_t> code; // empty for handler calls
        std::string handler;
        ActionOrigin origin;
        bool evenIfRemoved;
    };
    void markRemoved(DisplayObject& obj);
    void runJob(const Job& job);

    Player& player_;
    Backends& backends_;
    MemoryBudget memory_;
    std::string haltReason_;
    Library library_;
    uint8_t version_ = 0;
    ScriptEngine* script_ = nullptr;
    MovieClip* root_ = nullptr;
    std::deque<Job> init_, construct_, normal_;
    std::set<std::pair<const void*, uint16_t>> initDone_;
    uint64_t serial_ = 0;
    uint64_t changeCounter_ = 0;
    int instanceCounter_ = 0;
    std::vector<std::unique_ptr<DisplayObject>> retired_;
    bool running_ = false;
    std::set<uint16_t> soundsRegistered_;
    std::set<uint64_t> streamsStarted_;
    const AudioBackend* soundBackend_ = nullptr;
    const AudioBackend* streamBackend_ = nullptr;
};

} // namespace yx::player
