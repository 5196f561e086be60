#pragma once
// The box blur under every blurring filter, as Flash Player draws it: a box of the blur's
// width centred on each pixel (whole pixels inside it, the two it reaches into weighted by the
// part they overlap), one horizontal and one vertical box per pass, in 8-bit integers with
// the result truncated after every box.

#include <cstdint>

namespace yx::render {

// One box in 16.16 fixed point: pixels within `m` of the centre weigh `whole`, the two just
// beyond weigh `edge`.
struct Box {
    int m = -1; // -1: no blur
    uint32_t whole = 0, edge = 0;
    bool none() const { return m < 0; }
    int reach() const { return m < 0 ? 0 : (edge ? m + 1 : m); }
};

// The box for a blur of `blur` (a filter's blurX or blurY) on a stage drawn `scale` device
// pixels per stage pixel. The stage zoom scales the distance between the box's outer pixel
// centres, blur - 1, so a blur of 2 on a stage zoomed twice is a box of 3 whole pixels, and
// a blur of 1 or less is no blur at any zoom.
Box boxFor(double blur, double scale);

struct BlurBoxes {
    Box x, y;
    int passes = 0;
    bool none() const { return passes <= 0 || (x.none() && y.none()); }
    // How far the result reaches beyond the source's pixels.
    int reachX() const { return passes > 0 ? x.reach() * passes : 0; }
    int reachY() const { return passes > 0 ? y.reach() * passes : 0; }
};

// The boxes for a filter's blurX/blurY and quality (the number of passes; 0 blurs nothing).
BlurBoxes blurBoxes(double blurX, double blurY, int quality, double scale);

// Blurs an 8-bit image of `channels` interleaved channels (1 or 4) in place; beyond its edges
// everything is 0.
void boxBlur(uint8_t* data, int width, int height, int stride, int channels,
             const BlurBoxes& boxes);

} // namespace yx::render
