#pragma once
// BitmapData.draw as the script machine asks for it: the host, which has a renderer, draws a
// clip or another bitmap into the pixels.

namespace yx::player {
struct BitmapPixels;
}

namespace yx::avm1 {

class DisplayObject;

struct BitmapDrawRequest {
    DisplayObject* sourceClip = nullptr;          // a movie clip (or other display object)
    const player::BitmapPixels* sourceBitmap = nullptr; // or a BitmapData
    double matrix[6] = {1, 0, 0, 1, 0, 0};        // a, b, c, d, tx, ty (pixels)
    double color[8] = {1, 1, 1, 1, 0, 0, 0, 0};   // multipliers r g b a, offsets r g b a
    bool hasClip = false;
    int clip[4] = {0, 0, 0, 0}; // x, y, width, height in bitmap pixels
    bool smoothing = false;
};

} // namespace yx::avm1
