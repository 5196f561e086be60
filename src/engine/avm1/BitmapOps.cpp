/*
 * Pixel operations behind the script's BitmapData methods, working on BitmapPixels. Through
 * storedColor, transparent bitmaps store premultiplied ARGB, and opaque ones store colour with the
 * alpha byte set to 255. Reads go through getPixel32 (unmultiplied) or raw at(), and writes go
 * back through storedColor or premultiply. Copy-style operations first clip the source rectangle
 * against both bitmaps with clipCopy, then buffer the source pixels before writing, so source and
 * destination may be the same bitmap. The noise call uses the Park-Miller generator Lcg, seeded
 * from the caller's seed.
 */
#include "engine/avm1/BitmapOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string_view>
#include <vector>

namespace yx::avm1::bitmap {

namespace {

// Takes one 8-bit channel: shift 24 is alpha, 16 red, 8 green and 0 blue.
inline uint32_t ch(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}
// NaN and values at or below 0 give 0. Fractions truncate, so 127.9 gives 127.
inline uint32_t clamp255(double v) {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : static_cast<uint32_t>(v);
}

IRect bounds(const BitmapPixels& b) { return {0, 0, b.width, b.height}; }

// Clips a copy from src (srcRect) to dst at (dx, dy) against both bitmaps.
bool clipCopy(const BitmapPixels& dst, const BitmapPixels& src, IRect& sr, int& dx, int& dy) {
    // A negative source corner shifts the destination by the same amount and shortens the
    // rectangle. With sr.x -3, dx 10 and w 20, the result is sr.x 0, dx 13 and w 17.
    if (sr.x < 0) {
        dx -= sr.x;
        sr.w += sr.x;
        sr.x = 0;
    }
    if (sr.y < 0) {
        dy -= sr.y;
        sr.h += sr.y;
        sr.y = 0;
    }
    // Source edges are trimmed first, then destination edges. Each shift moves both corners
    // together, so the pixel pairing stays unchanged.
    sr.w = std::min(sr.w, src.width - sr.x);
    sr.h = std::min(sr.h, src.height - sr.y);
    // A negative destination corner shifts the source start the other way and shortens the
    // rectangle.
    if (dx < 0) {
        sr.x -= dx;
        sr.w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sr.y -= dy;
        sr.h += dy;
        dy = 0;
    }
    sr.w = std::min(sr.w, dst.width - dx);
    sr.h = std::min(sr.h, dst.height - dy);
    return !sr.empty();
}

// Park-Miller minimal standard generator, the one the player seeds for noise and dissolves.
struct Lcg {
    int32_t state;
    // Seeds below 1 count back from 1 (0 acts as 1, -1 as 2).
    explicit Lcg(int32_t seed) {
        // Seed 5 stays 5, while seed -1 becomes 2. The modulo keeps state in 1..2147483646, so
        // next() is never stuck at 0.
        int64_t v = seed > 0 ? seed : 1 - static_cast<int64_t>(seed);
        v %= 2147483647;
        state = static_cast<int32_t>(v == 0 ? 1 : v);
    }
    int32_t next() {
        // state is below 2^31, so state × 16807 fits in 64 bits. With a prime modulus and a
        // nonzero state, the result stays nonzero.
        state = static_cast<int32_t>((static_cast<int64_t>(state) * 16807) % 2147483647);
        return state;
    }
};

} // namespace

// Rounds to the nearest value. With alpha 128 and red 255: (255·128 + 127) / 255 = 128.
uint32_t premultiply(uint32_t c) {
    uint32_t a = c >> 24;
    if (a == 255) return c;
    if (a == 0) return 0;
    auto m = [a](uint32_t v) { return (v * a + 127) / 255; };
    return pack(a, m(ch(c, 16)), m(ch(c, 8)), m(ch(c, 0)));
}

uint32_t unmultiply(uint32_t c) {
    uint32_t a = c >> 24;
    if (a == 255 || a == 0) return a == 0 ? 0 : c;
    // Halves round down, as the player's readback does.
    auto u = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 510 + a - 1) / (2 * a)); };
    // Example: alpha 128 with a stored value of 64 gives (64·510 + 127) / 256 = 127, since the
    // exact 127.5 rounds down.
    return pack(a, u(ch(c, 16)), u(ch(c, 8)), u(ch(c, 0)));
}

// Opaque bitmaps keep the colour unmultiplied with the alpha byte forced to 255. Transparent ones
// store it premultiplied.
uint32_t storedColor(const BitmapPixels& b, uint32_t argb) {
    return b.transparent ? premultiply(argb) : (argb | 0xFF000000u);
}

uint32_t getPixel32(const BitmapPixels& b, int x, int y) {
    if (!b.contains(x, y)) return 0;
    // An opaque bitmap answers what it holds (operations that copy stored values can leave
    // an alpha there).
    if (!b.transparent) return b.at(x, y);
    return unmultiply(b.at(x, y));
}

void setPixel32(BitmapPixels& b, int x, int y, uint32_t argb) {
    if (!b.contains(x, y)) return;
    b.at(x, y) = storedColor(b, argb);
    b.touch();
}

void setPixel(BitmapPixels& b, int x, int y, uint32_t rgb) {
    if (!b.contains(x, y)) return;
    uint32_t old = b.at(x, y);
    // Keeps the stored alpha byte and re-stores the new RGB under it, premultiplying when the
    // bitmap is transparent.
    b.at(x, y) = storedColor(b, (old & 0xFF000000u) | (rgb & 0xFFFFFF));
    b.touch();
}

// With no overlap, the result keeps the larger corner and has zero size.
IRect intersect(const IRect& a, const IRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

void fillRect(BitmapPixels& b, IRect r, uint32_t argb) {
    // A negative size reaches back from the corner.
    if (r.w < 0) {
        // Example: x 10 with w -4 becomes x 6 with w 4.
        r.x += r.w;
        r.w = -r.w;
    }
    if (r.h < 0) {
        r.y += r.h;
        r.h = -r.h;
    }
    r = intersect(r, bounds(b));
    if (r.empty()) return;
    uint32_t v = storedColor(b, argb);
    for (int y = r.y; y < r.y + r.h; ++y)
        std::fill_n(&b.at(r.x, y), r.w, v);
    b.touch();
}

bool floodFill(BitmapPixels& b, int x, int y, uint32_t argb) {
    if (!b.contains(x, y)) return false;
    const uint32_t target = b.at(x, y);
    const uint32_t v = storedColor(b, argb);
    // Without this check the fill would never end: recoloured pixels would still equal target and
    // be queued again.
    if (target == v) return false;
    // Pixels are recoloured as they are queued, so each enters the queue once.
    std::vector<std::pair<int, int>> work{{x, y}};
    b.at(x, y) = v;
    while (!work.empty()) {
        auto [px, py] = work.back();
        work.pop_back();
        // Four-neighbour fill, so pixels touching only at a corner are not joined. Pixels are
        // compared as stored, exactly.
        const std::pair<int, int> next[4] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
        for (auto [nx, ny] : next) {
            if (!b.contains(nx, ny) || b.at(nx, ny) != target) continue;
            b.at(nx, ny) = v;
            work.push_back({nx, ny});
        }
    }
    b.touch();
    return true;
}

IRect colorBoundsRect(const BitmapPixels& b, uint32_t mask, uint32_t color, bool findColor) {
    // Starts with inverted bounds, so the first match sets all four edges.
    int x0 = b.width, y0 = b.height, x1 = -1, y1 = -1;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            // Compared as stored (premultiplied), as the player did.
            // Opaque bitmaps leave alpha out and compare with the colour unmasked.
            bool match = b.transparent ? (b.at(x, y) & mask) == (color & mask)
                                       : (b.at(x, y) & mask & 0xFFFFFF) == (color & 0xFFFFFF);
            if (match != findColor) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    // The player takes a last corner of (0, 0) for "nothing found", so a lone match in the
    // top left corner reports an empty rectangle.
    if (x1 <= 0 && y1 <= 0) return {0, 0, 0, 0};
    // Example: matches at (2,3) and (5,4) give {2, 3, 4, 2}.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void scroll(BitmapPixels& b, int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    // Reads come from this copy, so shifted pixels see the values from before the scroll. A pixel
    // whose source falls outside the bitmap keeps its old value.
    std::vector<uint32_t> old = b.argb;
    for (int y = 0; y < b.height; ++y) {
        int sy = y - dy;
        if (sy < 0 || sy >= b.height) continue;
        for (int x = 0; x < b.width; ++x) {
            int sx = x - dx;
            if (sx < 0 || sx >= b.width) continue;
            b.at(x, y) = old[static_cast<size_t>(sy) * b.width + sx];
        }
    }
    b.touch();
}

void copyPixels(BitmapPixels& dst, const BitmapPixels& src, IRect sr, int dx, int dy,
                const BitmapPixels* alpha, int ax, int ay, bool mergeAlpha) {
    // osx and osy keep the source corner from before clipping, so the alpha bitmap position below
    // follows any clipping shift.
    const int ox = dx, oy = dy, osx = sr.x, osy = sr.y;
    if (!clipCopy(dst, src, sr, dx, dy)) return;
    // Reading from a copy allows source and destination to be the same bitmap.
    std::vector<uint32_t> rows(static_cast<size_t>(sr.w) * sr.h);
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x) rows[static_cast<size_t>(y) * sr.w + x] = src.at(sr.x + x, sr.y + y);
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x) {
            uint32_t s = rows[static_cast<size_t>(y) * sr.w + x];
            // An opaque source counts as fully opaque, whatever alpha byte it holds.
            if (!src.transparent) s |= 0xFF000000u;
            // An alpha bitmap without an alpha channel changes nothing; one with alpha lines up
            // with the source rectangle's corner, and pixels it does not cover stay as they are.
            if (alpha && alpha->transparent) {
                // Example: a source x of -2 clipped to 0 makes pixel x 0 read the alpha bitmap at
                // ax + 2.
                int mx = ax + (sr.x + x - osx), my = ay + (sr.y + y - osy);
                if (!alpha->contains(mx, my)) continue;
                const uint32_t m = alpha->at(mx, my) >> 24;
                if (src.transparent) {
                    // The player scales alpha in 1/256 steps (truncated), then premultiplies
                    // the source's own colour (rounded back from storage) by the new alpha.
                    const uint32_t a = ch(s, 24), na = a * m >> 8;
                    auto sc = [a, na](uint32_t v) {
                        const uint32_t straight = a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0;
                        return (straight * na + 127) / 255;
                    };
                    // Example: source alpha 255 with mask alpha 128 gives na = 255·128 >> 8 = 127.
                    s = pack(na, sc(ch(s, 16)), sc(ch(s, 8)), sc(ch(s, 0)));
                } else {
                    auto sc = [m](uint32_t v) { return (v * m + 127) / 255; };
                    // An opaque source takes the mask's alpha, and its colour is premultiplied by
                    // it.
                    s = pack(m, sc(ch(s, 16)), sc(ch(s, 8)), sc(ch(s, 0)));
                }
            }
            uint32_t& d = dst.at(dx + x, dy + y);
            // A transparent destination takes the source as it is unless alpha is merged; an
            // opaque one has nowhere to keep alpha, so the source is always laid over it.
            if (dst.transparent && !mergeAlpha) {
                d = s;
                continue;
            }
            // Source over destination, premultiplied.
            // The destination's share is truncated, not rounded (the player's results show it).
            uint32_t sa = ch(s, 24), inv = 255 - sa;
            // Example: sa 128 gives inv 127. A destination value of 200 then contributes 200·127 /
            // 255 = 99 (99.6 truncated).
            auto over = [inv](uint32_t sv, uint32_t dv) { return std::min<uint32_t>(255, sv + dv * inv / 255); };
            uint32_t r = pack(over(sa, ch(d, 24)), over(ch(s, 16), ch(d, 16)), over(ch(s, 8), ch(d, 8)),
                              over(ch(s, 0), ch(d, 0)));
            // An opaque destination keeps alpha 255 after blending.
            d = dst.transparent ? r : (r | 0xFF000000u);
        }
    (void)ox;
    (void)oy;
    dst.touch();
}

void copyChannel(BitmapPixels& dst, const BitmapPixels& src, IRect sr, int dx, int dy,
                 int srcChannel, int dstChannel) {
    // Channel flags: 1 is red, 2 green, 4 blue and 8 alpha.
    auto shiftOf = [](int c) {
        switch (c) {
        case 1: return 16;
        case 2: return 8;
        case 4: return 0;
        case 8: return 24;
        default: return -1;
        }
    };
    // An unknown source channel reads as 0; an unknown destination changes nothing.
    int ss = shiftOf(srcChannel), ds = shiftOf(dstChannel);
    if (ds < 0) return;
    if (!clipCopy(dst, src, sr, dx, dy)) return;
    std::vector<uint32_t> vals(static_cast<size_t>(sr.w) * sr.h);
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x)
            vals[static_cast<size_t>(y) * sr.w + x] =
                ss < 0 ? 0 : ch(getPixel32(src, sr.x + x, sr.y + y) | (src.transparent ? 0 : 0xFF000000u), ss);
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x) {
            uint32_t c = getPixel32(dst, dx + x, dy + y);
            if (!dst.transparent) c |= 0xFF000000u;
            // Replaces one byte of the unmultiplied destination colour. storedColor then
            // re-premultiplies the result for a transparent destination.
            c = (c & ~(0xFFu << ds)) | vals[static_cast<size_t>(y) * sr.w + x] << ds;
            dst.at(dx + x, dy + y) = storedColor(dst, c);
        }
    dst.touch();
}

void colorTransform(BitmapPixels& b, IRect r, const ColorXform& c) {
    r = intersect(r, bounds(b));
    if (r.empty()) return;
    // The player leaves the bitmap alone when a transform could only raise alpha, even on
    // pixels that are not opaque.
    if (c.rm == 1 && c.gm == 1 && c.bm == 1 && c.am >= 1 && c.ro == 0 && c.go == 0 && c.bo == 0 &&
        c.ao == 0)
        return;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            uint32_t p = getPixel32(b, x, y);
            // The transform acts on unmultiplied channels. Example: alpha 200 with am 0.5 and ao
            // 10 gives 110.
            uint32_t a = clamp255(ch(p, 24) * c.am + c.ao);
            uint32_t rr = clamp255(ch(p, 16) * c.rm + c.ro);
            uint32_t g = clamp255(ch(p, 8) * c.gm + c.go);
            uint32_t bl = clamp255(ch(p, 0) * c.bm + c.bo);
            b.at(x, y) = storedColor(b, pack(a, rr, g, bl));
        }
    b.touch();
}

void merge(BitmapPixels& dst, const BitmapPixels& src, IRect sr, int dx, int dy, int rm, int gm,
           int bm, int am) {
    if (!clipCopy(dst, src, sr, dx, dy)) return;
    std::vector<uint32_t> vals(static_cast<size_t>(sr.w) * sr.h);
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x)
            vals[static_cast<size_t>(y) * sr.w + x] = getPixel32(src, sr.x + x, sr.y + y);
    // Multipliers outside 0..256 act as the nearest end.
    auto mix = [](uint32_t s, uint32_t d, int m) {
        m = std::clamp(m, 0, 256);
        // Example: s 200, d 100 and m 128 give (25600 + 12800) / 256 = 150.
        int64_t v = (static_cast<int64_t>(s) * m + static_cast<int64_t>(d) * (256 - m)) / 256;
        return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
    };
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x) {
            uint32_t s = vals[static_cast<size_t>(y) * sr.w + x];
            uint32_t d = getPixel32(dst, dx + x, dy + y);
            // Both pixels are mixed unmultiplied, and the result is stored in the destination's
            // own form.
            uint32_t r = pack(mix(ch(s, 24), ch(d, 24), am), mix(ch(s, 16), ch(d, 16), rm),
                              mix(ch(s, 8), ch(d, 8), gm), mix(ch(s, 0), ch(d, 0), bm));
            dst.at(dx + x, dy + y) = storedColor(dst, r);
        }
    dst.touch();
}

// Only these six exact spellings are accepted. Anything else, including added spaces, gives
// nullopt.
std::optional<ThresholdOp> thresholdOp(const char* s, size_t n) {
    std::string_view v(s, n);
    if (v == "<") return ThresholdOp::Less;
    if (v == "<=") return ThresholdOp::LessEq;
    if (v == ">") return ThresholdOp::Greater;
    if (v == ">=") return ThresholdOp::GreaterEq;
    if (v == "==") return ThresholdOp::Equal;
    if (v == "!=") return ThresholdOp::NotEqual;
    return std::nullopt;
}

int threshold(BitmapPixels& dst, const BitmapPixels& src, IRect sr, int dx, int dy, ThresholdOp op,
              uint32_t thresholdValue, uint32_t color, uint32_t mask, bool copySource) {
    if (!clipCopy(dst, src, sr, dx, dy)) return 0;
    std::vector<uint32_t> vals(static_cast<size_t>(sr.w) * sr.h);
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x)
            vals[static_cast<size_t>(y) * sr.w + x] = getPixel32(src, sr.x + x, sr.y + y);
    // The threshold is masked once. Each pixel is masked the same way before the comparison.
    const uint32_t t = thresholdValue & mask;
    int count = 0;
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x) {
            uint32_t s = vals[static_cast<size_t>(y) * sr.w + x];
            // Tested as stored (premultiplied), as the player did.
            uint32_t v = storedColor(src, s) & mask;
            bool pass = false;
            switch (op) {
            case ThresholdOp::Less: pass = v < t; break;
            case ThresholdOp::LessEq: pass = v <= t; break;
            case ThresholdOp::Greater: pass = v > t; break;
            case ThresholdOp::GreaterEq: pass = v >= t; break;
            case ThresholdOp::Equal: pass = v == t; break;
            case ThresholdOp::NotEqual: pass = v != t; break;
            }
            if (pass) {
                ++count;
                // Written premultiplied whatever the destination, alpha included.
                dst.at(dx + x, dy + y) = premultiply(color);
            } else if (copySource) {
                // A copied pixel keeps the source's stored form, even when the destination's form
                // differs.
                dst.at(dx + x, dy + y) = storedColor(src, s);
            }
        }
    dst.touch();
    return count;
}

void noise(BitmapPixels& b, int32_t seed, int low, int high, int channels, bool gray) {
    Lcg rng(seed);
    low = std::clamp(low, 0, 255);
    high = std::clamp(high, 0, 255);
    // After clamping, low above high makes range zero or less, and every pick is then low. For
    // example, low 200 with high 100 gives 200 everywhere.
    const int range = high - low + 1;
    auto pick = [&] { return range > 0 ? static_cast<uint32_t>(low + rng.next() % range) : static_cast<uint32_t>(low); };
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            // Channels not chosen stay 0, and alpha stays 255 unless it is picked below.
            uint32_t r = 0, g = 0, bl = 0, a = 255;
            if (gray) {
                r = g = bl = pick();
            } else {
                if (channels & 1) r = pick();
                if (channels & 2) g = pick();
                if (channels & 4) bl = pick();
            }
            // Picks happen per pixel in the order red, green, blue, alpha. The channel set
            // therefore changes which numbers land in which pixel.
            if ((channels & 8) && b.transparent) a = pick(); // opaque bitmaps draw no alpha
            b.at(x, y) = storedColor(b, pack(a, r, g, bl));
        }
    b.touch();
}

int32_t pixelDissolve(BitmapPixels& dst, const BitmapPixels& src, IRect sr, int dx, int dy,
                      int32_t seed, int numPixels, uint32_t fillColor) {
    if (!clipCopy(dst, src, sr, dx, dy)) return seed;
    const int64_t total = static_cast<int64_t>(sr.w) * sr.h;
    if (numPixels < 0) return seed;
    // Walks the rectangle in a fixed pseudo-random order; the seed says where the walk stands.
    int64_t pos = (static_cast<int64_t>(static_cast<uint32_t>(seed)) % total);
    // Example: total 100 gives 400/7 = 57, and 57 | 1 = 57. gcd(57, 100) = 1, so the stride stays
    // 57. A stride coprime to total visits each position once before any repeats.
    const int64_t step = total > 1 ? (total * 4 / 7) | 1 : 1;
    int64_t stride = step;
    while (total > 1 && std::gcd(stride, total) != 1) stride += 2;
    const bool same = &dst == &src;
    std::vector<uint32_t> copy;
    if (!same) copy = src.argb;
    // The pixel the seed stands on is written too, and the walk stops on the last pixel it
    // wrote: the next call (given the returned seed) starts by writing that pixel again.
    for (int64_t i = 0;; ++i) {
        // pos indexes the clipped rectangle row by row.
        int px = static_cast<int>(pos % sr.w), py = static_cast<int>(pos / sr.w);
        uint32_t& d = dst.at(dx + px, dy + py);
        // On the same bitmap the walk writes the fill colour. Otherwise it copies the source
        // pixel's stored value from the snapshot.
        if (same)
            d = storedColor(dst, fillColor);
        else
            d = copy[static_cast<size_t>(sr.y + py) * src.width + sr.x + px];
        // The first pixel is written before this test, so numPixels 0 still writes the seed's
        // pixel, and numPixels n writes n + 1 positions.
        if (i >= std::min<int64_t>(numPixels, total)) break;
        pos = (pos + stride) % total;
    }
    dst.touch();
    return static_cast<int32_t>(pos);
}

void colorMatrix(BitmapPixels& dst, const BitmapPixels& src, IRect sr, int dx, int dy,
                 const double m[20]) {
    if (!clipCopy(dst, src, sr, dx, dy)) return;
    std::vector<uint32_t> vals(static_cast<size_t>(sr.w) * sr.h);
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x)
            vals[static_cast<size_t>(y) * sr.w + x] = getPixel32(src, sr.x + x, sr.y + y) | (src.transparent ? 0 : 0xFF000000u);
    for (int y = 0; y < sr.h; ++y)
        for (int x = 0; x < sr.w; ++x) {
            uint32_t p = vals[static_cast<size_t>(y) * sr.w + x];
            // The matrix has four rows (red, green, blue, alpha) of five numbers each: multipliers
            // for the red, green, blue and alpha inputs, then an offset. Inputs are unmultiplied.
            double in[4] = {double(ch(p, 16)), double(ch(p, 8)), double(ch(p, 0)), double(ch(p, 24))};
            uint32_t out[4];
            for (int r = 0; r < 4; ++r) {
                const double* row = m + r * 5;
                out[r] = clamp255(row[0] * in[0] + row[1] * in[1] + row[2] * in[2] + row[3] * in[3] + row[4]);
            }
            dst.at(dx + x, dy + y) = storedColor(dst, pack(out[3], out[0], out[1], out[2]));
        }
    dst.touch();
}

bool compare(const BitmapPixels& a, const BitmapPixels& b, BitmapPixels& out) {
    // out takes a's size. Pixels outside b read as 0, or with alpha 255 when b is opaque.
    out = BitmapPixels(a.width, a.height, true, 0);
    bool differ = false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            uint32_t p = getPixel32(a, x, y) | (a.transparent ? 0 : 0xFF000000u);
            uint32_t q = getPixel32(b, x, y) | (b.transparent ? 0 : 0xFF000000u);
            if (p == q) continue;
            differ = true;
            uint32_t r;
            // When the colours differ, out holds the per-channel difference modulo 256 with alpha
            // 255: red 200 against 50 gives 150, and 50 against 200 gives 106. When only alpha
            // differs, out holds white with the alpha difference.
            if ((p & 0xFFFFFF) != (q & 0xFFFFFF)) {
                auto d = [&](int s) { return (ch(p, s) - ch(q, s)) & 0xFF; };
                r = pack(0xFF, d(16), d(8), d(0));
            } else {
                r = pack((ch(p, 24) - ch(q, 24)) & 0xFF, 0xFF, 0xFF, 0xFF);
            }
            out.at(x, y) = premultiply(r);
        }
    return differ;
}

bool hitRect(const BitmapPixels& b, int bx, int by, int thresholdValue, IRect r) {
    // Moves the rectangle into the bitmap's own coordinates.
    r.x -= bx;
    r.y -= by;
    r = intersect(r, bounds(b));
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (static_cast<int>(b.transparent ? b.at(x, y) >> 24 : 255) >= thresholdValue) return true;
    return false;
}

bool hitPoint(const BitmapPixels& b, int bx, int by, int thresholdValue, int x, int y) {
    x -= bx;
    y -= by;
    if (!b.contains(x, y)) return false;
    int alpha = b.transparent ? static_cast<int>(b.at(x, y) >> 24) : 255;
    // A fully transparent pixel never hits, even with a threshold of 0.
    return alpha > 0 && alpha >= thresholdValue;
}

bool hitBitmaps(const BitmapPixels& a, int ax, int ay, int ta, const BitmapPixels& b, int bx,
                int by, int tb) {
    // Both bitmaps are placed in shared coordinates, and only their overlap is tested.
    IRect ra{ax, ay, a.width, a.height}, rb{bx, by, b.width, b.height};
    IRect r = intersect(ra, rb);
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            int pa = a.transparent ? static_cast<int>(a.at(x - ax, y - ay) >> 24) : 255;
            int pb = b.transparent ? static_cast<int>(b.at(x - bx, y - by) >> 24) : 255;
            if (pa >= ta && pb >= tb) return true;
        }
    return false;
}

} // namespace yx::avm1::bitmap
