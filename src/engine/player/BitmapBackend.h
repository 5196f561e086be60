#pragma once
// What BitmapData needs from a drawing layer: decoding a bitmap character and drawing
// display objects or other pixels into a pixel store. The null version does nothing, so a
// player without a renderer leaves the pixels as they were.

#include "engine/player/BitmapPixels.h"

namespace yx::player {

struct Character;
class DisplayObject;

struct BitmapDrawSpec {
    const DisplayObject* object = nullptr; // drawn with its children, its own transform ignored
    const BitmapPixels* bitmap = nullptr;  // or these pixels
    double matrix[6] = {1, 0, 0, 1, 0, 0}; // a b c d tx ty, source pixels -> target pixels
    double color[8] = {1, 1, 1, 1, 0, 0, 0, 0}; // multipliers r g b a, offsets r g b a
    bool hasClip = false;
    int clip[4] = {0, 0, 0, 0}; // x y width height in target pixels
    bool smoothing = false;
};

class BitmapBackend {
public:
    virtual ~BitmapBackend() = default;
    // A DefineBits* character as straight pixels; false when it cannot be decoded.
    virtual bool decode(const Character& character, BitmapPixels& out) { return false; }
    virtual void draw(const BitmapDrawSpec& spec, BitmapPixels& target) {}
};

} // namespace yx::player
