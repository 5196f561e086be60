#include "engine/player/ScriptBitmap.h"

namespace yx::player {

ScriptBitmap::ScriptBitmap(Runtime& rt, std::shared_ptr<BitmapPixels> pixels, bool snapping,
                           bool smoothing)
    : DisplayObject(rt, DisplayType::Bitmap, nullptr),
      pixels_(pixels ? std::move(pixels) : std::make_shared<BitmapPixels>()),
      snapping_(snapping), smoothing_(smoothing) {
    pixels_->watchers.emplace_back(this, [this] { changed(); });
}

ScriptBitmap::~ScriptBitmap() { pixels_->unwatch(this); }

Bounds ScriptBitmap::localBounds() const {
    if (pixels_->width <= 0 || pixels_->height <= 0) return {};
    return {0, 0, pixels_->width * 20.0, pixels_->height * 20.0, true};
}

} // namespace yx::player
