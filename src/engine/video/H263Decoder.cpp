#include "engine/video/H263Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/video/H263Tables.h"
#include "engine/video/Yuv.h"

namespace yx::video {

namespace {

inline uint8_t clamp8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Median of three, the H.263 motion vector predictor.
inline int median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

struct Mv {
    int x = 0, y = 0;
};

// Copies a size x size block from `ref` displaced by (mvx, mvy) half pixels, with H.263's
// bilinear half-pixel averages. Positions outside the plane take the nearest edge pixel
// (unrestricted motion vectors are always on).
void predictBlock(const uint8_t* ref, int w, int h, int x, int y, int mvx, int mvy, int size,
                  uint8_t* dst, int dstStride) {
    const int ix = x + (mvx >> 1), iy = y + (mvy >> 1);
    const bool hx = mvx & 1, hy = mvy & 1;
    auto at = [&](int px, int py) {
        return int(ref[size_t(std::clamp(py, 0, h - 1)) * w + std::clamp(px, 0, w - 1)]);
    };
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < size; ++i) {
            const int a = at(ix + i, iy + j);
            int v;
            if (!hx && !hy) v = a;
            else if (hx && !hy) v = (a + at(ix + i + 1, iy + j) + 1) >> 1;
            else if (!hx && hy) v = (a + at(ix + i, iy + j + 1) + 1) >> 1;
            else v = (a + at(ix + i + 1, iy + j) + at(ix + i, iy + j + 1) + at(ix + i + 1, iy + j + 1) + 2) >> 2;
            dst[size_t(j) * dstStride + i] = uint8_t(v);
        }
    }
}

void putBlock(const int16_t coef[64], uint8_t* dst, int stride, bool add) {
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            uint8_t& d = dst[size_t(j) * stride + i];
            d = clamp8((add ? d : 0) + coef[j * 8 + i]);
        }
}

// Motion vectors wrap into the six-bit range of a Sorenson stream.
inline int wrapMv(int v) {
    if (v < -32) v += 64;
    if (v > 31) v -= 64;
    return v;
}

// Luma half-pixel vector -> chroma half-pixel vector (quarter positions go to the half).
inline int chromaMv(int v) { return (v >> 1) | (v & 1); }

// Sum of four luma vectors -> chroma vector, rounding sixteenths as H.263 lays out.
inline int chromaMv4(int sum) {
    static const int round16[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    const int a = std::abs(sum);
    const int v = (a >> 4) * 2 + round16[a & 15];
    return sum < 0 ? -v : v;
}

// The deblocking filter of H.263 Annex J over the four pixels a b | c d across one edge.
// Divisions round toward minus infinity (arithmetic shifts), which is what Flash Player's
// output shows.
inline void filterEdge(uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d, int strength) {
    const int A = a, B = b, C = c, D = d;
    const int delta = (A - 4 * B + 4 * C - D) >> 3;
    const int ad = std::abs(delta);
    const int ramp = std::max(0, ad - std::max(0, 2 * (ad - strength)));
    const int d1 = delta < 0 ? -ramp : ramp;
    b = clamp8(B + d1);
    c = clamp8(C - d1);
    const int lim = std::abs(d1 >> 1);
    const int d2 = std::clamp((A - D) >> 2, -lim, lim);
    a = clamp8(A - d2);
    d = clamp8(D + d2);
}

// Filters every 8x8 block edge inside a plane, horizontal edges first, then vertical ones;
// `quantAt` gives the quantiser of the block holding a pixel.
template <class Q> void deblockPlane(uint8_t* p, int w, int h, Q quantAt) {
    static const int strengthOf[32] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 7,
                                       7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12};
    for (int y = 8; y < h; y += 8)
        for (int x = 0; x < w; ++x) {
            const int s = strengthOf[quantAt(x, y)];
            uint8_t* col = p + x;
            filterEdge(col[size_t(y - 2) * w], col[size_t(y - 1) * w], col[size_t(y) * w], col[size_t(y + 1) * w], s);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 8; x < w; x += 8) {
            const int s = strengthOf[quantAt(x, y)];
            uint8_t* row = p + size_t(y) * w;
            filterEdge(row[x - 2], row[x - 1], row[x], row[x + 1], s);
        }
}

} // namespace

namespace {
// Rounds half away from zero, as lround does, without the library call.
inline long roundHalfAway(double s) {
    const double t = std::trunc(s);
    const double frac = s - t;
    return long(t) + (frac >= 0.5 ? 1 : (frac <= -0.5 ? -1 : 0));
}
} // namespace

void inverseDct8x8(int16_t block[64]) {
    static double basis[8][8];
    static bool ready = false;
    if (!ready) {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                basis[x][u] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * M_PI / 16);
        ready = true;
    }
    // basis[7-x][u] is basis[x][u] with the sign of (-1)^u, so each 1-D pass sums the even and
    // odd terms once for a mirrored pair of outputs. Zero terms add nothing, so each pass stops
    // after the last non-zero input; most blocks hold only a few low-frequency coefficients.
    auto pass = [](const double* in, int inStep, int count, double* out) {
        for (int x = 0; x < 4; ++x) {
            double even = 0, odd = 0;
            for (int u = 0; u < count; u += 2) even += basis[x][u] * in[u * inStep];
            for (int u = 1; u < count; u += 2) odd += basis[x][u] * in[u * inStep];
            out[x] = even + odd;
            out[7 - x] = even - odd;
        }
    };
    // A block holding only its DC term is flat: every output is the same product.
    if (std::all_of(block + 1, block + 64, [](int16_t c) { return c == 0; })) {
        const double dc = basis[0][0] * (basis[0][0] * block[0]);
        std::fill(block, block + 64, int16_t(std::clamp(roundHalfAway(dc), -2048L, 2047L)));
        return;
    }
    double coef[8], tmp[64];
    int rows = 0;
    for (int y = 0; y < 8; ++y) {
        const int16_t* row = block + y * 8;
        int count = 8;
        while (count > 0 && row[count - 1] == 0) --count;
        if (count == 0) {
            std::fill(tmp + y * 8, tmp + y * 8 + 8, 0.0);
            continue;
        }
        rows = y + 1;
        for (int u = 0; u < count; ++u) coef[u] = row[u];
        pass(coef, 1, count, tmp + y * 8);
    }
    double out[8];
    for (int x = 0; x < 8; ++x) {
        pass(tmp + x, 8, rows, out);
        for (int y = 0; y < 8; ++y)
            block[y * 8 + x] = int16_t(std::clamp(roundHalfAway(out[y]), -2048L, 2047L));
    }
}

bool readH263Block(Bits& bits, int16_t coef[64], bool intra, bool coded, int quant, int version) {
    std::memset(coef, 0, sizeof(int16_t) * 64);
    int i = 0;
    if (intra) {
        const int dc = int(bits.read(8));
        if (dc == 0 || dc == 128) return false;
        coef[0] = int16_t(dc == 255 ? 1024 : dc * 8);
        i = 1;
    }
    if (!coded) return !bits.overrun();
    for (;;) {
        const int v = h263::tcoef().read(bits);
        if (v == Vlc::kInvalid) return false;
        int last, run, level;
        if (v == h263::kEscape) {
            if (version == 0) {
                last = int(bits.read(1));
                run = int(bits.read(6));
                level = bits.readSigned(8);
                if (level == 0 || level == -128) return false;
            } else {
                const bool wide = bits.bit();
                last = int(bits.read(1));
                run = int(bits.read(6));
                level = bits.readSigned(wide ? 11 : 7);
                if (level == 0) return false;
            }
        } else {
            last = h263::tcoefLast(v);
            run = h263::tcoefRun(v);
            level = h263::tcoefLevel(v);
            if (bits.bit()) level = -level;
        }
        i += run;
        if (i > 63 || bits.overrun()) return false;
        const int a = std::abs(level);
        int r = quant * (2 * a + 1) - ((quant & 1) ? 0 : 1);
        if (level < 0) r = -r;
        coef[h263::kZigzag[i]] = int16_t(std::clamp(r, -2048, 2047));
        ++i;
        if (last) break;
    }
    return !bits.overrun();
}

format::Result<H263Decoder::Header> H263Decoder::readHeader(Bits& b) {
    Header h;
    if (b.read(17) != 1) return format::Error{"H.263: no picture start code"};
    h.version = int(b.read(5));
    if (h.version > 1) return format::Error{"H.263: unknown bitstream version " + std::to_string(h.version)};
    h.temporalReference = int(b.read(8));
    switch (b.read(3)) {
    case 0: h.width = int(b.read(8)); h.height = int(b.read(8)); break;
    case 1: h.width = int(b.read(16)); h.height = int(b.read(16)); break;
    case 2: h.width = 352; h.height = 288; break;
    case 3: h.width = 176; h.height = 144; break;
    case 4: h.width = 128; h.height = 96; break;
    case 5: h.width = 320; h.height = 240; break;
    case 6: h.width = 160; h.height = 120; break;
    default: return format::Error{"H.263: reserved picture size"};
    }
    if (h.width == 0 || h.height == 0) return format::Error{"H.263: empty picture"};
    const uint32_t type = b.read(2);
    if (type == 3) return format::Error{"H.263: reserved picture type"};
    h.type = PictureType(type);
    h.deblocking = b.bit();
    h.quantizer = int(b.read(5));
    if (h.quantizer == 0) return format::Error{"H.263: quantizer 0"};
    while (b.bit()) b.skip(8);
    if (b.overrun()) return format::Error{"H.263: frame ends inside the picture header"};
    return h;
}

bool H263Decoder::isKeyframe(std::span<const uint8_t> frame) {
    Bits b(frame);
    auto h = readHeader(b);
    return h && h->type == PictureType::Intra;
}

format::Status H263Decoder::decode(std::span<const uint8_t> frame) {
    Bits b(frame);
    auto header = readHeader(b);
    if (!header) return header.error();
    const Header& h = *header;
    const bool inter = h.type != PictureType::Intra;
    const int w16 = (h.width + 15) & ~15, h16 = (h.height + 15) & ~15;
    if (inter && (!haveReference_ || reference_.width != w16 || reference_.height != h16))
        return fail("H.263: inter frame without a matching previous frame");

    const int mbw = w16 / 16, mbh = h16 / 16;
    // Every macroblock takes at least one bit (a skipped one), an intra one over fifty: a
    // header claiming a huge picture over a few bytes is refused before anything is allocated.
    const size_t minBits = size_t(mbw) * mbh * (inter ? 1 : 51);
    if (b.bitsLeft() < minBits) return fail("H.263: frame too short for its picture size");
    YuvFrame cur;
    cur.allocate(w16, h16, h.width, h.height);
    const int cw = w16 / 2, ch = h16 / 2;
    // One vector per 8x8 luma block, for prediction of the next ones.
    const int bw = mbw * 2;
    std::vector<Mv> mvs(size_t(bw) * mbh * 2);
    auto mvAt = [&](int bx, int by) -> Mv& { return mvs[size_t(by) * bw + bx]; };

    // Predictor for block k (0..3) of macroblock (mbx, mby): the median of its left, above and
    // above-right neighbours, with H.263's rules at the picture's edges.
    auto predictMv = [&](int mbx, int mby, int k) {
        static const int offs[4][6] = {
            {-1, 0, 0, -1, 2, -1}, {0, 0, 1, -1, 2, -1}, {-1, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0}};
        const int* o = offs[k];
        const int bx0 = mbx * 2, by0 = mby * 2;
        const Mv m1 = bx0 + o[0] < 0 ? Mv{} : mvAt(bx0 + o[0], by0 + o[1]);
        Mv m2, m3;
        if (k < 2 && mby == 0) {
            m2 = m3 = m1;
        } else {
            m2 = mvAt(bx0 + o[2], by0 + o[3]);
            m3 = bx0 + o[4] >= bw ? Mv{} : mvAt(bx0 + o[4], by0 + o[5]);
        }
        return Mv{median3(m1.x, m2.x, m3.x), median3(m1.y, m2.y, m3.y)};
    };

    int quant = h.quantizer;
    std::vector<uint8_t> mbQuant(size_t(mbw) * mbh, uint8_t(quant));
    int16_t coef[64];
    for (int mby = 0; mby < mbh; ++mby) {
        for (int mbx = 0; mbx < mbw; ++mbx) {
            const int bx0 = mbx * 2, by0 = mby * 2;
            int value = 0;
            bool skipped = false;
            for (;;) {
                if (inter && b.bit()) {
                    skipped = true;
                    break;
                }
                value = (inter ? h263::mcbpcInter() : h263::mcbpcIntra()).read(b);
                if (value != h263::kStuffing) break;
                if (b.overrun()) return fail("H.263: frame ends inside a macroblock");
            }
            if (b.overrun()) return fail("H.263: frame ends inside a macroblock");
            if (skipped) {
                for (int k = 0; k < 4; ++k) mvAt(bx0 + (k & 1), by0 + (k >> 1)) = Mv{};
                predictBlock(reference_.y.data(), w16, h16, mbx * 16, mby * 16, 0, 0, 16,
                             cur.y.data() + size_t(mby) * 16 * w16 + mbx * 16, w16);
                predictBlock(reference_.u.data(), cw, ch, mbx * 8, mby * 8, 0, 0, 8,
                             cur.u.data() + size_t(mby) * 8 * cw + mbx * 8, cw);
                predictBlock(reference_.v.data(), cw, ch, mbx * 8, mby * 8, 0, 0, 8,
                             cur.v.data() + size_t(mby) * 8 * cw + mbx * 8, cw);
                continue;
            }
            if (value == Vlc::kInvalid) return fail("H.263: invalid macroblock type code");
            const int type = value >> 2, cbpc = value & 3;
            const bool intra = type >= 3;
            int cbpy = h263::cbpy().read(b);
            if (cbpy == Vlc::kInvalid) return fail("H.263: invalid block pattern code");
            if (!intra) cbpy = 15 - cbpy;
            if (type == 1 || type == 4) {
                static const int dq[4] = {-1, -2, 1, 2};
                quant = std::clamp(quant + dq[b.read(2)], 1, 31);
            }
            mbQuant[size_t(mby) * mbw + mbx] = uint8_t(quant);
            Mv blockMv[4];
            if (!intra) {
                const int count = type == 2 ? 4 : 1;
                for (int k = 0; k < count; ++k) {
                    const Mv pred = predictMv(mbx, mby, k);
                    const int dx = h263::mvd().read(b);
                    const int dy = h263::mvd().read(b);
                    if (dx == Vlc::kInvalid || dy == Vlc::kInvalid || b.overrun()) return fail("H.263: frame ends inside a motion vector");
                    blockMv[k] = Mv{wrapMv(pred.x + dx), wrapMv(pred.y + dy)};
                    if (count == 1) blockMv[1] = blockMv[2] = blockMv[3] = blockMv[0];
                    // Later blocks of this macroblock predict from the earlier ones.
                    for (int j = (count == 1 ? 0 : k); j < (count == 1 ? 4 : k + 1); ++j)
                        mvAt(bx0 + (j & 1), by0 + (j >> 1)) = blockMv[j];
                }
            } else {
                for (int k = 0; k < 4; ++k) mvAt(bx0 + (k & 1), by0 + (k >> 1)) = Mv{};
            }

            if (!intra) {
                for (int k = 0; k < 4; ++k) {
                    const int x = mbx * 16 + (k & 1) * 8, y = mby * 16 + (k >> 1) * 8;
                    predictBlock(reference_.y.data(), w16, h16, x, y, blockMv[k].x, blockMv[k].y, 8,
                                 cur.y.data() + size_t(y) * w16 + x, w16);
                }
                int cx, cy;
                if (type == 2) {
                    cx = chromaMv4(blockMv[0].x + blockMv[1].x + blockMv[2].x + blockMv[3].x);
                    cy = chromaMv4(blockMv[0].y + blockMv[1].y + blockMv[2].y + blockMv[3].y);
                } else {
                    cx = chromaMv(blockMv[0].x);
                    cy = chromaMv(blockMv[0].y);
                }
                predictBlock(reference_.u.data(), cw, ch, mbx * 8, mby * 8, cx, cy, 8,
                             cur.u.data() + size_t(mby) * 8 * cw + mbx * 8, cw);
                predictBlock(reference_.v.data(), cw, ch, mbx * 8, mby * 8, cx, cy, 8,
                             cur.v.data() + size_t(mby) * 8 * cw + mbx * 8, cw);
            }

            for (int k = 0; k < 6; ++k) {
                const bool coded = k < 4 ? (cbpy >> (3 - k)) & 1 : (cbpc >> (5 - k)) & 1;
                if (!intra && !coded) continue;
                if (!readH263Block(b, coef, intra, coded, quant, h.version))
                    return fail("H.263: invalid or truncated block data");
                inverseDct8x8(coef);
                if (k < 4) {
                    const int x = mbx * 16 + (k & 1) * 8, y = mby * 16 + (k >> 1) * 8;
                    putBlock(coef, cur.y.data() + size_t(y) * w16 + x, w16, !intra);
                } else {
                    auto& plane = k == 4 ? cur.u : cur.v;
                    putBlock(coef, plane.data() + size_t(mby) * 8 * cw + mbx * 8, cw, !intra);
                }
            }
        }
    }
    if (h.type != PictureType::Disposable) {
        reference_ = cur;
        haveReference_ = true;
    }
    // The filter only changes what is shown; inter frames predict from the unfiltered frame.
    const bool deblock = deblocking_ == 0 ? h.deblocking : deblocking_ >= 2;
    if (deblock) {
        deblockPlane(cur.y.data(), w16, h16, [&](int x, int y) { return mbQuant[size_t(y >> 4) * mbw + (x >> 4)]; });
        deblockPlane(cur.u.data(), cw, ch, [&](int x, int y) { return mbQuant[size_t(y >> 3) * mbw + (x >> 3)]; });
        deblockPlane(cur.v.data(), cw, ch, [&](int x, int y) { return mbQuant[size_t(y >> 3) * mbw + (x >> 3)]; });
    }
    current_ = std::move(cur);
    yuvToPicture(current_, picture_);
    ++serial_;
    return {};
}

} // namespace yx::video
