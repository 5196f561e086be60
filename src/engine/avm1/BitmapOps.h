#pragma once
// Pixel operations of BitmapData on a premultiplied pixel store. Colours passed in and out
// are straight (not premultiplied) 0xAARRGGBB, as scripts see them. Pure C++: no script
// values here, so the rules can be tested on their own.

#include "engine/player/BitmapPixels.h"

#include <cstdint>
#include <optional>

namespace yx::avm1::bitmap {

using player::BitmapPixels;

struct IRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

uint32_t premultiply(uint32_t argb);
uint32_t unmultiply(uint32_t pm);

// What a pixel of this bitmap reads as (straight ARGB; opaque bitmaps answer alpha 0xFF).
uint32_t getPixel32(const BitmapPixels& b, int x, int y);
void setPixel32(BitmapPixels& b, int x, int y, uint32_t argb);
// Keeps the pixel's alpha.
void setPixel(BitmapPixels& b, int x, int y, uint32_t rgb);
// A colour as this bitmap stores it (opaque bitmaps drop the alpha).
uint32_t storedColor(const BitmapPixels& b, uint32_t argb);

IRect intersect(const IRect& a, const IRect& b);
void fillRect(BitmapPixels& b, IRect r, uint32_t argb);
// False when nothing changed (outside, or already that colour).
bool floodFill(BitmapPixels& b, int x, int y, uint32_t argb);
IRect colorBoundsRect(const BitmapPixels& b, uint32_t mask, uint32_t color, bool findColor);
void scroll(BitmapPixels& b, int dx, int dy);

// Source rectangle and destination point are clipped to both bitmaps.
void copyPixels(BitmapPixels& dst, const BitmapPixels& src, IRect srcRect, int dx, int dy,
                const BitmapPixels* alpha, int ax, int ay, bool mergeAlpha);
// Channels: 1 red, 2 green, 4 blue, 8 alpha.
void copyChannel(BitmapPixels& dst, const BitmapPixels& src, IRect srcRect, int dx, int dy,
                 int srcChannel, int dstChannel);

struct ColorXform {
    double rm = 1, gm = 1, bm = 1, am = 1;
    double ro = 0, go = 0, bo = 0, ao = 0;
};
void colorTransform(BitmapPixels& b, IRect r, const ColorXform& c);
void merge(BitmapPixels& dst, const BitmapPixels& src, IRect srcRect, int dx, int dy, int rm,
           int gm, int bm, int am);

enum class ThresholdOp { Less, LessEq, Greater, GreaterEq, Equal, NotEqual };
std::optional<ThresholdOp> thresholdOp(const char* s, size_t n);
// Returns how many pixels passed the test.
int threshold(BitmapPixels& dst, const BitmapPixels& src, IRect srcRect, int dx, int dy,
              ThresholdOp op, uint32_t thresholdValue, uint32_t color, uint32_t mask,
              bool copySource);

void noise(BitmapPixels& b, int32_t seed, int low, int high, int channels, bool gray);
// Returns the seed to pass to the next call.
int32_t pixelDissolve(BitmapPixels& dst, const BitmapPixels& src, IRect srcRect, int dx, int dy,
                      int32_t seed, int numPixels, uint32_t fillColor);

// 4x5 colour matrix (row-major, offsets in the fifth column, straight colours).
void colorMatrix(BitmapPixels& dst, const BitmapPixels& src, IRect srcRect, int dx, int dy,
                 const double m[20]);

// 0: same pixels; otherwise the difference image is written to `out`.
bool compare(const BitmapPixels& a, const BitmapPixels& b, BitmapPixels& out);

// Pixel-level hit tests against a rectangle or point (alpha threshold on straight alpha).
bool hitRect(const BitmapPixels& b, int bx, int by, int threshold, IRect r);
// A single point: a fully transparent pixel never hits, whatever the threshold.
bool hitPoint(const BitmapPixels& b, int bx, int by, int threshold, int x, int y);
bool hitBitmaps(const BitmapPixels& a, int ax, int ay, int ta, const BitmapPixels& b, int bx,
                int by, int tb);

} // namespace yx::avm1::bitmap
