#pragma once
// Movie clips: the root movie and every placed sprite. A clip owns its children by depth and
// plays its own timeline, one frame per player frame, independently of its parent.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/player/DisplayObject.h"
#include "engine/player/Drawing.h"
#include "engine/player/Timeline.h"

namespace yx::player {

class MovieClip final : public DisplayObject {
public:
    // `character` is null for the root movie and for clips made by script.
    MovieClip(Runtime& rt, const Character* character, const TimelineDef* timeline);
    ~MovieClip() override;

    // Children, ordered by depth.
    using ChildMap = std::map<int, std::unique_ptr<DisplayObject>>;
    const ChildMap& childMap() const { return children_; }
    std::vector<DisplayObject*> children() const;
    DisplayObject* childAtDepth(int depth) const;
    // The lowest-depth child of that name (AVM1 names compare without case up to SWF 6).
    DisplayObject* childByName(std::string_view name, bool caseSensitive) const;

    // Timeline. Frames are 1-based; 0 means the clip has not run its first frame yet.
    const TimelineDef* timeline() const { return timeline_; }
    int currentFrame() const { return current_; }
    int totalFrames() const;
    int framesLoaded() const;
    bool isPlaying() const { return playing_; }
    void play();
    void stop();
    // Shows `frame` (clamped to the loaded frames) the way Flash Player does: objects that
    // stay on the display list are kept, the rest are removed or created, and the frame's
    // actions are queued. Going to the current frame does nothing.
    void gotoFrame(int frame, bool andPlay);
    bool gotoLabel(std::string_view label, bool andPlay); // false: no such label
    void nextFrame();
    void prevFrame();
    int frameForLabel(std::string_view label) const;

    // Root movie only: whether playing past the last frame loops (Flash Player) or holds the
    // last frame and stops (the movie control), and whether that end was reached.
    void setHoldAtEnd(bool hold) { holdAtEnd_ = hold; }
    bool reachedEnd() const { return reachedEnd_; }

    // Children made by script. Each returns the new object, or nullptr when it failed.
    MovieClip* createEmptyClip(std::string name, int depth);
    // An object made by script (a text field) placed at `depth`.
    DisplayObject* attachObject(std::unique_ptr<DisplayObject> obj, std::string name, int depth);
    DisplayObject* attachCharacter(const Character& character, std::string name, int depth);
    // A copy of `original` (a child of this clip) at `depth`: same character, placement and
    // clip events, a fresh timeline.
    DisplayObject* duplicateChild(const DisplayObject& original, std::string name, int depth);
    // Moves `child` to `depth`, swapping with the object already there.
    bool swapChildDepth(DisplayObject& child, int depth);
    bool removeChild(DisplayObject& child);
    int nextHighestDepth() const;
    // ActionScript 3 display lists move objects between parents: takeChild hands a child
    // back without retiring it; adoptChild puts an object made or taken earlier at a free
    // `depth` (false when the depth is taken or nesting would be too deep).
    std::unique_ptr<DisplayObject> takeChild(DisplayObject& child);
    bool adoptChild(std::unique_ptr<DisplayObject>& child, int depth);

    // Loading: a new clip playing `timeline` of `movie` (null: an empty clip) takes the
    // place of `child`, with its name, depth, placement and clip events; the old content
    // leaves the display list. The new clip runs its first frame with the next frame.
    MovieClip* replaceChildWithMovie(DisplayObject& child, std::shared_ptr<Movie> movie,
                                     const TimelineDef* timeline);
    // A new root for a level: what `old` (a level root or null) placed keeps nothing.
    static std::unique_ptr<MovieClip> makeLevelRoot(Runtime& rt, int level,
                                                    std::shared_ptr<Movie> movie,
                                                    const TimelineDef* timeline);

    // One player frame for this clip: its load or enterFrame event, then a timeline step
    // when playing.
    void runFrame();
    bool hasRunFirstFrame() const { return initialized_; }
    // Key of this timeline's stream sound for the audio backend.
    uint64_t timelineKey() const;

    Bounds localBounds() const override;
    bool hitTest(Point2 stageTwips, bool shapeFlag) const override;

    // ---- drawing ----
    // What the drawing methods drew (null: nothing yet); drawn below the children.
    const Drawing* drawing() const { return drawing_.get(); }
    // The drawing to change, made on first use; call changed() after changing it.
    Drawing& editDrawing();

private:
    friend class Runtime;
    struct Slot;
    void step();
    void runCommands(int frame);
    DisplayObject* placeFromTimeline(const format::PlaceObject& place, int frame);
    void moveFromTimeline(DisplayObject& obj, const format::PlaceObject& place);
    void removeAtDepth(int depth);
    void gotoInternal(int frame);
    DisplayObject* insertChild(std::unique_ptr<DisplayObject> child, int depth);
    bool tooDeep(); // logs when a child here would nest too deep
    void runNonDisplayCommands(int frame);
    void runNonDisplayCommand(const FrameCommand& cmd);

    const TimelineDef* timeline_;
    ChildMap children_;
    int current_ = 0;
    bool playing_ = true;
    bool initialized_ = false;
    bool holdAtEnd_ = false;
    bool reachedEnd_ = false;
    std::unique_ptr<Drawing> drawing_; // drawing
};

} // namespace yx::player
