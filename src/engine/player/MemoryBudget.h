#pragma once
// What one movie may take of the machine's memory: script bitmaps, display objects, the
// length of one string and the text of all strings together. A movie that goes over is
// stopped with a message (the program and its other movies go on); the numbers are far above
// what real movies use.

#include <cstdint>
#include <memory>
#include <string>

namespace yx::player {

struct MemoryLimits {
    uint64_t bitmapBytes = uint64_t(1) << 30; // pixels of all script bitmaps alive at once
    uint64_t displayObjects = 200'000;        // objects alive at once, on stage or just removed
    uint64_t stringBytes = uint64_t(64) << 20; // the longest string a script may build
    // Text of all the strings a movie's scripts hold at once (ActionScript 3, whose heap also
    // holds garbage until the script returns).
    uint64_t stringHeapBytes = uint64_t(512) << 20;
};

class MemoryBudget {
public:
    MemoryBudget();
    MemoryLimits limits;

    // A share of the budget, given back when the holder lets go of it.
    using Charge = std::shared_ptr<void>;
    // Bitmap pixels: null when they would go over the budget (nothing is charged then).
    Charge chargeBitmap(uint64_t bytes);
    uint64_t bitmapBytes() const { return counts_->bitmapBytes; }

    void objectCreated() { ++counts_->objects; }
    void objectDestroyed() { --counts_->objects; }
    uint64_t displayObjects() const { return counts_->objects; }
    bool displayObjectsOver() const { return counts_->objects > limits.displayObjects; }

    bool stringAllowed(uint64_t bytes) const { return bytes <= limits.stringBytes; }

    // The message a movie over one of the limits is stopped with.
    static std::string overMessage(const char* what);

private:
    struct Counts {
        uint64_t bitmapBytes = 0;
        uint64_t objects = 0;
    };
    // Shared with the charges, which may outlive the player (a bitmap kept by a drawing cache).
    std::shared_ptr<Counts> counts_;
};

} // namespace yx::player
