#pragma once
// A bitmap a script attached to a clip (MovieClip.attachBitmap): shows a BitmapData's
// pixels, which scripts may keep changing, one pixel per 20 twips.

#include <memory>

#include "engine/player/BitmapPixels.h"
#include "engine/player/DisplayObject.h"

namespace yx::player {

class ScriptBitmap final : public DisplayObject {
public:
    ScriptBitmap(Runtime& rt, std::shared_ptr<BitmapPixels> pixels, bool snapping, bool smoothing);
    ~ScriptBitmap() override;

    const BitmapPixels& pixels() const { return *pixels_; }
    bool smoothing() const { return smoothing_; }
    bool pixelSnapping() const { return snapping_; }

    Bounds localBounds() const override;

private:
    std::shared_ptr<BitmapPixels> pixels_;
    bool snapping_;
    bool smoothing_;
};

} // namespace yx::player
