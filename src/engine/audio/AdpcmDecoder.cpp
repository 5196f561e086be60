/*
 * Decodes and encodes SWF ADPCM sound: a 2-bit code size, then packets that hold, for each
 * channel, a 16-bit first sample and a 6-bit step index, followed by interleaved codes. Bits reads
 * and BitWriter writes most significant bit first. Decoder and encoder share applyCode, so the
 * encoder's state follows what the decoder will rebuild.
 */
#include "engine/audio/Decoders.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace yx::audio {
namespace {

// The IMA step sizes that the SWF ADPCM variant shares with Jansen's coder.
constexpr std::array<int, 89> kSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index changes for the magnitude part of a code, per code size 2..5.
constexpr int kIndex2[] = {-1, 2};
constexpr int kIndex3[] = {-1, -1, 2, 4};
constexpr int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
// Indexed by bits - 2, with one entry per magnitude, that is 2^(bits-1) of them.
constexpr const int* kIndexTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};

constexpr int kCodesPerPacket = 4095; // per channel, after the initial sample

// read does no bounds check; callers test left() first.
class Bits {
public:
    explicit Bits(std::span<const uint8_t> d) : d_(d) {}
    size_t left() const { return d_.size() * 8 - pos_; }
    uint32_t read(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            v = (v << 1) | ((d_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
        return v;
    }

private:
    std::span<const uint8_t> d_;
    size_t pos_ = 0;
};

class BitWriter {
public:
    void write(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            // A new zero byte starts each time the cursor wraps to 0, so the last byte is padded
            // with zero bits.
            if (bit_ == 0) out.push_back(0);
            out.back() |= uint8_t(((v >> i) & 1u) << (7 - bit_));
            bit_ = (bit_ + 1) & 7;
        }
    }
    std::vector<uint8_t> out;

private:
    int bit_ = 0;
};

struct Channel {
    int sample = 0;
    int index = 0;
};

// Shared by decoder and encoder: applies one code to the channel state.
int applyCode(Channel& c, uint32_t code, int bits) {
    const uint32_t signBit = 1u << (bits - 1);
    const uint32_t magnitude = code & (signBit - 1);
    const int step = kSteps[size_t(c.index)];
    // Builds roughly step*(magnitude+0.5)/2^(bits-2) from shifts. For bits 4, step 16 and
    // magnitude 5 (binary 101): diff = 2 + 16 + 4 = 22.
    int diff = step >> (bits - 1);
    int s = step;
    for (uint32_t mask = signBit >> 1; mask; mask >>= 1, s >>= 1)
        if (magnitude & mask) diff += s;
    // A set sign bit subtracts. The sample saturates to 16 bits and the index to 0..88.
    c.sample = std::clamp(c.sample + ((code & signBit) ? -diff : diff), -32768, 32767);
    c.index = std::clamp(c.index + kIndexTables[bits - 2][magnitude], 0, 88);
    return c.sample;
}

uint32_t chooseCode(const Channel& c, int target, int bits) {
    // Greedy choice, then a check of the neighbours: small enough to be exact for 2..5 bits.
    uint32_t best = 0;
    long bestErr = -1;
    for (uint32_t code = 0; code < (1u << bits); ++code) {
        // Each code is tried on a copy, so the real state is untouched; on equal error the lower
        // code stays.
        Channel t = c;
        const long err = std::labs(long(applyCode(t, code, bits)) - target);
        if (bestErr < 0 || err < bestErr) {
            bestErr = err;
            best = code;
        }
    }
    return best;
}

} // namespace

DecodeResult decodeAdpcm(std::span<const uint8_t> data, bool stereo) {
    DecodeResult r;
    Bits in(data);
    if (in.left() < 2) {
        r.error = "ADPCM data has no code size";
        return r;
    }
    const int bits = int(in.read(2)) + 2;
    const int channels = stereo ? 2 : 1;
    // 16 sample bits plus 6 index bits per channel: 22 bits for mono, 44 for stereo.
    const size_t headerBits = size_t(22 * channels);
    while (in.left() >= headerBits) {
        std::array<Channel, 2> ch;
        for (int c = 0; c < channels; ++c) {
            // Going through uint16_t and then int16_t sign-extends the raw bits, so 0xFFFF becomes
            // -1.
            ch[size_t(c)].sample = int16_t(uint16_t(in.read(16)));
            ch[size_t(c)].index = int(in.read(6)); // 6 bits: always within the table
            r.samples.push_back(int16_t(ch[size_t(c)].sample));
        }
        // A short last packet stops once a whole frame of codes no longer fits.
        for (int i = 0; i < kCodesPerPacket && in.left() >= size_t(bits * channels); ++i)
            for (int c = 0; c < channels; ++c)
                r.samples.push_back(int16_t(applyCode(ch[size_t(c)], in.read(bits), bits)));
    }
    // Fewer bits than a header or a code are padding to the byte boundary; more is damage.
    if (in.left() >= 8)
        r.error = "ADPCM data ends inside a packet header";
    else if (r.samples.empty())
        r.error = "ADPCM data without a packet";
    return r;
}

std::vector<uint8_t> encodeAdpcm(std::span<const int16_t> samples, bool stereo, int bits) {
    bits = std::clamp(bits, 2, 5);
    const size_t channels = stereo ? 2 : 1;
    // With stereo input, a trailing odd sample is dropped.
    const size_t frames = samples.size() / channels;
    BitWriter w;
    w.write(uint32_t(bits - 2), 2);
    // Each packet holds its header frame plus up to 4095 coded frames.
    for (size_t start = 0; start < frames; start += kCodesPerPacket + 1) {
        std::array<Channel, 2> ch;
        for (size_t c = 0; c < channels; ++c) {
            ch[c].sample = samples[start * channels + c];
            // Start from a step near the signal's first difference, as an encoder would.
            int idx = 0;
            if (start + 1 < frames) {
                const int d = std::abs(samples[(start + 1) * channels + c] - ch[c].sample);
                // Takes the smallest index whose step reaches the first difference. A difference
                // of 20 gives index 11 (step 21); a packet with a single frame keeps index 0.
                while (idx < 88 && kSteps[size_t(idx)] < d)
                    ++idx;
            }
            ch[c].index = idx;
            w.write(uint16_t(int16_t(ch[c].sample)), 16);
            w.write(uint32_t(idx), 6);
        }
        const size_t end = std::min(frames, start + 1 + kCodesPerPacket);
        for (size_t f = start + 1; f < end; ++f)
            for (size_t c = 0; c < channels; ++c) {
                const uint32_t code = chooseCode(ch[c], samples[f * channels + c], bits);
                // The state advances by the decoder's own rule, so the prediction error does not
                // pile up.
                applyCode(ch[c], code, bits);
                w.write(code, bits);
            }
    }
    return std::move(w.out);
}

} // namespace yx::audio
