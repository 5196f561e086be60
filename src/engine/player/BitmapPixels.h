#pragma once
// Pixels a script owns (a BitmapData): shared by the script object, the display objects that
// show it and the drawing layer. Stored premultiplied, as Flash Player kept them, so that
// reading a colour back gives the player's rounding. Header only: the script machine uses it
// without linking the player.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace yx::player {

struct BitmapPixels {
    int width = 0;
    int height = 0;
    bool transparent = true;
    std::vector<uint32_t> argb; // premultiplied 0xAARRGGBB, rows top to bottom
    // Grows with every change so a drawing layer can keep its converted copy.
    uint64_t version = 1;

    BitmapPixels() = default;
    BitmapPixels(int w, int h, bool alpha, uint32_t fill)
        : width(w), height(h), transparent(alpha),
          argb(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t& at(int x, int y) { return argb[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
    void touch() {
        ++version;
        for (auto& w : watchers) w.second();
    }

    // Display objects showing these pixels, told of each change so the stage redraws.
    // Copies of the pixels start with none.
    std::vector<std::pair<const void*, std::function<void()>>> watchers;
    void unwatch(const void* owner) {
        std::erase_if(watchers, [owner](const auto& w) { return w.first == owner; });
    }
    BitmapPixels(const BitmapPixels& o)
        : width(o.width), height(o.height), transparent(o.transparent), argb(o.argb) {}
    BitmapPixels& operator=(const BitmapPixels& o) {
        width = o.width;
        height = o.height;
        transparent = o.transparent;
        argb = o.argb;
        touch();
        return *this;
    }
    BitmapPixels(BitmapPixels&&) = default;
    BitmapPixels& operator=(BitmapPixels&& o) {
        width = o.width;
        height = o.height;
        transparent = o.transparent;
        argb = std::move(o.argb);
        touch();
        return *this;
    }
};

} // namespace yx::player
