#pragma once
// The engine's public face: one movie, its timeline, and the backends it is plugged into.
// No Qt here. Owners (the movie control, the headless runner) feed bytes, drive the clock,
// and ask the render layer to draw the stage.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace yx::player {

enum class LoadState {
    Empty,      // nothing given yet
    Header,     // header read: stage size, rate, frame count known
    FirstFrame, // the first frame's tags are in: the movie can be shown (ready state 3)
    Complete,   // the whole file is in (ready state 4)
    Failed,     // the bytes are not a movie we can play; errorMessage() says why
};

struct StageInfo {
    int version = 0;
    int widthTwips = 0, heightTwips = 0; // frame rectangle size
    int xMinTwips = 0, yMinTwips = 0;
    double frameRate = 0;                // frames per second as in the header (0: the frame clock uses 60)
    int frameCount = 0;                  // root timeline frames (header value, at least 1)
    uint32_t background = 0xFFFFFFFF;    // 0xAARRGGBB, white until SetBackgroundColor
    int maxRecursion = 256;              // script call depth, from ScriptLimits
    int scriptTimeoutSeconds = 15;       // a script running longer is stopped (ScriptLimits)
    // The machine the movie's scripts need: FileAttributes' flag, or DoABC bytecode in a
    // movie without FileAttributes (early ActionScript 3 files).
    bool actionScript3 = false;
};

class Backends; // renderer-independent hooks: audio, navigation, log (see Backends.h)
class Library;
struct CharacterCache;
struct Bounds;
class MovieClip;
class DisplayObject;
class ScriptEngine;
class LoadService;
class Runtime;
class MemoryBudget;
enum class ActionOrigin : uint8_t;

enum class Quality : uint8_t { Low, Medium, High, Best };

class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Loading. Bytes may arrive in pieces (a growing prefix of the file); finishLoading()
    // says no more will come. load() is the whole file at once.
    void appendBytes(std::span<const uint8_t> bytes);
    void finishLoading();
    void load(std::vector<uint8_t> wholeFile);
    LoadState loadState() const;
    const std::string& errorMessage() const;
    const StageInfo& stage() const;

    // Timeline control of the root movie. Frames are 0-based.
    int currentFrame() const;
    int frameCount() const;
    bool isPlaying() const;
    // True once a root timeline of two or more frames has played past its last frame:
    // it holds the last frame and stops (the movie control then reports FrameNum == TotalFrames).
    bool reachedEnd() const;
    void play();
    void stop();
    void gotoFrame(int frame); // clamped; shows that frame and halts
    void rewind();             // to frame 0, halted

    // Runs exactly one frame of the movie: clip events, every clip's timeline step (the root's
    // only while it plays; sprites play on when the root is stopped), then the queued scripts.
    // The first call shows frame 0.
    void advanceFrame();
    // Moves script time (getTimer, intervals) without running a frame.
    void advanceTime(double elapsedMs);
    double timerMs() const;
    // Frame clock: adds elapsed real time, runs the frames that fell due, returns how many ran.
    // Keeps the movie's rate without drift over any length of time.
    int tick(double elapsedMs);
    // For owners with an event loop: a tick stops running due frames once it has worked for
    // a frame interval (on the backends' monotonic clock) and drops the rest, so input and
    // repaints get their turn however slow the movie's frames are. Off: every due frame runs
    // (exact, for headless runs).
    void setYieldWhenLate(bool yield);
    double frameIntervalMs() const;

    // Input in stage pixels (already mapped from the viewport by the owner).
    void mouseMove(double x, double y);
    void mouseDown(double x, double y);
    void mouseUp(double x, double y);
    void keyDown(int flashKeyCode, char32_t ch);
    void keyUp(int flashKeyCode, char32_t ch);

    Backends& backends();

    // A movie over its memory budget is stopped for good: no more frames, scripts or input.
    // The reason is a message for the user (also sent to the log).
    bool halted() const;
    const std::string& haltReason() const;
    MemoryBudget& memory();

    // Root end behaviour: hold the last frame and stop (true, the movie control's way and the
    // default), or loop to frame 0 as Flash Player does (false).
    void setHoldAtEnd(bool hold);

    // The script machine; none plays the timeline alone. Set before the first frame runs.
    void setScriptEngine(std::unique_ptr<ScriptEngine> engine);
    // Makes the engine once the movie's first frame is in, when stage().actionScript3 says
    // which machine it needs (used when none was set before).
    using ScriptEngineFactory = std::function<std::unique_ptr<ScriptEngine>(Player&)>;
    void setScriptEngineFactory(ScriptEngineFactory factory);
    ScriptEngine* scriptEngine() const;
    // Queue code or a handler call to run after the current frame's display work (or at
    // once from input handlers); used by the script engine for constructors and listeners.
    void queueActions(DisplayObject& target, std::span<const uint8_t> code, ActionOrigin origin);
    void queueHandler(DisplayObject& target, std::string name);
    // Runs whatever code is queued now (after a script-driven goto from outside a frame).
    void runQueuedScripts();

    // The display list: the root clip (null until the first frame is ready) and the library.
    MovieClip* root();
    const MovieClip* root() const;
    const Library& library() const;
    // The object the mouse is over (a button or a clip with mouse handlers), if any.
    const DisplayObject* mouseTarget() const;
    // The last mouse position given, in stage pixels.
    double mouseX() const;
    double mouseY() const;
    // startDrag/stopDrag: the object follows the mouse (see Input.h); `constraint` in its
    // parent's pixels, or null.
    void startDrag(DisplayObject& object, bool lockCenter, const Bounds* constraint);
    void stopDrag();
    DisplayObject* draggedObject() const;
    // _droptarget: the innermost clip under the mouse other than `dragged` and its content.
    const MovieClip* dropTarget(const DisplayObject* dragged) const;

    // Where the movie came from (a path or URL), for _url and relative loads.
    const std::string& url() const;
    void setUrl(std::string url);

    Quality quality() const;
    void setQuality(Quality q);

    // Whatever a drawing layer keeps with this player between frames (the last stage image,
    // cached layers). The player owns it and never looks inside.
    CharacterCache* drawCache() const;
    void setDrawCache(std::unique_ptr<CharacterCache> cache) const;

    // Loading: movies in levels above the first (_level1 ...) and the service that loads
    // them. Level 0 is root().
    MovieClip* level(int n) const;
    std::vector<MovieClip*> levels() const; // ascending: the order they are drawn in
    // Puts `clip` at level n (its old content leaves the display list); null removes it.
    void setLevel(int n, std::unique_ptr<MovieClip> clip);
    LoadService& loadService();
    Runtime& runtime();
    // The first movie's length as its header declares it (getBytesTotal of _level0).
    size_t bytesTotal() const;
    // The object at a target path ("_level0.a.b", names without letter case), or null.
    DisplayObject* findByPath(std::string_view path) const;

    // ---- player objects ----
    // The screen the movie is shown on, in pixels, for System.capabilities (0: not known).
    void setScreenSize(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    // The area the movie is shown in, in pixels (0: not known), for Stage.width/height
    // when the movie does not scale.
    void setViewSize(int width, int height) {
        viewWidth_ = width;
        viewHeight_ = height;
    }
    int viewWidth() const { return viewWidth_; }
    int viewHeight() const { return viewHeight_; }
    // Where SharedObject stores are kept ("" keeps none).
    void setStorageFolder(std::string folder) { storageFolder_ = std::move(folder); }
    const std::string& storageFolder() const { return storageFolder_; }
    // Bytes of local storage each movie may fill (all its SharedObject stores together);
    // Flash Player's default is 100 KB, and here a movie is never given more than asked.
    void setStorageQuota(uint64_t bytes) { storageQuota_ = bytes; }
    uint64_t storageQuota() const { return storageQuota_; }

    struct Impl;
    Impl& impl() { return *d; }
    const Impl& impl() const { return *d; }

private:
    std::unique_ptr<Impl> d;
    int screenWidth_ = 0, screenHeight_ = 0, viewWidth_ = 0, viewHeight_ = 0;
    std::string storageFolder_;
    uint64_t storageQuota_ = 100 * 1024;
};

} // namespace yx::player
